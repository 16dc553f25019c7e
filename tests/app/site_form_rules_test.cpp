// The rules of the site editor's "确认" without the editor: each rule's
// message in order, the name's warning and leftover directory, the domain
// pattern, the certificate rows, the log and SESSION directories and the
// configuration map a complete form gives.

#include "app/site_form_rules.h"

#include "app/data_root.h"
#include "tests/app/app_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <ostream>

// Exercises the site editor's confirm rules through check_site_form and check_site_name, using the
// manager from the app_home fixture. Each test starts from valid_form, which passes every rule,
// changes one thing, and compares the first failing rule_message or the config map produced on
// success. The failure table relies on check_site_form stopping at the first broken rule, so a row
// may carry later faults that must not be reported. check_site_name separately gives a warning, a
// failure and a leftover directory. The form check also creates the log and SESSION directories it
// accepts. PrintTo lets googletest show a rule_message as its content and description when an
// expectation fails.
void PrintTo(const rule_message& message, std::ostream* out)
{
    *out << '{' << message.content.toStdString() << ", " << message.description.toStdString() << '}';
}

namespace {

class site_form_rules : public app_test::app_home {
protected:
    // Builds an absolute path below the fixture's home(), with a single slash between the two
    // parts.
    QString home_path(const QString& relative) const { return QString::fromStdString(home()) + "/" + relative; }

    // An empty file, with its directories.
    QString touch(const QString& relative) const
    {
        const QString path = home_path(relative);
        // Parent directories are made first, since opening for writing does not create them; the
        // temporary QFile closes on destruction and leaves the file empty.
        QDir().mkpath(QFileInfo(path).path());
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }

    // What the editor holds for a new site once the user typed the name
    // "site_a", chose an existing web root and added demo.test:8080.
    site_form valid_form()
    {
        site_form form;
        form.name = "site_a";
        // Id 99 belongs to no site made here, and the log and SESSION paths under sites/99 are not
        // created, so a pass also shows the check makes them.
        form.site_id = 99;
        form.site_dir = home_path("web/site_a");
        // The web root must already exist for the form to pass, unlike the log and SESSION
        // directories.
        QDir().mkpath(form.site_dir);
        // One plain-HTTP row, with the port held as the typed string.
        form.domains.push_back({"demo.test", "8080", false});
        form.log_enabled = true;
        form.log_dir = home_path("sites/99/log");
        form.log_name = "%Y%m%d.log";
        form.session_dir = home_path("sites/99/session");
        form.session_timeout_sec = 86400;
        form.max_upload_size = 2;
        // The module directory lies under the data root rather than under home_path.
        form.module_dir = data_root_path() + "/core/module";
        form.default_pages = "index.html\nindex.htm\nindex.lua\n";
        form.default_404 = "404.html";
        return form;
    }

