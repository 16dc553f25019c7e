// "确认" of the site editor in create mode, as the user sees it: each rule's
// message in order, the certificate rows, the log and SESSION directories,
// the leftover configuration directory of the same name, and a configuration
// file that cannot be written. The rules' own cases (the domain pattern
// among them) are in tests/app/site_form_rules_test.cpp.

#include "tests/support/ctl_process.h"
#include "tests/ui/website_test_home.h"
#include "ui/website_dialog_ce.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <deque>
#include <functional>

namespace {

using website_test::box_recorder;
using website_test::editor_view;
using website_test::shown_box;
using website_test::with_editor;

// This is the box a successful create shows, with an empty description.
const shown_box created{"创建网站成功", ""};

class site_editor_save : public website_test::site_home {
protected:
    // saved is true when the dialog closed after "确认". id is the provisional site's id. config
    // stays empty when the site is gone by the time the editor returns.
    struct outcome {
        std::vector<shown_box> boxes;
        bool saved = false;
        std::int32_t id = 0;
        config_map config;
    };

    // Creates a site through the editor: a valid form (name "site_a", an
    // existing web root, the domain demo.localhost:8080), changed by `change`,
    // then "确认" with `answers` for the questions. The created site is
    // removed again afterwards, so that cases do not meet.
    outcome create(const std::function<void(editor_view&)>& change, std::deque<int> answers = {})
    {
        outcome result;
        // An unnamed site is added first. The editor, opened with false as its second argument,
        // fills it in.
        const auto provisional = registry().add(QString());
        EXPECT_TRUE(provisional);
        result.id = provisional->id;
        box_recorder recorder(std::move(answers));
        with_editor(result.id, false, [&](editor_view& editor) {
            QTest::keyClicks(editor.name, "site_a");
            editor.dir->setText(web_root("site_a"));
            editor.set_first_domain("demo.localhost", "8080");
            change(editor);
            editor.click("btn_ok");
            // A rule that stops the save leaves the dialog open, so a hidden dialog means the save
            // went through.
            result.saved = !editor.dialog->isVisible();
        });
        result.boxes = recorder.boxes;
        // A provisional site that was never saved is already gone from the registry after the
        // editor closes, so nothing is loaded or removed then.
        if (const auto site = registry().find(result.id)) {
            result.config = ini_load(site->config_path());
            registry().remove(result.id);
        }
        return result;
    }

    // The directory of site id 5, for example, is root()/site/5.
    QString site_dir(std::int32_t id) const { return root() + "/site/" + QString::number(id); }

