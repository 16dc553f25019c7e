// velquin-ctl run as a user would, in a temporary HOME with the stand-in
// engine: each command's plain and JSON answers and exit statuses, the
// create the editor's rules refuse, the log and its --follow, and a
// window-side registry that takes in what the command line did.

#include "app/config_keys.h"
#include "app/site_address.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/sqlite.h"
#include "tests/app/app_home.h"
#include "tests/support/ctl_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using app_test::wait_until;
using test_support::ctl_result;
using test_support::run_ctl;

// Adds three helpers to app_home's temporary home: reading a command's JSON answer, making a web
// root under that home, and a site whose engine logs to SQLite with rows the test writes itself.
class ctl_command : public app_test::app_home {
protected:
    // Parses everything the command wrote to standard output as one JSON document. An array
    // answer, as from list --json, stays an array and anything else is read as an object. Output
    // that does not parse gives an empty object, so the field checks fail instead of crashing.
    static QJsonValue json_of(const ctl_result& result)
    {
        const QJsonDocument document = QJsonDocument::fromJson(result.out.toUtf8());
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    }

    // Makes <home>/web/<name> with any missing parents and returns the path. mkpath also succeeds
    // on an existing directory, so asking twice for one name is harmless.
    QString web_root(const QString& name) const
    {
        const QString root = QString::fromStdString(home()) + "/web/" + name;
        QDir().mkpath(root);
        return root;
    }

    // A site whose engine logs into an SQLite database the test writes.
    std::shared_ptr<entity::website> make_logging_site(const QString& name)
    {
        auto site = make_site(name);
        // The three keys turn the log on, point it at <config dir>/log and select the SQLite form.
        // They are saved before that directory exists.
        config_map config = site->load_config();
        config.insert(config_key::log_enable, config_key::on);
        config.insert(config_key::log_dir, QString::fromStdString(site->config_dir()) + "/log");
        config.insert(config_key::log_sqlite, config_key::on);
        site->save_config(config);
        // Saving the config does not make the directory named in log_dir, so it is made here.
        tarn::create_dirs(site->config_dir() + "/log");
        return site;
    }

    // The row's type is stored as the enum's integer value, and the time and content go in as
    // bound text parameters. A failed ASSERT here only leaves this helper; the calling test goes
    // on and fails on its output checks.
    static void add_log_row(entity::website& site, engine::log_type type, const std::string& at,
                            const std::string& content)
    {
        tarn::sqlite db;
        ASSERT_TRUE(db.open(site.log_db_path()));
        // The schema runs before every insert, so the first row also goes into a fresh database
        // file.
        ASSERT_TRUE(db.exec(engine::log_table_schema));
        ASSERT_TRUE(db.exec_bound("INSERT INTO log (type, create_at, content) VALUES (?, ?, ?)",
                                  {std::to_string(static_cast<int>(type)), at, content}));
    }
};

TEST_F(ctl_command, list_shows_each_site_plain_and_as_json)
{
    // The engine is installed before listing, although this test only starts alpha.
    install_engine();
    const auto alpha = make_site("alpha");
    const auto beta = make_site("beta", "");

    ctl_result listed = run_ctl({"list", "--json"});
    ASSERT_EQ(0, listed.status) << listed.err.toStdString();
    QJsonArray sites = json_of(listed).toArray();
    // The checks below read sites[0] as alpha and sites[1] as beta, so they rely on list giving
    // the sites in creation order.
    ASSERT_EQ(2, sites.size()) << listed.out.toStdString();
    QJsonObject first = sites[0].toObject();
    EXPECT_EQ(alpha->id, first["id"].toInt());
    EXPECT_EQ("alpha", first["name"].toString());
    EXPECT_EQ(alpha->site_dir(), first["root"].toString());
    const QJsonObject domain = first["domains"].toArray()[0].toObject();
    EXPECT_EQ("demo.test", domain["name"].toString());
    EXPECT_EQ(site_port().toInt(), domain["port"].toInt());
    EXPECT_FALSE(domain["https"].toBool());
    // Before any start, neither the running nor the guarded flag is set.
    EXPECT_FALSE(first["running"].toBool());
    EXPECT_FALSE(first["guarded"].toBool());

    ctl_result started = run_ctl({"start", "alpha"});
    ASSERT_EQ(0, started.status) << started.err.toStdString();
    EXPECT_EQ("已启动：alpha\n", started.out);
    sites = json_of(run_ctl({"list", "--json"})).toArray();
    EXPECT_TRUE(sites[0].toObject()["running"].toBool());
    // Starting from the command line also turns on the guard, matching the "守护中" column of the
    // plain listing below.
    EXPECT_TRUE(sites[0].toObject()["guarded"].toBool()) << "guarded: mgr/watch_dog and started";
    EXPECT_FALSE(sites[1].toObject()["running"].toBool());

    listed = run_ctl({"list"});
    ASSERT_EQ(0, listed.status);
    // SkipEmptyParts drops the empty part after the final newline, so three lines means the header
    // plus one line per site.
    const QStringList lines = listed.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(3, lines.size()) << listed.out.toStdString();
    EXPECT_EQ("ID\t名称\t域名\t网站目录\t状态\t守护\t失败原因", lines[0]);
    // The trailing tab leaves the last column, the failure reason, empty for a site that did not
    // fail.
    EXPECT_EQ(
        QString("%1\talpha\tdemo.test:%2\t%3\t运行中\t守护中\t").arg(alpha->id).arg(site_port(), alpha->site_dir()),
        lines[1]);
    // A stopped site shows "-" in the guard column rather than an empty field.
    EXPECT_EQ(QString("%1\tbeta\tdemo.test:%2\t%3\t已停止\t-\t").arg(beta->id).arg(site_port(), beta->site_dir()),
              lines[2]);
}