    // Keeps only the failure; the config map and any warning are dropped.
    std::optional<rule_message> first_failure(const site_form& form) { return check_site_form(form, manager).failure; }
};

TEST_F(site_form_rules, each_rule_fails_with_its_message_in_order)
{
    // Registers a site named taken so that the first row collides with it.
    make_site("taken");
    const QString key = touch("certs/a.key");
    const QString pem = touch("certs/a.pem");
    // blocked is a regular file, so no directory can ever be made below it; the log and SESSION
    // rows use it to fail at creation rather than at an empty path.
    const QString blocked = touch("blocked") + "/log";
    struct rule_case {
        const char* what;
        std::function<void(site_form&)> change;
        rule_message failure;
    };
    // Rows are in rule order; the first two rows also break later rules, which proves only the
    // earliest failure is reported.
    const rule_case cases[] = {
        {"name taken, bad values elsewhere",
         [](site_form& f) {
             f.name = "taken";
             f.site_dir.clear();
             f.domains[0].domain = "bad_domain";
         },
         {"已存在同名网站", "请更换其它网站名称"}},
        {"missing web root, bad domain too",
         [&](site_form& f) {
             // An absent directory is reported with its path as the description; the next row
             // shows that an empty one gives an empty description.
             f.site_dir = home_path("nowhere");
             f.domains[0].domain = "bad_domain";
         },
         {"网站目录不存在", home_path("nowhere")}},
        {"empty web root", [](site_form& f) { f.site_dir.clear(); }, {"网站目录不存在", ""}},
        {"no domain rows", [](site_form& f) { f.domains.clear(); }, {"请填写绑定域名", ""}},
        {"second domain row",
         [](site_form& f) {
             // The first row still passes, so the failure names the second row, written as domain,
             // colon and port even when the port is empty.
             f.domains.push_back({"b.test", "", true});
         },
         {"非法域名", "b.test:"}},
        {"certificate row 3 without domain",
         [&](site_form& f) {
             // Rows 1 and 2 are valid; certificate rows are counted from 1 in the message, so the
             // empty domain of the third row reads as (3).
             f.certificates = {{"demo.test", key, pem}, {"other.test", key, pem}, {"", key, pem}};
         },
         {"证书管理：(3)域名项不可为空", ""}},
        {"certificate domain",
         [&](site_form& f) {
             // The underscore makes the certificate domain invalid; unlike a domain row, the
             // description is the domain alone, with no port.
             f.certificates = {{"bad_domain.test", key, pem}};
         },
         {"证书管理：(1)非法域名", "bad_domain.test"}},
        {"certificate key",
         [&](site_form& f) {
             // Only the key path is missing and the pem exists, so the key rule alone fails.
             f.certificates = {{"demo.test", home_path("certs/none.key"), pem}};
         },
         {"证书管理：(1)key不是有效路径", home_path("certs/none.key")}},
        {"certificate pem",
         [&](site_form& f) {
             f.certificates = {{"demo.test", key, home_path("certs/none.pem")}};
         },
         {"证书管理：(1)pem不是有效路径", home_path("certs/none.pem")}},
        {"init script", [](site_form& f) { f.init_script = "/boot/none.lua"; }, {"初始化脚本不存在", "/boot/none.lua"}},
        {"log directory cannot be made", [&](site_form& f) { f.log_dir = blocked; }, {"日志目录不存在", blocked}},
        {"empty log directory", [](site_form& f) { f.log_dir.clear(); }, {"日志目录不存在", ""}},
        {"log file name", [](site_form& f) { f.log_name.clear(); }, {"日志文件名不可为空", ""}},
        {"empty SESSION directory", [](site_form& f) { f.session_dir.clear(); }, {"SESSION目录不存在", ""}},
        {"SESSION directory cannot be made",
         [&](site_form& f) { f.session_dir = blocked; },
         {"SESSION目录不存在", blocked}},
    };
    // Each row starts from a fresh valid_form, so no change carries over to the next row.
    for (const rule_case& c : cases) {
        site_form form = valid_form();
        c.change(form);
        EXPECT_EQ(first_failure(form), std::optional<rule_message>(c.failure)) << c.what;
    }
    // The unchanged form passes every rule, which makes each row's single failure meaningful.
    EXPECT_EQ(first_failure(valid_form()), std::nullopt);
}

TEST_F(site_form_rules, the_site_itself_does_not_take_its_own_name)
{
    const auto site = make_site("site_a");
    site_form form = valid_form();
    // The registered site holds the name site_a; giving the form that site's id lets the name
    // through, as when that same site is edited.
    form.site_id = site->id;
    EXPECT_EQ(first_failure(form), std::nullopt);
}

TEST_F(site_form_rules, special_characters_in_the_name_only_warn)
{
    const rule_message warning{"网站名称含有特殊字符", "含有特殊字符的将无法创建目录"};
    // A dot, each of the characters <>:"/\|?* and control characters such as tab, 0x01 and 0x1F
    // all raise the warning.
    const QString names[] = {"my.site",
                             "a<b",
                             "a>b",
                             "a:b",
                             "a\"b",
                             "a/b",
                             "a\\b",
                             "a|b",
                             "a?b",
                             "a*b",
                             QStringLiteral("a\tb"),
                             QString("a") + QChar(0x01) + "b",
                             QString("a") + QChar(0x1F) + "b"};
    for (const QString& name : names) {
        const site_name_check check = check_site_name(name, manager);
        EXPECT_EQ(check.warning, std::optional<rule_message>(warning)) << name.toStdString();
        EXPECT_EQ(check.failure, std::nullopt) << name.toStdString();
        site_form form = valid_form();
        form.name = name;
        // A warning is not a failure, so the whole form still passes with such a name.
        EXPECT_EQ(first_failure(form), std::nullopt) << name.toStdString();
    }
    // Hyphen, underscore, digits, a space and Chinese letters give neither warning nor failure;
    // DEL (0x7F) is not warned about, although 0x01 and 0x1F are.
    const QString plain_names[] = {"plain-name_1", QStringLiteral("网站 一"), QString("a") + QChar(0x7F) + "b"};
    for (const QString& name : plain_names) {
        const site_name_check check = check_site_name(name, manager);
        EXPECT_EQ(check.warning, std::nullopt) << name.toStdString();
        EXPECT_EQ(check.failure, std::nullopt) << name.toStdString();
    }
}

TEST_F(site_form_rules, an_empty_name_stops_the_check)
{
    // An empty name gets the failure and no warning, since checking stops there.
    const site_name_check check = check_site_name(QString(), manager);
    EXPECT_EQ(check.warning, std::nullopt);
    EXPECT_EQ(check.failure, std::optional<rule_message>({"网站名称不可为空", ""}));
}

TEST_F(site_form_rules, a_leftover_directory_is_offered_only_when_no_registered_site_owns_it)
{
    // Leftover directories are looked for under the data root's site directory.
    const QString site_root = data_root_path() + "/site/";
    const auto alpha = make_site("alpha");
    QDir().mkpath(site_root + "77");
    QDir().mkpath(site_root + "0077");
    struct leftover_case {
        QString name;
        QString offered;
    };
    // A name is offered only when a directory of exactly that name exists and no registered site's
    // id, in decimal, equals it: 77 qualifies, 78 has no directory, and alpha's row is owned.
    const leftover_case cases[] = {
        {"77", site_root + "77"},
        // Not the decimal form of an id, so no site owns it.
        {"0077", site_root + "0077"},
        {QString::number(alpha->id), QString()},
        {"78", QString()},
        // Climbs out of site/: a warning, and nothing offered.
        {"../core", QString()},
        {"..", QString()},
    };
    for (const leftover_case& c : cases)
        EXPECT_EQ(check_site_name(c.name, manager).leftover_dir, c.offered) << c.name.toStdString();
    // The fixed confirmation text that goes with an offered directory.
    EXPECT_EQ(leftover_question(), (rule_message{"是否删除已存在的同名配置", "继续将删除同名网站的配置文件"}));
}

TEST_F(site_form_rules, the_domain_pattern_decides_which_rows_pass)
{
    struct domain_case {
        QString domain;
        QString port;
        bool passes;
    };
    // A port must be one to five digits, so 99999 passes while an empty port and 123456 fail. A
    // single label such as localhost fails, as do a label that starts or ends with a hyphen, an
    // underscore, 256 in an address, a three-part number and the ending toolong. Letter case is
    // ignored.
    const domain_case cases[] = {
        {"demo.test", "8080", true},   {"demo.test", "", false},      {"localhost", "80", false},
        {"127.0.0.1", "80", true},     {"demo.test", "99999", true},  {"demo.test", "123456", false},
        {"my_site.test", "80", false}, {"-demo.test", "80", false},   {"DEMO.Test", "80", true},
        {"256.0.0.1", "80", false},    {"demo.toolong", "80", false}, {"a-b.c-d.test", "1", true},
        {"demo-.test", "80", false},   {"1.2.3", "80", false},
    };
    for (const domain_case& c : cases) {
        site_form form = valid_form();
        form.domains = {{c.domain, c.port, false}};
        // The failure's description is domain:port exactly as entered, including when the port is
        // empty.
        const QString address = c.domain + ":" + c.port;
        const site_form_check check = check_site_form(form, manager);
        if (c.passes) {
            EXPECT_EQ(check.failure, std::nullopt) << address.toStdString();
            // With a single row, the domain key holds just that domain.
            EXPECT_EQ(check.config.value("website/domain"), c.domain);
        } else {
            EXPECT_EQ(check.failure, std::optional<rule_message>({"非法域名", address})) << address.toStdString();
        }
    }
}

TEST_F(site_form_rules, a_complete_form_gives_every_key_of_the_file)
{
    const QString key = touch("certs/a.key");
    const QString pem = touch("certs/a.pem");
    site_form form = valid_form();
    // Three rows, two of them https, with demo.test listed twice, show how repeated and secure
    // rows reach the map.
    form.domains = {{"demo.test", "8080", false}, {"b.test", "443", true}, {"demo.test", "81", true}};
    form.certificates = {{"other.test", key, pem}};
    form.init_script = "init.lua";
    // The relative script passes once a file of that name exists inside the web root.
    touch("web/site_a/init.lua");
    form.log_sqlite = true;
    form.direct_url_mapping = true;
    form.watch_dog = true;
    // Blank lines in the middle are kept as empty entries while trailing ones are dropped, so the
    // joined value is index.html,,index.lua.
    form.default_pages = "index.html\n\nindex.lua\n\n";
    const site_form_check check = check_site_form(form, manager);
    ASSERT_EQ(check.failure, std::nullopt);
    // Full map equality means the check writes no key beyond these; website/debug comes out 0 with
    // debug left as valid_form has it.
    const config_map expected{
        {"website/dir", form.site_dir},
        {"website/domain", "demo.test,b.test,demo.test"},
        // The later row of a domain listed twice wins its section.
        {"demo.test/port", "81"},
        {"demo.test/https", "1"},
        {"b.test/port", "443"},
        {"b.test/https", "1"},
        // A certificate needs no domain row and sets no https flag.
        {"other.test/ssl_key", key},
        {"other.test/ssl_pem", pem},
        {"website/Initialization_script", "init.lua"},
        {"log/enable", "1"},
        {"log/dir", form.log_dir},
        {"log/name", "%Y%m%d.log"},
        {"log/sqlite", "1"},
        {"website/direct_url_mapping", "1"},
        {"website/debug", "0"},
        {"website/session_dir", form.session_dir},
        {"website/session_timeout_sec", "86400"},
        {"website/max_upload_size", "2"},
        {"scripts/module_dir", form.module_dir},
        {"website/default_index", "index.html,,index.lua"},
        {"website/default_404", "404.html"},
        {"mgr/watch_dog", "1"},
    };
    EXPECT_EQ(check.config, expected);
    // The log and SESSION directories that pass are made.
    EXPECT_TRUE(QFileInfo(form.log_dir).isDir());
    EXPECT_TRUE(QFileInfo(form.session_dir).isDir());
}

TEST_F(site_form_rules, with_logging_off_empty_log_values_pass_and_no_log_directory_is_made)
{
    // Nothing creates this path, so its absence afterwards shows the check made no log directory.
    const QString never = home_path("never");
    // Both an empty directory and a directory that does not exist must pass while logging is off.
    for (const QString& log_dir : {QString(), never}) {
        site_form form = valid_form();
        form.log_enabled = false;
        form.log_dir = log_dir;
        form.log_name.clear();
        const site_form_check check = check_site_form(form, manager);
        EXPECT_EQ(check.failure, std::nullopt);
        EXPECT_EQ(check.config.value("log/enable"), QStringLiteral("0"));
        EXPECT_EQ(check.config.value("log/dir"), log_dir);
        // log/name is present with an empty value rather than left out of the map.
        EXPECT_TRUE(check.config.contains("log/name"));
        EXPECT_EQ(check.config.value("log/name"), QString());
        EXPECT_FALSE(QFileInfo::exists(never));
    }
}

} // namespace
