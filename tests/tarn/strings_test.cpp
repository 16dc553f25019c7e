/*
 * Checks tarn's string helpers: numeric parsing that logs failures to stdout and returns 0,
 * splitting, trimming, case changes and character replacement, codeset conversion by explicit name
 * or through Qt's locale codec, and time formatting and clock reads. The parsing tables pair each
 * input with the value expected and the exact log line expected, where an empty line means nothing
 * is printed.
 */
#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/strings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <functional>
#include <vector>

namespace {

using strings = std::vector<std::string>;

std::string captured(const std::function<void()>& call)
{
    // Captures stdout around the call so the logged failure line can be compared in full.
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

TEST(strings, to_int_parses_like_strtol_and_reports_failures)
{
    struct row {
        std::string text;
        std::int32_t value;
        std::string line;
    };
    // Empty text yields 0 with no log line, unlike "abc". A leading space and trailing letters are
    // accepted, as strtol would, and 2147483648 is one past the int32 maximum.
    const std::vector<row> rows = {
        {"", 0, ""},
        {" -7", -7, ""},
        {"12px", 12, ""},
        {"2147483647", 2147483647, ""},
        {"abc", 0, "[tarn][error]:\tstd::stoi conversion failed, error:invalid stoi argument str:abc\n"},
        {"2147483648", 0,
         "[tarn][error]:\tstd::stoi conversion failed, error:stoi argument out of range str:2147483648\n"},
    };
    for (const row& r : rows) {
        // The seed of -1 tells a failure that returns 0 apart from a call that leaves value
        // untouched.
        std::int32_t value = -1;
        EXPECT_EQ(r.line, captured([&] { value = tarn::to_int(r.text); })) << r.text;
        EXPECT_EQ(r.value, value) << r.text;
    }
}

TEST(strings, to_uint64_parses_like_strtoull_and_reports_failures)
{
    struct row {
        std::string text;
        std::uint64_t value;
        std::string line;
    };
    const std::vector<row> rows = {
        {"18446744073709551615", 18446744073709551615ull, ""},
        {"-1", 18446744073709551615ull, ""},
        {"x", 0, "[tarn][error]:\tstd::stoull conversion failed, error:invalid stoull argument str:x\n"},
        {"18446744073709551616", 0,
         "[tarn][error]:\tstd::stoull conversion failed, error:stoull argument out of range "
         "str:18446744073709551616\n"},
    };
    for (const row& r : rows) {
        std::uint64_t value = 1;
        EXPECT_EQ(r.line, captured([&] { value = tarn::to_uint64(r.text); })) << r.text;
        EXPECT_EQ(r.value, value) << r.text;
    }
}

TEST(strings, split_drops_empty_pieces)
{
    // Empty pieces from doubled, trailing or lone separators are dropped, and a separator of
    // several characters behaves the same way.
    EXPECT_EQ((strings{"a", "b"}), tarn::split("a,,b,", ','));
    EXPECT_EQ(strings{}, tarn::split(",,,", ','));
    EXPECT_EQ(strings{"abc"}, tarn::split("abc", ','));
    EXPECT_EQ((strings{"a", "b"}), tarn::split("a::b::", "::"));
}

TEST(strings, trim_left_right_and_case)
{
    EXPECT_EQ("a", tarn::trim("//a//", "/"));
    EXPECT_EQ("", tarn::trim("///", "/"));
    EXPECT_EQ("abc", tarn::left("abc", 10));
    EXPECT_EQ("bc", tarn::right("abc", 2));
    EXPECT_EQ("abc", tarn::right("abc", 10));
    // Only ASCII letters change; the Chinese UTF-8 bytes pass through as they are.
    EXPECT_EQ("中文 abc", tarn::to_lower("中文 ABC"));
    EXPECT_EQ("中文 ABC", tarn::to_upper("中文 abc"));
    EXPECT_EQ("a/b/c", tarn::replace_char("a\\b\\c", '\\', '/'));
}

TEST(strings, gbk_round_trip_through_an_explicit_codeset)
{
    const std::string utf8 = "网站目录";
    const std::string gbk = tarn::convert_codeset(utf8, "UTF-8", "GBK");
    EXPECT_EQ("\xCD\xF8\xD5\xBE\xC4\xBF\xC2\xBC", gbk);
    EXPECT_EQ(utf8, tarn::convert_codeset(gbk, "GBK", "UTF-8"));
}

// Qt's locale codec for one scope; the one before comes back after.
class scoped_locale_codec {
public:
    // before_ is initialised before the constructor body runs, so it holds the codec that was
    // active before this one is set.
    explicit scoped_locale_codec(const char* name) { QTextCodec::setCodecForLocale(QTextCodec::codecForName(name)); }
    ~scoped_locale_codec() { QTextCodec::setCodecForLocale(before_); }

private:
    QTextCodec* before_ = QTextCodec::codecForLocale();
};

TEST(strings, narrow_paths_name_the_files_qt_names)
{
    // The C library's locale stays as it is (UTF-8 here): only the codec
    // Qt names files with changes, and the narrow path must follow it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString();
    for (const char* codeset : {"GBK", "UTF-8"}) {
        scoped_locale_codec codec(codeset);
        const std::string name = std::string("网站目录-") + codeset + ".txt";
        const std::string utf8 = root + "/" + name;
        const std::string narrow = tarn::utf8_to_local(utf8);
        // The narrow path is the name converted into the current Qt locale codec, so GBK and UTF-8
        // give different bytes for the same name.
        EXPECT_EQ(narrow, root + "/" + tarn::convert_codeset(name, "UTF-8", codeset)) << codeset;
        EXPECT_EQ(tarn::local_to_utf8(narrow), utf8) << codeset;

        // Writing through the narrow path and then finding the file by its UTF-8 name through Qt
        // shows that both name the same file.
        ASSERT_TRUE(tarn::write_all(narrow, "x", 1)) << codeset;
        EXPECT_TRUE(QFile::exists(QString::fromStdString(utf8))) << codeset;
        QFile file(QString::fromStdString(utf8));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << codeset;
        EXPECT_EQ(file.readAll(), "x") << codeset;
    }
}

TEST(strings, unrepresentable_characters_become_question_marks)
{
    EXPECT_EQ("a?b", tarn::convert_codeset("a网b", "UTF-8", "ISO-8859-1"));
    EXPECT_EQ("", tarn::convert_codeset("", "UTF-8", "GBK"));
    // Conversion stops at the embedded NUL, so only "ab" comes through.
    EXPECT_EQ("ab", tarn::convert_codeset(std::string("ab\0cd", 5), "UTF-8", "GBK"));
}

TEST(strings, format_now_uses_the_pattern_and_empty_when_too_long)
{
    const std::string date = tarn::format_now("%Y%m%d.log");
    // Eight digits of date plus ".log" make 12 characters.
    EXPECT_EQ(12u, date.size());
    EXPECT_EQ(".log", tarn::right(date, 4));
    // A pattern of 200 characters is too long for the result, so the output is empty.
    EXPECT_EQ("", tarn::format_now(std::string(200, 'x')));
}

TEST(strings, now_ms_tracks_the_wall_clock)
{
    const std::uint64_t before = tarn::now_ms();
    tarn::sleep_ms(20);
    const std::uint64_t after = tarn::now_ms();
    EXPECT_GE(after - before, 20u);
    EXPECT_GT(before, 1600000000000ull);
}

} // namespace