    // An empty file, with its directories.
    QString touch(const QString& relative) const
    {
        const QString path = home_path(relative);
        QDir().mkpath(QFileInfo(path).path());
        // Opening for writing creates the empty file. The temporary QFile closes it at the end of
        // the statement.
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
};

TEST_F(site_editor_save, each_rule_shows_its_message_and_stops_in_order)
{
    // A registered site named "taken" makes the "name taken" rule fire.
    make_plain_site("taken");
    const QString key = touch("certs/a.key");
    const QString pem = touch("certs/a.pem");
    // "blocked" is a file, so no directory can be made at blocked/log.
    const QString blocked = touch("blocked") + "/log";
    struct rule_case {
        const char* what;
        std::function<void(editor_view&)> change;
        std::vector<shown_box> boxes;
        bool saved;
    };
    // The cases follow the order in which the rules are checked. The first case breaks the name,
    // web root and domain at once, yet only the name's message is expected, so checking stops at
    // the first failing rule.
    const rule_case cases[] = {
        {"empty name, bad values elsewhere",
         [](editor_view& e) {
             e.name->clear();
             e.dir->clear();
             e.domains->item(0, 0)->setText("bad_domain");
         },
         {{"网站名称不可为空", ""}},
         false},
        {"name taken",
         [](editor_view& e) { e.name->setText("taken"); },
         {{"已存在同名网站", "请更换其它网站名称"}},
         false},
        {"missing web root",
         [&](editor_view& e) { e.dir->setText(home_path("nowhere")); },
         {{"网站目录不存在", home_path("nowhere")}},
         false},
        {"no domain rows", [](editor_view& e) { e.click("btn_domain_delete"); }, {{"请填写绑定域名", ""}}, false},
        {"bad domain",
         [](editor_view& e) { e.domains->item(0, 0)->setText("bad_domain"); },
         {{"非法域名", "bad_domain:8080"}},
         false},
        {"certificate row 3 without domain",
         [&](editor_view& e) {
             e.add_certificate("demo.test", key, pem);
             e.add_certificate("other.test", key, pem);
             // The row with an empty domain is the third certificate row. Rows count from 1 in the
             // message, hence "(3)".
             e.add_certificate("", key, pem);
         },
         {{"证书管理：(3)域名项不可为空", ""}},
         false},
        {"certificate domain",
         [&](editor_view& e) { e.add_certificate("bad_domain.test", key, pem); },
         {{"证书管理：(1)非法域名", "bad_domain.test"}},
         false},
        {"certificate key",
         [&](editor_view& e) { e.add_certificate("demo.test", home_path("certs/none.key"), pem); },
         {{"证书管理：(1)key不是有效路径", home_path("certs/none.key")}},
         false},
        {"certificate pem",
         [&](editor_view& e) { e.add_certificate("demo.test", key, home_path("certs/none.pem")); },
         {{"证书管理：(1)pem不是有效路径", home_path("certs/none.pem")}},
         false},
        {"init script",
         [](editor_view& e) { e.init_script->setText("/boot/none.lua"); },
         {{"初始化脚本不存在", "/boot/none.lua"}},
         false},
        {"log directory cannot be made",
         [&](editor_view& e) { e.log_dir->setText(blocked); },
         {{"日志目录不存在", blocked}},
         false},
        {"log file name", [](editor_view& e) { e.log_name->clear(); }, {{"日志文件名不可为空", ""}}, false},
        {"empty SESSION directory", [](editor_view& e) { e.session_dir->clear(); }, {{"SESSION目录不存在", ""}}, false},
    };
    for (const rule_case& c : cases) {
        const outcome result = create(c.change);
        EXPECT_EQ(result.boxes, c.boxes) << c.what;
        EXPECT_EQ(result.saved, c.saved) << c.what;
        // A save that a rule stopped writes no config.ini in the site's directory.
        if (!c.saved) {
            EXPECT_FALSE(QFileInfo::exists(site_dir(result.id) + "/config.ini")) << c.what;
        }
    }
}

TEST_F(site_editor_save, special_characters_in_the_name_only_warn_and_the_name_is_kept)
{
    const shown_box warning{"网站名称含有特殊字符", "含有特殊字符的将无法创建目录"};
    // Each of these names holds one character from the warned set: the dot, the path and shell
    // characters, a tab, or a control character. Each gets the warning and is then still created
    // under that name.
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
        const outcome result = create([&](editor_view& e) { e.name->setText(name); });
        EXPECT_EQ(result.boxes, (std::vector<shown_box>{warning, created})) << name.toStdString();
        EXPECT_TRUE(result.saved) << name.toStdString();
    }
    // A hyphen, an underscore, a CJK name with a space, and DEL (0x7F) draw no warning, only the
    // success box.
    const QString plain_names[] = {"plain-name_1", QStringLiteral("网站 一"), QString("a") + QChar(0x7F) + "b"};
    for (const QString& name : plain_names) {
        const outcome result = create([&](editor_view& e) { e.name->setText(name); });
        EXPECT_EQ(result.boxes, std::vector<shown_box>{created}) << name.toStdString();
    }
}

TEST_F(site_editor_save, domains_and_certificates_become_their_sections)
{
    const QString key = touch("certs/a.key");
    const QString pem = touch("certs/a.pem");
    const outcome result = create([&](editor_view& e) {
        // The base form already has demo.localhost:8080 without https. These rows add b.localhost
        // and a second demo.localhost, both with https on.
        e.add_domain("b.localhost", "8443", true);
        e.add_domain("demo.localhost", "8081", true);
        e.add_certificate("other.test", key, pem);
        e.default_pages->setPlainText("index.html\n\nindex.lua\n\n");
    });
    ASSERT_EQ(result.boxes, std::vector<shown_box>{created});
    // The domain list keeps every row in order, the duplicate included.
    EXPECT_EQ(result.config.value("website/domain"), QStringLiteral("demo.localhost,b.localhost,demo.localhost"));
    // The later row of a domain listed twice wins its section.
    EXPECT_EQ(result.config.value("demo.localhost/port"), QStringLiteral("8081"));
    // The https flag also comes from the later demo.localhost row. The first row did not set it.
    EXPECT_EQ(result.config.value("demo.localhost/https"), QStringLiteral("1"));
    EXPECT_EQ(result.config.value("b.localhost/https"), QStringLiteral("1"));
    // A certificate needs no domain row and sets no https flag.
    EXPECT_EQ(result.config.value("other.test/ssl_key"), key);
    EXPECT_EQ(result.config.value("other.test/ssl_pem"), pem);
    EXPECT_FALSE(result.config.contains("other.test/https"));
    // "index.html\n\nindex.lua\n\n" becomes "index.html,,index.lua". The blank line between
    // entries stays as an empty item, while the trailing blank lines are dropped.
    EXPECT_EQ(result.config.value("website/default_index"), QStringLiteral("index.html,,index.lua"));
}

TEST_F(site_editor_save, with_logging_off_empty_log_values_pass_and_no_log_directory_is_made)
{
    const QString never = home_path("never");
    // Both an empty log directory and one that does not exist pass when logging is off, and each
    // is stored as typed.
    for (const QString& log_dir : {QString(), never}) {
        const outcome result = create([&](editor_view& e) {
            e.log_enable->setChecked(false);
            e.log_dir->setText(log_dir);
            e.log_name->clear();
        });
        EXPECT_EQ(result.boxes, std::vector<shown_box>{created});
        EXPECT_EQ(result.config.value("log/enable"), QStringLiteral("0"));
        EXPECT_EQ(result.config.value("log/dir"), log_dir);
        EXPECT_EQ(result.config.value("log/name"), QString());
        // The log name key is written even though its value is empty.
        EXPECT_TRUE(result.config.contains("log/name"));
        // The nonexistent log directory is not created by the save.
        EXPECT_FALSE(QFileInfo::exists(never));
    }
}

TEST_F(site_editor_save, a_site_whose_log_and_session_lie_elsewhere_still_gets_its_config_file)
{
    const outcome result = create([&](editor_view& e) {
        e.log_dir->setText(home_path("elsewhere/log"));
        e.session_dir->setText(home_path("elsewhere/session"));
    });
    ASSERT_EQ(result.boxes, std::vector<shown_box>{created});
    EXPECT_EQ(result.config.value("log/dir"), home_path("elsewhere/log"));
    EXPECT_EQ(result.config.value("website/session_dir"), home_path("elsewhere/session"));
}

TEST_F(site_editor_save, a_config_file_that_cannot_be_written_is_reported_and_the_site_stays_provisional)
{
    std::vector<shown_box> boxes;
    QString name_after_failure = "unset";
    const auto provisional = registry().add(QString());
    // config.ini in the site's directory is where the editor writes the configuration.
    const QString config_path = site_dir(provisional->id) + "/config.ini";
    // A directory where the file belongs: no file can replace it.
    ASSERT_TRUE(QDir().mkpath(config_path));
    {
        box_recorder recorder;
        with_editor(provisional->id, false, [&](editor_view& editor) {
            QTest::keyClicks(editor.name, "site_a");
            editor.dir->setText(web_root("site_a"));
            editor.set_first_domain("demo.test", "8080");
            editor.click("btn_ok");
            EXPECT_TRUE(editor.dialog->isVisible());
            // The name is read while the editor is still open. The failed write left the
            // provisional site without a name.
            name_after_failure = provisional->name;
        });
        boxes = recorder.boxes;
    }
    EXPECT_EQ(boxes, (std::vector<shown_box>{{"保存配置失败", config_path}}));
    EXPECT_EQ(name_after_failure, QString());
    EXPECT_FALSE(registry().find(provisional->id)) << "closing the editor removes the provisional site";
}

TEST_F(site_editor_save, a_leftover_directory_of_the_same_name_is_removed_only_when_the_user_agrees)
{
    // A directory named "77" under site/ belongs to no registered site. A new site named "77"
    // meets it as a leftover.
    const QString leftover = root() + "/site/77";
    // Agreeing moves the leftover into the Trash of the temporary HOME.
    const QString trashed = home_path(".local/share/Trash/files/77");
    struct leftover_case {
        int answer;
        std::vector<shown_box> boxes;
        bool saved;
    };
    const shown_box question{"是否删除已存在的同名配置", "继续将删除同名网站的配置文件"};
    // Only answer 1 removes the leftover and lets the create go on. Answer 2 and answer -1 leave
    // both the directory and the open dialog.
    const leftover_case cases[] = {
        {2, {question}, false},
        {-1, {question}, false},
        {1, {question, created}, true},
    };
    for (const leftover_case& c : cases) {
        // The leftover is made again on each pass, because the agreeing case moves it away.
        ASSERT_TRUE(QDir().mkpath(leftover + "/log"));
        const outcome result = create([](editor_view& e) { e.name->setText("77"); }, {c.answer});
        EXPECT_EQ(result.boxes, c.boxes) << "answer " << c.answer;
        EXPECT_EQ(result.saved, c.saved) << "answer " << c.answer;
        EXPECT_EQ(QFileInfo::exists(leftover), !c.saved) << "answer " << c.answer;
    }
    // The leftover arrives in the Trash whole, with its log subdirectory.
    EXPECT_TRUE(QFileInfo(trashed + "/log").isDir());
}

TEST_F(site_editor_save, a_leftover_directory_that_cannot_be_trashed_stops_the_save)
{
    const QString leftover = root() + "/site/77";
    ASSERT_TRUE(QDir().mkpath(leftover + "/log"));
    // A file where the Trash belongs: nothing can be moved there.
    touch(".local/share/Trash");
    const outcome result = create([](editor_view& e) { e.name->setText("77"); }, {1});
    const shown_box question{"是否删除已存在的同名配置", "继续将删除同名网站的配置文件"};
    // Trashing fails, so the failure box names the leftover and the save stops without a success
    // box.
    EXPECT_EQ(result.boxes, (std::vector<shown_box>{question, {"删除同名配置失败", leftover}}));
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(QFileInfo::exists(leftover + "/log"));
}

TEST_F(site_editor_save, the_directory_of_a_registered_site_is_never_removed_nor_asked_about)
{
    const auto alpha = make_plain_site("alpha");
    const QString alpha_config = alpha->config_path();
    // A new site named after alpha's id is not asked about alpha's directory, and that directory
    // keeps its config file.
    const outcome other = create([&](editor_view& e) { e.name->setText(QString::number(alpha->id)); });
    EXPECT_EQ(other.boxes, std::vector<shown_box>{created});
    EXPECT_TRUE(QFileInfo::exists(alpha_config));

    // The site's own directory, made by an earlier attempt.
    const outcome own = create([&](editor_view& e) {
        // sites() is iterated from its end, so this is the highest id: the provisional site that
        // create just added. Its own directory is then made before it takes that id as its name.
        const QString id = QString::number(registry().sites().rbegin()->first);
        QDir().mkpath(root() + "/site/" + id);
        e.name->setText(id);
    });
    EXPECT_EQ(own.boxes, std::vector<shown_box>{created});

    // A name that climbs out of site/ names no leftover of its own.
    const outcome climbing = create([](editor_view& e) { e.name->setText("../core"); });
    EXPECT_EQ(climbing.boxes,
              (std::vector<shown_box>{{"网站名称含有特殊字符", "含有特殊字符的将无法创建目录"}, created}));
    // The directory that "../core" reaches is left in place.
    EXPECT_TRUE(QFileInfo(root() + "/core").isDir());
}

} // namespace

