/*
 * Tests ini_load and ini_save on files in a temporary HOME, with maps keyed as section/name. The
 * reading cases cover the line syntax, byte-order marks, CR LF and UTF-16 input. The writing cases
 * cover section grouping, key order and skipped keys, and the round trips check that whatever was
 * read survives a save and a second read. Each table case writes one file, loads or saves it, and
 * compares the result under SCOPED_TRACE so a failure names its case.
 */
#include "app/ini_file.h"
#include "tests/app/qt_print.h"
#include "tests/support/temp_home.h"

#include <QFile>
#include <QTextCodec>

namespace {

class ini_file : public test_support::temp_home {
protected:
    // Turns a name in the temporary HOME into the QString path the ini functions take.
    QString file(const std::string& name) const { return QString::fromStdString(path(name)); }
};

// One reading case: its label, the file's raw bytes, and the map expected from them.
struct read_case {
    const char* what;
    std::string text;
    config_map expected;
};

TEST_F(ini_file, reads_each_line_by_the_syntax_rules)
{
    // The line dir=C:/a=b holds two '=' signs, so the whole line is dropped rather than split at
    // the first one. The header [ log ] keeps its spaces, giving the key " log /name", while
    // spaces around names and values are trimmed.
    const read_case cases[] = {
        {"two '=' skip the line", "[website]\ndir=C:/a=b\n", {}},
        {"a line without '=' is skipped", "[s]\njunk\n", {}},
        {"spaces around name and value go", "[x.test]\n  port = 80  \n", {{"x.test/port", "80"}}},
        {"header text is not trimmed", "[ log ]\nname=a\n", {{" log /name", "a"}}},
        {"empty value and empty name", "[s]\nkey=\n=value\n", {{"s/key", ""}, {"s/", "value"}}},
        {"[] switches to the empty section", "[a]\nx=1\n[]\ny=2\n", {{"a/x", "1"}, {"/y", "2"}}},
        {"keys before any header", "top=1\n[s]\nk=v\n", {{"/top", "1"}, {"s/k", "v"}}},
        {"a key set twice: the later wins", "[s]\nk=1\nk=2\n", {{"s/k", "2"}}},
        {"a section twice is merged", "[a]\nx=1\n[b]\ny=2\n[a]\nz=3\n", {{"a/x", "1"}, {"a/z", "3"}, {"b/y", "2"}}},
        {"comment lines, no trailing comments", "; c\n  # d\n[s]\na=1 ;x\n", {{"s/a", "1 ;x"}}},
        {"a UTF-8 byte-order mark", "\xef\xbb\xbf[s]\nk=v\n", {{"s/k", "v"}}},
        {"two marks in a row", "\xef\xbb\xbf\xef\xbb\xbf[s]\nk=v\n", {{"s/k", "v"}}},
        {"a mark opening a later line (files joined)",
         "[a]\nx=1\n \xef\xbb\xbf[b]\n\xef\xbb\xbfy=2\n",
         {{"a/x", "1"}, {"b/y", "2"}}},
        {"a mark after a line's start is text",
         "[\xef\xbb\xbfs]\nk=\xef\xbb\xbf v\n",
         {{QChar(QChar::ByteOrderMark) + QString("s/k"), QChar(QChar::ByteOrderMark) + QString(" v")}}},
        {"CR LF line ends", "[s]\r\nk=v\r\nn=\xe5\x80\xbc\r\n", {{"s/k", "v"}, {"s/n", QString::fromUtf8("值")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reuses case.ini, written anew before each load.
        write_file("case.ini", c.text);
        EXPECT_EQ(c.expected, ini_load(file("case.ini")));
    }
}

TEST_F(ini_file, reads_a_missing_file_as_an_empty_map)
{
    // A missing file is not an error to ini_load; it gives an empty map.
    EXPECT_TRUE(ini_load(file("missing.ini")).isEmpty());
}

TEST_F(ini_file, reads_utf16_with_byte_order_mark)
{
    // "不" is U+4E0D: its UTF-16 form holds a CR byte, which must survive.
    const QString text = QString::fromUtf8("[网站]\r\n名称 = 不同\r\n");
    // FF FE marks little-endian UTF-16 and is put in front of the encoded text.
    QByteArray bytes("\xff\xfe", 2);
    bytes += QTextCodec::codecForName("UTF-16LE")->fromUnicode(text);
    write_file("utf16.ini", bytes.toStdString());
    // Spaces around the name and the value are trimmed in UTF-16 input too.
    const config_map expected{{QString::fromUtf8("网站/名称"), QString::fromUtf8("不同")}};
    EXPECT_EQ(expected, ini_load(file("utf16.ini")));
}

// One writing case: its label, the map to save, and the exact bytes expected.
struct write_case {
    const char* what;
    config_map map;
    std::string expected;
};

TEST_F(ini_file, writes_sections_once_in_key_order)
{
    // a/b/c writes section a and key b; the rest of the key is lost. The headerless /top goes
    // above every section, and a blank line separates sections, with none after the last.
    const write_case cases[] = {
        {"an empty map writes an empty file", {}, ""},
        {"only the first two pieces of a/b/c", {{"a/b/c", "v"}}, "[a]\nb=v\n"},
        {"a key without '/' is skipped", {{"plain", "x"}, {"s/k", "v"}}, "[s]\nk=v\n"},
        {"headerless keys on top, a blank line between sections",
         {{"b/y", "2"}, {"a/z", "3"}, {"/top", "1"}, {"a/x", "1"}},
         "top=1\n[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Over a longer file: the whole content is replaced.
        write_file("out.ini", std::string(300, 'x'));
        ASSERT_TRUE(ini_save(file("out.ini"), c.map));
        EXPECT_EQ(c.expected, read_file("out.ini"));
    }
}

// Whatever a read gives, a save and a second read give again. The first
// case is what fuzzing found: a name starting with a mark, written first in
// the file, came back without it.
TEST_F(ini_file, what_was_read_survives_a_save_and_a_second_read)
{
    // Raw byte inputs are used here. The check is only that load, save, load is stable, whatever
    // map the first load gives. In the third input, top=1 before any header and late=2 after []
    // both land in the empty section.
    const std::string inputs[] = {
        "[website\\\n\xef\xbb\xbf[\xe7\xbd\x91\xe7\xab\x90=\xb0",
        "\xef\xbb\xbf=\xef\xbb\xbfv\n[\xef\xbb\xbfs]\nk=\xef\xbb\xbf\n",
        "top=1\n[!]\nk=v\n[]\nlate=2\n",
    };
    for (const auto& input : inputs) {
        SCOPED_TRACE(input);
        write_file("in.ini", input);
        const config_map map = ini_load(file("in.ini"));
        ASSERT_TRUE(ini_save(file("out.ini"), map));
        // The comparison is map to map, not bytes, since a save need not reproduce the input's
        // text.
        EXPECT_EQ(map, ini_load(file("out.ini")));
    }
}

TEST_F(ini_file, writing_into_a_missing_directory_fails_and_creates_nothing)
{
    // ini_save does not create a missing parent directory.
    EXPECT_FALSE(ini_save(file("nowhere/config.ini"), {{"s/k", "v"}}));
    // A failed save leaves no directory behind.
    EXPECT_FALSE(QFile::exists(file("nowhere")));
}

// The file the site editor writes for a new site with two domains, the second
// with https and a certificate.
TEST_F(ini_file, writes_a_new_site_file_byte_for_byte_and_reads_it_back)
{
    // A fixed root keeps the expected bytes independent of the test's HOME.
    const QString root = "/home/user/.velquin";
    const config_map map{
        {"website/dir", "/srv/www/demo"},
        {"website/domain", "a.test,b.test"},
        {"a.test/port", "8080"},
        {"a.test/https", "0"},
        {"b.test/port", "8443"},
        {"b.test/https", "1"},
        {"b.test/ssl_key", "/certs/b.key"},
        {"b.test/ssl_pem", "/certs/b.pem"},
        {"website/default_index", "index.html,index.htm,index.lua"},
        {"website/default_404", "404.html"},
        {"website/session_dir", root + "/site/1/session"},
        {"website/session_timeout_sec", "86400"},
        {"website/max_upload_size", "2"},
        {"website/Initialization_script", ""},
        {"website/debug", "1"},
        {"website/direct_url_mapping", "1"},
        {"scripts/module_dir", root + "/core/module"},
        {"log/enable", "1"},
        {"log/dir", root + "/site/1/log"},
        {"log/name", "%Y%m%d.log"},
        {"log/sqlite", "1"},
        {"mgr/watch_dog", "1"},
    };
    const std::string expected = "[a.test]\n"
                                 "https=0\n"
                                 "port=8080\n"
                                 "\n"
                                 "[b.test]\n"
                                 "https=1\n"
                                 "port=8443\n"
                                 "ssl_key=/certs/b.key\n"
                                 "ssl_pem=/certs/b.pem\n"
                                 "\n"
                                 "[log]\n"
                                 "dir=/home/user/.velquin/site/1/log\n"
                                 "enable=1\n"
                                 "name=%Y%m%d.log\n"
                                 "sqlite=1\n"
                                 "\n"
                                 "[mgr]\n"
                                 "watch_dog=1\n"
                                 "\n"
                                 "[scripts]\n"
                                 "module_dir=/home/user/.velquin/core/module\n"
                                 "\n"
                                 "[website]\n"
                                 "Initialization_script=\n"
                                 "debug=1\n"
                                 "default_404=404.html\n"
                                 "default_index=index.html,index.htm,index.lua\n"
                                 "dir=/srv/www/demo\n"
                                 "direct_url_mapping=1\n"
                                 "domain=a.test,b.test\n"
                                 "max_upload_size=2\n"
                                 "session_dir=/home/user/.velquin/site/1/session\n"
                                 "session_timeout_sec=86400\n";
    ASSERT_TRUE(ini_save(file("config.ini"), map));
    EXPECT_EQ(expected, read_file("config.ini"));
    // Reading the file back gives the same map, including the empty Initialization_script value.
    EXPECT_EQ(map, ini_load(file("config.ini")));
}

} // namespace
