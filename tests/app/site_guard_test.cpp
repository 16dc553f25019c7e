// The guard over a site's engine: the restart limit and the give-up with its
// reason, an engine gone right after a start, and the reason's sources.

#include "app/engine_log.h"
#include "app/restart_limit.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tests/app/app_home.h"
#include "tests/support/port_listener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <netinet/in.h>

#include <chrono>
#include <string>

namespace {

using namespace std::chrono_literals;

// Drives the guard that the manager's monitor_pass keeps over each site's engine, with
// restart_limit as a sliding-window counter of restarts. Failing sites get a config entry that
// makes the engine print a message and exit, and their runtime file first claims an earlier
// successful start. Tests then run monitor passes until keep_running drops, and count launches and
// lines in the engine log. A guarded site is restarted until the limit refuses and is then given
// up with a failure reason. An unguarded one is not restarted, and an exit just after its start
// counts as a failed start. exit_reason chooses between the engine log's last line and the newest
// error entry of the log database.
class site_guard : public app_test::app_home {
protected:
    // A site whose engine prints `message` to its standard error and exits
    // at once, after an earlier good run left its runtime file saying
    // "started".
    std::shared_ptr<entity::website> make_failing_site(const QString& name, const QString& watch_dog,
                                                       const QString& message)
    {
        auto site = make_site(name, watch_dog);
        config_map config = site->load_config();
        config.insert("stand_in/exit_message", message);
        site->save_config(config);
        tarn::write_all_atomic(site->runtime_path(), "{\"started\": true}");
        return site;
    }

    // Runs monitor passes until the site is no longer to be kept running.
    bool passes_until_given_up(entity::website& site)
    {
        // Each poll runs one monitor pass first, so the manager advances only as often as it is
        // polled; the result is false if keep_running is still set after 30 s.
        return app_test::wait_until(
            [&] {
                manager.monitor_pass();
                return !site.keep_running;
            },
            std::chrono::milliseconds(30000));
    }

    std::size_t lines_with(entity::website& site, const std::string& text) const
    {
        const std::string log = tarn::read_all(engine_log_path(site.config_dir())).to_string();
        std::size_t count = 0;
        // Searching again from one past each hit counts every occurrence, overlapping ones
        // included.
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
};

TEST(restart_limit, allows_five_restarts_within_any_sixty_seconds)
{
    // A fixed base time keeps the steps independent of the real clock.
    const auto t0 = restart_limit::clock::time_point{} + 1h;
    struct step {
        std::chrono::milliseconds at;
        bool allowed;
    };
    // At most five allowed takes may fall within the last 60 s. At 60 s the take from 0 s has aged
    // out, so the take passes. At 61.5 s the window holds the takes at 2, 3, 4, 60 and 61 s, so it
    // is refused. Refused takes do not count, since the refusals at 5 s and 59 s would otherwise
    // block the take at 60 s.
    const step steps[] = {
        {0s, true},    {1s, true},       {2s, true},   {3s, true},
        {4s, true},    {5s, false},      {59s, false}, // five lie within the last 60 s
        {60s, true},                                   // the first has left the window
        {61s, true},   {61500ms, false},               // 2 s, 3 s, 4 s, 60 s and 61 s
        {10min, true},
    };
    restart_limit limit;
    for (const auto& s : steps)
        EXPECT_EQ(s.allowed, limit.take(t0 + s.at)) << "at " << s.at.count() << " ms";

    // reset forgets all earlier takes, so default_burst takes at one instant all pass and the next
    // is refused.
    limit.reset();
    for (int i = 0; i < restart_limit::default_burst; ++i)
        EXPECT_TRUE(limit.take(t0 + 10min)) << i;
    EXPECT_FALSE(limit.take(t0 + 10min));

    // Two takes per 100 ms: at 99 ms both earlier takes are inside the window, and at exactly 100
    // ms the take at t0 has left it, as with the 60 s window above.
    restart_limit short_limit(2, 100ms);
    EXPECT_TRUE(short_limit.take(t0));
    EXPECT_TRUE(short_limit.take(t0 + 10ms));
    EXPECT_FALSE(short_limit.take(t0 + 99ms));
    EXPECT_TRUE(short_limit.take(t0 + 100ms));
}

TEST_F(site_guard, an_engine_that_exits_at_once_is_restarted_five_times_then_given_up_with_its_reason)
{
    install_engine();
    // Guard on ("1"), with an engine that prints this line and exits.
    const auto site = make_failing_site("alpha", "1", "bind 0.0.0.0:8080 failed");
    const auto started = site->start();
    ASSERT_TRUE(started) << started.reason;

    ASSERT_TRUE(passes_until_given_up(*site));
    // Six launches: the user's start plus the five restarts the limit allows before it refuses the
    // sixth.
    EXPECT_EQ(6u, launches(*site).size()) << "the user's start and five restarts";
    EXPECT_EQ("bind 0.0.0.0:8080 failed", site->failure());
    // One start line per launch, one restart line per restart, one give-up line, and the engine's
    // own message once per launch.
    EXPECT_EQ(6u, lines_with(*site, "[velquin] started pid "));
    EXPECT_EQ(5u, lines_with(*site, "[velquin] restarted after exit"));
    EXPECT_EQ(1u, lines_with(*site, "[velquin] gave up after 5 restarts in 60 s"));
    EXPECT_EQ(6u, lines_with(*site, "bind 0.0.0.0:8080 failed\n"));

    // Once the site is given up, further passes launch nothing.
    for (int pass = 0; pass < 10; ++pass)
        manager.monitor_pass();
    EXPECT_EQ(6u, launches(*site).size()) << "nothing more once given up";

    // The user's start forgets the failure and the count.
    ASSERT_TRUE(site->start());
    // A user start clears the failure and resets the restart count, so a second full round of six
    // launches follows.
    EXPECT_EQ("", site->failure());
    ASSERT_TRUE(passes_until_given_up(*site));
    EXPECT_EQ(12u, launches(*site).size());
    EXPECT_EQ("bind 0.0.0.0:8080 failed", site->failure());
}

TEST_F(site_guard, a_guarded_engine_that_dies_is_restarted_with_a_line_in_its_log)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    // start_and_wait gives the engine's pid, and 0 when the start failed.
    const auto first = start_and_wait(*site);
    ASSERT_NE(0u, first);
    kill_engine(first);

