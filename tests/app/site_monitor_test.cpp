/*
 * Checks the site manager's monitor against real engine processes in a temporary home. A site is
 * relaunched from a fresh copy of the installed engine only when its watch_dog is "1", it was not
 * stopped through the manager, and its runtime file still reads started true. A failed relaunch is
 * not tried again on the next pass. Tests either let the manager's thread run after load() or call
 * monitor_pass() themselves, and count starts through launches().
 */
#include "tarn/file.h"
#include "tarn/strings.h"
#include "tests/app/app_home.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

using site_monitor = app_test::app_home;

TEST_F(site_monitor, restarts_a_guarded_site_from_a_fresh_copy_after_its_engine_was_killed)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    const auto first = start_and_wait(*site);
    ASSERT_NE(0u, first) << last_start.reason;
    // load() comes after the first launch, so the kill below is what the manager's own passes must
    // notice.
    ASSERT_TRUE(manager.load());
    // Changing the installed engine after the first start lets the content check below show that
    // the relaunch copied the engine again instead of reusing the old copy.
    update_engine();

    kill_engine(first);
    // A count of 2 means the first start plus exactly one restart, and 2000 ms bounds how long
    // noticing the death and relaunching may take.
    EXPECT_TRUE(app_test::wait_until([&] { return launches(*site).size() == 2; }, std::chrono::milliseconds(2000)))
        << "not restarted within 2 s";
    ASSERT_TRUE(app_test::wait_until([&] { return site->is_running(); }));
    const auto second = launches(*site).back();
    EXPECT_NE(first, second.pid);
    EXPECT_EQ(site->exe_path(), second.exe);
    EXPECT_EQ(tarn::read_all(engine_path()).to_string(), tarn::read_all(site->exe_path()).to_string());
    // The new engine can be up before the monitor thread is back from the
    // launch and marks the record.
    EXPECT_TRUE(app_test::wait_until([&] { return site->keep_running.load(); }));
}

// One pass after the engine of a started site has ended; only the first case
// meets every condition of a restart.
TEST_F(site_monitor, restarts_only_guarded_sites_whose_engine_says_started)
{
    struct monitor_case {
        const char* what;
        QString watch_dog;
        std::function<void(entity::website&, std::uint32_t pid)> end_engine;
        bool restarted;
    };
    // Cases that end the engine this way and then change one more thing differ from the first case
    // in that one condition only.
    const auto kill = [this](entity::website&, std::uint32_t pid) { kill_engine(pid); };
    const monitor_case cases[] = {
        {"guarded, killed, started true", "1", kill, true},
        {"watch_dog 0", "0", kill, false},
        {"watch_dog missing", "", kill, false},
        {"stopped through the manager", "1", [](entity::website& site, std::uint32_t) { site.stop(); }, false},
        {"runtime file missing", "1",
         [&](entity::website& site, std::uint32_t pid) {
             kill(site, pid);
             QFile::remove(QString::fromStdString(site.runtime_path()));
         },
         false},
        {"runtime file says started false", "1",
         [&](entity::website& site, std::uint32_t pid) {
             kill(site, pid);
             tarn::write_all_atomic(site.runtime_path(), "{\"started\": false}");
         },
         false},
    };
    install_engine();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case its own site, so one case's launches and runtime file never
        // count toward the next.
        const auto site = make_site(QString::number(++n), c.watch_dog);
        const auto pid = start_and_wait(*site);
        ASSERT_NE(0u, pid);
        c.end_engine(*site, pid);
        // The pass runs on this thread, so its outcome can be checked as soon as it returns.
        manager.monitor_pass();
        // A launch has happened when start returns; the record may lag.
        EXPECT_EQ(c.restarted, site->is_running());
        if (c.restarted)
            EXPECT_TRUE(app_test::wait_until([&] { return launches(*site).size() == 2; }));
        else
            EXPECT_EQ(1u, launches(*site).size());
    }
}

TEST_F(site_monitor, a_failed_restart_is_tried_once)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid);
    kill_engine(pid);
    // Without its web root the relaunch fails with the reason checked below.
    ASSERT_TRUE(QDir(site->site_dir()).removeRecursively());

    manager.monitor_pass();
    EXPECT_FALSE(site->keep_running);
    // The row shows it as a failed start, with this reason.
    EXPECT_EQ("网站目录不存在", site->failure());
    // The failure cleared keep_running, so this pass launches nothing and the count stays at the
    // single original start.
    manager.monitor_pass();
    EXPECT_EQ(1u, launches(*site).size());
    EXPECT_FALSE(site->is_running());
}

TEST_F(site_monitor, wait_returns_only_after_the_pass_in_progress_and_its_pause)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid);
    kill_engine(pid);

    // Taken before load() so the span measured below covers the first pass and its pause, which
    // together last at least 1000 ms.
    const auto before_start = tarn::now_ms();
    ASSERT_TRUE(manager.load());
    // The restart shows that the first pass is under way.
    ASSERT_TRUE(app_test::wait_until([&] { return launches(*site).size() == 2; }));
    manager.request_stop();
    manager.wait();
    EXPECT_GE(tarn::now_ms() - before_start, 1000u);
    EXPECT_EQ(2, manager.state());
    EXPECT_TRUE(site->is_running());
}

} // namespace