TEST_F(site_editor_save, a_new_name_that_does_not_reach_this_machine_is_offered_a_hosts_line)
{
    // A domain that does not resolve to this machine prompts a question about writing the hosts
    // file.
    const shown_box question{QStringLiteral("域名 velquin-nowhere.test 尚未指向本机，是否写入 hosts 文件？"), ""};
    auto nowhere = [](editor_view& e) { e.set_first_domain("velquin-nowhere.test", "8080"); };
    const outcome declined = create(nowhere, {2});
    // The question comes after the success box, so the site is already saved whether the user
    // declines or agrees.
    EXPECT_EQ(declined.boxes, (std::vector<shown_box>{created, question}));
    EXPECT_EQ(declined.config.value("website/domain"), QStringLiteral("velquin-nowhere.test"));

    // Agreed, but the helper cannot run here: said, with the line to add by
    // hand, and the site stays saved.
    const outcome agreed = create(nowhere, {1});
    // Agreeing gives three boxes: the success box, the question, and the failure to write the
    // hosts file.
    ASSERT_EQ(agreed.boxes.size(), 3u);
    EXPECT_EQ(agreed.boxes[1], question);
    EXPECT_TRUE(agreed.boxes[2].content.startsWith(QStringLiteral("未能写入 hosts 文件：")))
        << agreed.boxes[2].content.toStdString();
    EXPECT_EQ(agreed.boxes[2].description,
              QStringLiteral("请以管理员身份在 /etc/hosts 中加入：\n127.0.0.1 velquin-nowhere.test"));
    EXPECT_EQ(agreed.config.value("website/domain"), QStringLiteral("velquin-nowhere.test"));

    // Names that reach this machine by themselves are not asked about.
    const outcome local = create([](editor_view& e) { e.add_domain("127.0.0.1", "8081"); });
    EXPECT_EQ(local.boxes, std::vector<shown_box>{created});
}