    // One pass notices the dead engine and restarts it; the wait then covers the new engine coming
    // up.
    manager.monitor_pass();
    ASSERT_TRUE(app_test::wait_until([&] { return launches(*site).size() == 2 && site->is_running(); }));
    EXPECT_TRUE(site->keep_running);
    EXPECT_EQ("", site->failure());
    EXPECT_EQ(1u, lines_with(*site, "[velquin] restarted after exit"));
    // The start line names the new pid, taken from the last recorded launch.
    EXPECT_EQ(1u, lines_with(*site, "[velquin] started pid " + std::to_string(launches(*site).back().pid)));
}

// Without the guard nothing is restarted; an engine gone within the first
// seconds of its start is a failed start, shown with its reason.
TEST_F(site_guard, an_unguarded_engine_gone_right_after_its_start_is_a_failed_start)
{
    install_engine();
    // Guard off ("0"); the healthy site shows that the early-exit rule leaves a running engine
    // alone.
    const auto failing = make_failing_site("failing", "0", "config.ini: bad value");
    const auto healthy = make_site("healthy", "0");
    ASSERT_TRUE(failing->start());
    ASSERT_NE(0u, start_and_wait(*healthy));

    // Even unguarded, a pass drops keep_running for the failed site without any restart, leaving a
    // single launch.
    ASSERT_TRUE(passes_until_given_up(*failing));
    EXPECT_EQ(1u, launches(*failing).size());
    EXPECT_EQ("config.ini: bad value", failing->failure());
    EXPECT_EQ(1u, lines_with(*failing, "[velquin] exited within 5 s of its start"));

    EXPECT_TRUE(healthy->keep_running);
    EXPECT_TRUE(healthy->is_running());
    EXPECT_EQ("", healthy->failure());
}

TEST_F(site_guard, the_guard_counts_a_busy_port_as_a_failed_restart_and_names_it_when_it_gives_up)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    std::uint16_t port = 0;
    {
        // A listener on port 0 gets a free port from the system; it closes at the end of the
        // block, leaving that number free for the site.
        const test_support::port_listener free_port(AF_INET, 0);
        port = free_port.port();
    }
    config_map config = site->load_config();
    config.insert("demo.test/port", QString::number(port));
    site->save_config(config);
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid) << last_start.reason;
    // The port is taken only after the engine is up, so the first start succeeds and only the
    // restarts find it busy.
    const test_support::port_listener listener(AF_INET, port);
    ASSERT_TRUE(listener.listening());
    kill_engine(pid);

    ASSERT_TRUE(passes_until_given_up(*site));
    // Still one launch: a restart refused for a busy port launches nothing, yet counts toward the
    // limit, so five refusals lead to the give-up.
    EXPECT_EQ(1u, launches(*site).size());
    const std::string busy = "端口 " + std::to_string(port) + " 已被 ";
    // rfind at position 0 checks that the failure starts with the busy-port text, which the
    // holder's name follows.
    EXPECT_EQ(0u, site->failure().rfind(busy, 0)) << site->failure();
    EXPECT_EQ(5u, lines_with(*site, "[velquin] restart failed: " + busy));
    EXPECT_EQ(1u, lines_with(*site, "[velquin] gave up after 5 restarts in 60 s"));
}

