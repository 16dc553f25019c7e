// One owner per site: a user's start or stop meeting a monitor pass that
// scanned before it, the graceful stop and its SIGKILL fallback, and the
// registry's removal. The meetings are forced by pausing a pass between its
// process scan and its looks; each test also lets the two run freely, so
// that a repeat (--gtest_repeat) tries other orders.

#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"
#include "tests/app/app_home.h"

#include <QFile>

#include <chrono>
#include <future>
#include <thread>

namespace {

class site_claim : public app_test::app_home {
protected:
    // No process runs the site's engine copy.
    bool engine_gone(entity::website& site) { return tarn::find_processes(site.exe_path()).empty(); }
    std::string engine_log(entity::website& site)
    {
        return tarn::read_all(site.config_dir() + "/engine.log").to_string();
    }
};

TEST_F(site_claim, a_start_meeting_a_pass_that_scanned_before_it_is_neither_killed_nor_failed)
{
    install_engine();
    int n = 0;
    for (const QString watch_dog : {"1", ""}) {
        SCOPED_TRACE("watch_dog '" + watch_dog.toStdString() + "'");
        const auto site = make_site(QString::number(++n), watch_dog);

        // The start ends while the pass waits after its scan.
        std::uint32_t pid = 0;
        manager.monitor_pass([&] { pid = start_and_wait(*site); });
        ASSERT_NE(0u, pid) << last_start.reason;
        manager.monitor_pass();
        EXPECT_TRUE(tarn::is_alive(pid));
        EXPECT_EQ(1u, launches(*site).size());
        EXPECT_EQ("", site->failure());
        EXPECT_TRUE(site->keep_running);

        // The start runs while the pass looks.
        ASSERT_TRUE(site->stop());
        std::future<entity::site_outcome> started;
        manager.monitor_pass([&] { started = std::async(std::launch::async, [&] { return site->start(); }); });
        ASSERT_TRUE(started.get());
        ASSERT_TRUE(app_test::wait_until([&] { return launches(*site).size() == 2; }));
        manager.monitor_pass();
        EXPECT_TRUE(tarn::is_alive(launches(*site).back().pid));
        EXPECT_EQ(2u, launches(*site).size());
        EXPECT_EQ("", site->failure());
        EXPECT_TRUE(site->keep_running);
    }
}

TEST_F(site_claim, a_stop_meeting_a_restart_leaves_the_site_stopped)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    for (const bool waits_for_the_stop : {true, false}) {
        SCOPED_TRACE(waits_for_the_stop ? "stopped while the pass waits" : "stopped while the pass restarts");
        const auto pid = start_and_wait(*site);
        ASSERT_NE(0u, pid) << last_start.reason;
        // Gone without a word: the runtime file still says started.
        kill_engine(pid);
        const auto before = launches(*site).size();

        std::future<entity::site_outcome> stopped;
        manager.monitor_pass([&] {
            stopped = std::async(std::launch::async, [&] { return site->stop(); });
            if (waits_for_the_stop)
                stopped.wait();
        });
        ASSERT_TRUE(stopped.get());
        manager.monitor_pass();
        EXPECT_FALSE(site->keep_running);
        EXPECT_TRUE(engine_gone(*site));
        EXPECT_FALSE(site->is_running());
        if (waits_for_the_stop) {
            EXPECT_EQ(before, launches(*site).size());
        } else {
            EXPECT_LE(launches(*site).size(), before + 1);
        }
    }
}

TEST_F(site_claim, a_stop_lets_the_engine_end_itself_and_an_engine_that_ignores_it_is_killed_after_the_grace)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    for (const bool ignores : {false, true}) {
        SCOPED_TRACE(ignores ? "ignores SIGTERM" : "ends on SIGTERM");
        config_map config = site->load_config();
        config.insert("stand_in/ignore_sigterm", ignores ? "1" : "0");
        ASSERT_TRUE(site->save_config(config));
        const auto pid = start_and_wait(*site);
        ASSERT_NE(0u, pid) << last_start.reason;

        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(site->stop());
        const auto took = std::chrono::steady_clock::now() - began;
        EXPECT_FALSE(tarn::is_alive(pid));
        EXPECT_TRUE(engine_gone(*site));
        const bool killed = engine_log(*site).find("[velquin] killed after 5 s") != std::string::npos;
        EXPECT_EQ(ignores, killed);
        // Only an engine that ended itself says so.
        EXPECT_EQ(!ignores, site->runtime_info()["started"].is_bool() && !site->runtime_info()["started"].as_bool());
        if (ignores) {
            EXPECT_GE(took, entity::website::stop_grace);
        }
    }
}

TEST_F(site_claim, an_adoption_from_a_scan_before_a_stop_does_not_mark_the_site_again)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    ASSERT_NE(0u, start_and_wait(*site));
    entity::website::clock::time_point as_of;
    ASSERT_TRUE(site->is_running(&as_of));
    ASSERT_TRUE(site->stop());
    site->adopt(as_of);
    EXPECT_FALSE(site->keep_running);
    // A newer look adopts an engine started by hand.
    ASSERT_TRUE(tarn::launch(site->exe_path(), home(), {"start2", site->config_dir() + "/config.ini"}, false, false));
    ASSERT_TRUE(app_test::wait_until([&] { return site->is_running(&as_of); }));
    site->adopt(as_of);
    EXPECT_TRUE(site->keep_running);
}

TEST_F(site_claim, a_removed_site_cannot_be_started_again)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid);
    ASSERT_TRUE(manager.remove(site->id));
    EXPECT_FALSE(tarn::is_alive(pid));
    EXPECT_FALSE(manager.find(site->id));
    const auto refused = site->start();
    EXPECT_FALSE(refused);
    EXPECT_EQ("网站已删除", refused.reason);
    EXPECT_TRUE(engine_gone(*site));
}

} // namespace