// The switch's operations: done, and each failure with the window's words,
// plain on standard error or as JSON, with the exit status.
TEST_F(ctl_command, start_stop_restart_answer_with_the_windows_words)
{
    // The site exists but no engine is installed yet, so every operation in the table below fails.
    const auto alpha = make_site("alpha");
    struct expected_case {
        QStringList arguments;
        int status;
        QString out;
        QString err;
    };
    const QString no_engine = "请点击 `设置中心` 安装Velquin";
    const expected_case before_install[] = {
        {{"start", "alpha"}, 1, "", "启动网站失败：" + no_engine + "\n"},
        {{"restart", "alpha", "--json"}, 1, "{\"ok\":false,\"reason\":\"" + no_engine + "\"}\n", ""},
        {{"start", "nobody"}, 1, "", "未找到网站：nobody\n"},
        {{"stop", "nobody", "--json"}, 1, "{\"ok\":false,\"reason\":\"未找到网站：nobody\"}\n", ""},
        {{"start"}, 2, "", "需要一个网站名称\n"},
        {{"start", "alpha", "--bogus"}, 2, "", "Unknown option 'bogus'.\n"},
        {{"frobnicate"}, 2, "", ""},
    };
    // Operation failures exit with 1 and usage errors with 2. With --json the failure reason goes
    // to standard output and nothing is checked on standard error. An empty err means standard
    // error is not compared, as for the unknown command, where only the status and the empty
    // standard output are checked.
    for (const expected_case& each : before_install) {
        const ctl_result result = run_ctl(each.arguments);
        EXPECT_EQ(each.status, result.status) << each.arguments.join(' ').toStdString();
        EXPECT_EQ(each.out, result.out) << each.arguments.join(' ').toStdString();
        if (!each.err.isEmpty()) {
            EXPECT_EQ(each.err, result.err) << each.arguments.join(' ').toStdString();
        }
    }

    install_engine();
    const ctl_result started = run_ctl({"start", "alpha", "--json"});
    EXPECT_EQ(0, started.status) << started.err.toStdString();
    EXPECT_EQ("{\"ok\":true}\n", started.out);
    // Running, and recorded by the stand-in.
    ASSERT_TRUE(wait_until([&] { return launches(*alpha).size() == 1 && alpha->runtime_info()["started"].as_bool(); }));
    const std::uint32_t first_pid = launches(*alpha).back().pid;
    ASSERT_EQ(0, run_ctl({"restart", "alpha"}).status);
    // Checked at once after restart returns, so restart must have ended the first engine before
    // answering. The second launch is waited for separately below.
    EXPECT_FALSE(tarn::is_alive(first_pid));
    EXPECT_TRUE(wait_until([&] { return launches(*alpha).size() == 2; }));
    const ctl_result stopped = run_ctl({"stop", "alpha"});
    EXPECT_EQ(0, stopped.status);
    EXPECT_EQ("已停止：alpha\n", stopped.out);
    // Stop clears both the running state and the wish to run, so no guard would start the site
    // again.
    EXPECT_FALSE(alpha->is_running());
    EXPECT_FALSE(alpha->wanted_running());
}