// The reason is the newer of the engine's last line and the newest ERROR
// entry of its log database; the manager's own lines are no reason.
TEST_F(site_guard, the_reason_is_the_newest_of_the_engines_last_line_and_its_last_error_entry)
{
    const auto site = make_site("alpha", "1");
    const QString log_dir = QString::fromStdString(path("logs"));
    QDir().mkpath(log_dir);
    config_map config = site->load_config();
    config.insert("log/enable", "1");
    config.insert("log/dir", log_dir);
    site->save_config(config);
    tarn::create_dirs(site->config_dir());
    // The database path is read after the config has been saved with logging on.
    const std::string log_db = site->log_db_path();

    const auto now = QDateTime::currentDateTime();
    // Times in the database's text form, offset from now by the given number of seconds.
    const auto at = [&](int seconds) { return now.addSecs(seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString(); };
    struct reason_case {
        const char* what;
        std::string engine_log;                           // written now
        std::vector<std::pair<int, std::string>> entries; // type, content; written at create_at below
        std::string create_at;
        std::string reason;
    };
    // A line carrying the manager's tag and dated now; it must never be taken as the reason.
    const std::string manager_line = at(0) + " [velquin] restarted after exit\n";
    // The first row skips the trailing blank line. An error entry 60 s ahead beats the engine line
    // written now, while one an hour old loses to it. Type 2 entries are not errors, so with only
    // a manager line the fixed fallback message is the reason.
    const reason_case cases[] = {
        {"engine line only", "warming up\nlisten failed\n\n", {}, "", "listen failed"},
        {"manager lines skipped", "listen failed\n" + manager_line, {}, "", "listen failed"},
        {"error entry newer",
         "listen failed\n",
         {{3, "lua error in init.lua"}, {2, "info after"}},
         at(60),
         "lua error in init.lua"},
        {"error entry older", "listen failed\n", {{3, "old lua error"}}, at(-3600), "listen failed"},
        {"error entry only", "", {{3, "lua error in init.lua"}}, at(-3600), "lua error in init.lua"},
        {"nothing at all", manager_line, {{2, "info only"}}, at(0), "进程已退出，未留下任何输出"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(tarn::write_all_atomic(engine_log_path(site->config_dir()), c.engine_log));
        // The database is removed for each row so that entries never carry over; rows with no
        // entries leave it absent.
        QFile::remove(QString::fromStdString(log_db));
        if (!c.entries.empty()) {
            tarn::sqlite db;
            ASSERT_TRUE(db.open(log_db));
            ASSERT_TRUE(db.exec(engine::log_table_schema));
            for (const auto& [type, content] : c.entries)
                ASSERT_TRUE(db.exec_bound("INSERT INTO log (type, content, create_at) VALUES (?, ?, ?)",
                                          {std::to_string(type), content, c.create_at}));
        }
        EXPECT_EQ(c.reason, site->exit_reason());
    }
}

} // namespace