// The command line's create, given what the user typed here, writes the
// same config.ini byte for byte: both start from the core's defaults and go
// through its rules.
TEST_F(site_editor_save, the_command_line_writes_the_same_config_for_the_same_values)
{
    const auto provisional = registry().add(QString());
    ASSERT_TRUE(provisional);
    const std::int32_t id = provisional->id;
    const QString config_path = provisional->config_path();
    box_recorder recorder;
    with_editor(id, false, [&](editor_view& editor) {
        QTest::keyClicks(editor.name, "site_a");
        editor.dir->setText(web_root("site_a"));
        editor.set_first_domain("demo.localhost", "8080");
        editor.click("btn_ok");
    });
    QFile window_file(config_path);
    ASSERT_TRUE(window_file.open(QIODevice::ReadOnly));
    const QByteArray by_window = window_file.readAll();
    window_file.close();
    // The window's file must hold the typed name before it serves as the reference for comparison.
    ASSERT_TRUE(by_window.contains("site_a")) << by_window.toStdString();
    // Removing the site frees its id, so the command line's create is expected to get the same id
    // and path.
    registry().remove(id);

    // The same id again, as the table hands out the highest id plus one.
    const test_support::ctl_result created = test_support::run_ctl(
        {"create", "site_a", "--root", web_root("site_a"), "--domain", "demo.localhost:8080", "--json"});
    ASSERT_EQ(0, created.status) << created.err.toStdString();
    // The JSON output must carry the same id, or the file compared below would not be the command
    // line's.
    ASSERT_TRUE(created.out.contains(QString("\"id\":%1").arg(id))) << created.out.toStdString();
    QFile ctl_file(config_path);
    ASSERT_TRUE(ctl_file.open(QIODevice::ReadOnly));
    EXPECT_EQ(by_window.toStdString(), ctl_file.readAll().toStdString());
    // The registry is synced so that it also holds the site the command line created, and then
    // every site is removed.
    ASSERT_TRUE(registry().sync());
    for (const auto& entry : registry().sites())
        registry().remove(entry.first);
}