TEST_F(ctl_command, help_names_every_command_and_each_commands_options)
{
    const ctl_result all = run_ctl({"--help"});
    EXPECT_EQ(0, all.status);
    // Each command must appear as two spaces, its name and a space, the shape of a line in the
    // command listing.
    for (const char* word : {"list", "start", "stop", "restart", "create", "delete", "logs"})
        EXPECT_TRUE(all.out.contains(QString("  ") + word + " ")) << word;
    const ctl_result create = run_ctl({"create", "--help"});
    EXPECT_EQ(0, create.status);
    EXPECT_TRUE(create.out.contains("velquin-ctl [options] create NAME")) << create.out.toStdString();
    EXPECT_TRUE(create.out.contains("--domain <NAME:PORT[:https]>")) << create.out.toStdString();
    // No arguments at all is a usage error, status 2.
    EXPECT_EQ(2, run_ctl({}).status);
}

// The editor's rules, in its order and words, and nothing left behind by a
// refused create.
TEST_F(ctl_command, create_refuses_what_the_editor_refuses_and_leaves_no_row)
{
    // The one site that exists before the refusals. The checks at the end expect exactly this site
    // and its directory "1".
    make_site("taken");
    const QString root = web_root("new");
    struct refusal {
        QStringList arguments;
        QString reason;
    };
    // Each entry breaks only one rule and passes the rules checked before it. For example, the
    // missing-directory case has a valid name that is not taken.
    std::vector<refusal> refusals{
        {{"create", "", "--root", root}, "网站名称不可为空"},
        {{"create", "taken", "--root", root}, "已存在同名网站：请更换其它网站名称"},
        {{"create", "fresh", "--root", root + "/missing"}, "网站目录不存在：" + root + "/missing"},
        {{"create", "fresh", "--root", root, "--domain", "bad domain:8080"}, "非法域名：bad domain:8080"},
    };
    // Port 80 is refused where the user's engine cannot open it (not as
    // root, say).
    if (!privileged_port_message({80}).isEmpty())
        refusals.push_back({{"create", "fresh", "--root", root, "--domain", "fresh.localhost:80"},
                            "端口 80 需要管理员权限，请使用 1024 以上的端口"});
    // Each refusal is run twice, plain with the reason on standard error and with --json with the
    // reason in the answer's "reason" field. Both runs must exit with 1.
    for (const refusal& each : refusals) {
        ctl_result result = run_ctl(each.arguments);
        EXPECT_EQ(1, result.status) << each.arguments.join(' ').toStdString();
        EXPECT_EQ(each.reason + "\n", result.err);
        result = run_ctl(each.arguments + QStringList{"--json"});
        EXPECT_EQ(1, result.status);
        EXPECT_EQ(each.reason, json_of(result).toObject()["reason"].toString());
    }
    // A create with no --root, or with a domain that has no port, is a usage error (2), not a
    // refusal (1).
    EXPECT_EQ(2, run_ctl({"create", "fresh"}).status) << "--root is required";
    EXPECT_EQ(2, run_ctl({"create", "fresh", "--root", root, "--domain", "fresh.localhost"}).status);

    // sync reloads the registry from disk, so this count reflects what the command processes
    // wrote.
    ASSERT_TRUE(manager.sync());
    EXPECT_EQ(1u, manager.sites().size()) << "a refused create leaves no provisional row";
    // Only the taken site's directory remains under .velquin/site, so no refused create left a
    // directory behind.
    EXPECT_EQ(QStringList{"1"},
              QDir(QString::fromStdString(home()) + "/.velquin/site").entryList(QDir::Dirs | QDir::NoDotAndDotDot));
}

TEST_F(ctl_command, create_makes_a_site_with_the_editors_defaults_that_starts)
{
    install_engine();
    const QString root = web_root("blog");
    // With --json a successful create answers with ok, the name and the new site's id, and the id
    // is used below to find the site.
    const ctl_result created =
        run_ctl({"create", "blog", "--root", root, "--domain", "blog.localhost:" + site_port(), "--json"});
    ASSERT_EQ(0, created.status) << created.err.toStdString();
    const QJsonObject answer = json_of(created).toObject();
    EXPECT_TRUE(answer["ok"].toBool());
    EXPECT_EQ("blog", answer["name"].toString());
    ASSERT_TRUE(manager.sync());
    const auto site = manager.find(answer["id"].toInt());
    ASSERT_TRUE(site);
    const config_map config = site->load_config();
    EXPECT_EQ(root, config.value(config_key::site_dir));
    EXPECT_EQ("blog.localhost", config.value(config_key::domains));
    // The port is stored under the key "<domain>/port", one key per domain.
    EXPECT_EQ(site_port(), config.value("blog.localhost/port"));
    EXPECT_EQ("1", config.value(config_key::watch_dog));
    // The session directory defaults to <config dir>/session, and the create also makes it on
    // disk.
    EXPECT_EQ(QString::fromStdString(site->config_dir()) + "/session", config.value(config_key::session_dir));
    EXPECT_TRUE(QFileInfo(config.value(config_key::session_dir)).isDir());

    // Without --domain: <name>.localhost and a free port, as the editor fills in.
    const ctl_result plain = run_ctl({"create", "shop", "--root", web_root("shop")});
    ASSERT_EQ(0, plain.status) << plain.err.toStdString();
    EXPECT_EQ("创建网站成功：shop\n", plain.out);
    ASSERT_TRUE(manager.sync());
    std::shared_ptr<entity::website> shop;
    // The plain answer carries no id, so the new site is found by its name in the registry.
    for (const auto& entry : manager.sites()) {
        if (entry.second->name == "shop")
            shop = entry.second;
    }
    ASSERT_TRUE(shop);
    EXPECT_EQ("shop.localhost", shop->config_value(config_key::domains));
    EXPECT_NE("", shop->config_value("shop.localhost/port"));

    // The site made by the create starts by name, which shows the defaults written above are
    // enough to run it.
    EXPECT_EQ(0, run_ctl({"start", "blog"}).status);
    EXPECT_TRUE(wait_until([&] { return site->is_running(); }));
}

TEST_F(ctl_command, delete_ends_the_engine_and_keeps_the_web_root)
{
    install_engine();
    const auto alpha = make_site("alpha");
    // start_and_wait must return a nonzero value before the delete, so the delete has a running
    // engine to end.
    ASSERT_NE(0u, start_and_wait(*alpha));
    const ctl_result deleted = run_ctl({"delete", "alpha"});
    ASSERT_EQ(0, deleted.status) << deleted.err.toStdString();
    EXPECT_EQ("已删除：alpha\n", deleted.out);
    // Deleting ends the engine and removes the config directory, but the web root stays.
    EXPECT_FALSE(alpha->is_running());
    EXPECT_FALSE(tarn::dir_exists(alpha->config_dir()));
    EXPECT_TRUE(QFileInfo(alpha->site_dir()).isDir());
    ASSERT_TRUE(manager.sync());
    EXPECT_FALSE(manager.find(alpha->id));
    // A second delete of the same name finds no site and fails with status 1.
    EXPECT_EQ(1, run_ctl({"delete", "alpha"}).status);
}

TEST_F(ctl_command, logs_prints_the_entries_filtered_plain_and_as_json)
{
    const auto site = make_logging_site("alpha");
    add_log_row(*site, engine::log_type::info, "2026-12-01 10:00:00", "first");
    add_log_row(*site, engine::log_type::error, "2026-12-02 10:00:00", "broken");
    add_log_row(*site, engine::log_type::info, "2026-12-03 10:00:00", "third");

    // Plain lines are time, type name and content, separated by tabs, in the order the rows were
    // written.
    ctl_result all = run_ctl({"logs", "alpha"});
    ASSERT_EQ(0, all.status) << all.err.toStdString();
    EXPECT_EQ("2026-12-01 10:00:00\tinfo\tfirst\n2026-12-02 10:00:00\terror\tbroken\n"
              "2026-12-03 10:00:00\tinfo\tthird\n",
              all.out);
    EXPECT_EQ("2026-12-02 10:00:00\terror\tbroken\n", run_ctl({"logs", "alpha", "--type", "error"}).out);
    // The filters combine. The date-only --since excludes the first row and --type info excludes
    // the error row, which leaves only the third.
    EXPECT_EQ("2026-12-03 10:00:00\tinfo\tthird\n",
              run_ctl({"logs", "alpha", "--type", "info", "--since", "2026-12-02"}).out);
    // A full time as --since keeps the row written at exactly that time, so ids 2 and 3 are
    // printed. Each JSON line has its keys in alphabetical order.
    const ctl_result json = run_ctl({"logs", "alpha", "--since", "2026-12-02 10:00:00", "--json"});
    EXPECT_EQ("{\"content\":\"broken\",\"id\":2,\"time\":\"2026-12-02 10:00:00\",\"type\":\"error\"}\n"
              "{\"content\":\"third\",\"id\":3,\"time\":\"2026-12-03 10:00:00\",\"type\":\"info\"}\n",
              json.out);

    EXPECT_EQ(2, run_ctl({"logs", "alpha", "--type", "loud"}).status);
    // A --since that is neither a date nor a time is refused as a usage error, here one that
    // contains SQL.
    EXPECT_EQ(2, run_ctl({"logs", "alpha", "--since", "yesterday'; DROP TABLE log; --"}).status);
    make_site("quiet");
    // A site without logging turned on fails with status 1 rather than printing nothing.
    const ctl_result quiet = run_ctl({"logs", "quiet"});
    EXPECT_EQ(1, quiet.status);
    EXPECT_EQ("未开启或网站无日志：quiet\n", quiet.err);
}

TEST_F(ctl_command, logs_follow_prints_an_entry_written_after_it_started_and_ends_on_sigterm)
{
    const auto site = make_logging_site("alpha");
    add_log_row(*site, engine::log_type::info, "2026-12-01 10:00:00", "before");
    QProcess follower;
    // start_ctl returns while the follower keeps running, so the test can write rows while it
    // watches.
    test_support::start_ctl(follower, {"logs", "alpha", "--follow"});
    QString seen;
    // seen keeps growing across calls, so a second call also sees text read during the first. Each
    // poll waits up to 100 ms for output, and the whole wait is bounded by 10 s.
    const auto read_until = [&](const QString& text) {
        return wait_until(
            [&] {
                follower.waitForReadyRead(100);
                seen += QString::fromUtf8(follower.readAllStandardOutput());
                return seen.contains(text);
            },
            10s);
    };
    ASSERT_TRUE(read_until("before")) << seen.toStdString();
    add_log_row(*site, engine::log_type::error, "2026-12-01 10:00:05", "after");
    ASSERT_TRUE(read_until("after")) << seen.toStdString();
    // The exact match also proves that the follower printed "before" only once after the new row
    // came in.
    EXPECT_EQ("2026-12-01 10:00:00\tinfo\tbefore\n2026-12-01 10:00:05\terror\tafter\n", seen);
    // terminate sends SIGTERM. A normal exit with code 0 shows the follower handles it and ends
    // cleanly.
    follower.terminate();
    ASSERT_TRUE(follower.waitForFinished(5000));
    EXPECT_EQ(QProcess::NormalExit, follower.exitStatus());
    EXPECT_EQ(0, follower.exitCode());
}

// The window's registry, here in the test process, takes in a site the
// command line created, guards it once the command line started it, and
// lets it go when the command line deleted it.
TEST_F(ctl_command, the_windows_registry_takes_in_what_the_command_line_did)
{
    install_engine();
    ASSERT_TRUE(manager.sync());
    // The registry's generation is recorded so the check below can see it change when the site
    // created by the command line is taken in.
    const unsigned before = manager.generation();
    ASSERT_EQ(
        0, run_ctl({"create", "blog", "--root", web_root("blog"), "--domain", "blog.localhost:" + site_port()}).status);
    // One monitor pass takes in the site written by another process, with no sync call.
    manager.monitor_pass();
    EXPECT_NE(before, manager.generation());
    ASSERT_EQ(1u, manager.sites().size());
    const auto site = manager.sites().begin()->second;
    EXPECT_EQ("blog", site->name);
    // A site that was only created is not yet guarded.
    EXPECT_FALSE(site->keep_running);

    ASSERT_EQ(0, run_ctl({"start", "blog"}).status);
    // The start came from the command line, and only this pass makes the window's registry guard
    // the site.
    manager.monitor_pass();
    EXPECT_TRUE(site->keep_running) << "guarded by the window as if started there";
    ASSERT_TRUE(wait_until([&] { return site->runtime_info()["started"].as_bool(); }));
    const std::uint32_t pid = launches(*site).back().pid;
    kill_engine(pid);
    // monitor_pass runs on every poll, because here the restart comes from the registry's own
    // pass. A second launch and a running site prove the restart.
    ASSERT_TRUE(wait_until(
        [&] {
            manager.monitor_pass();
            return launches(*site).size() == 2 && site->is_running();
        },
        20s))
        << "the window's monitor restarts the crashed engine";

    ASSERT_EQ(0, run_ctl({"delete", "blog"}).status);
    // After the command line deletes the site, one pass drops it from the registry.
    manager.monitor_pass();
    EXPECT_TRUE(manager.sites().empty());
    EXPECT_FALSE(site->is_running());
}

} // namespace
