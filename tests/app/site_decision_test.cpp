// The user's decision whether a site runs, shared between processes on one
// data root: each process has its own record of the site, as the window and
// the command line do; here two records of one id play the two processes.

#include "tests/app/app_home.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;
using app_test::wait_until;

class site_decision : public app_test::app_home {
protected:
    // The other process's record of `site`.
    static std::shared_ptr<entity::website> other_record(const entity::website& site)
    {
        return std::make_shared<entity::website>(site.id, site.name);
    }
};

TEST_F(site_decision, a_start_and_a_stop_elsewhere_reach_the_watching_record)
{
    install_engine();
    const auto window = make_site("alpha");
    const auto command_line = other_record(*window);
    EXPECT_FALSE(window->wanted_running());

    ASSERT_TRUE(command_line->start()) << command_line->start().reason;
    EXPECT_TRUE(window->wanted_running());
    EXPECT_FALSE(window->keep_running);
    window->watch(entity::website::clock::now());
    EXPECT_TRUE(window->keep_running) << "a site started elsewhere is guarded here";

    ASSERT_TRUE(command_line->stop());
    EXPECT_FALSE(window->wanted_running());
    window->watch(entity::website::clock::now());
    EXPECT_FALSE(window->keep_running) << "a site stopped elsewhere is not revived here";
    EXPECT_FALSE(window->is_running());
}

TEST_F(site_decision, the_own_decision_is_not_taken_in_again)
{
    install_engine();
    const auto window = make_site("alpha");
    ASSERT_NE(0u, start_and_wait(*window));
    // A test's stand-in for a give-up: cleared here without a new decision.
    window->keep_running = false;
    window->take_in_decision();
    EXPECT_FALSE(window->keep_running);
}

// A crash of an engine started from the command line is repaired by the
// window's monitor, within the restart limit, as one started there.
TEST_F(site_decision, the_monitor_revives_a_guarded_site_started_elsewhere)
{
    install_engine();
    const auto site = make_site("alpha");
    const auto command_line = other_record(*site);
    ASSERT_TRUE(command_line->start());
    ASSERT_TRUE(wait_until([&] { return site->runtime_info().has("started"); }, 10s));
    const auto first = launches(*site);
    ASSERT_EQ(1u, first.size());
    manager.monitor_pass();
    kill_engine(first.front().pid);
    ASSERT_TRUE(wait_until(
        [&] {
            manager.monitor_pass();
            return launches(*site).size() == 2;
        },
        20s));
    EXPECT_TRUE(site->wanted_running());
}

TEST_F(site_decision, a_give_up_reason_is_seen_by_every_record)
{
    install_engine();
    const auto site = make_site("alpha", "");
    config_map config = site->load_config();
    config.insert("stand_in/exit_message", "端口已被占用");
    ASSERT_TRUE(site->save_config(config));
    const auto other = other_record(*site);
    ASSERT_TRUE(site->start());
    ASSERT_TRUE(wait_until(
        [&] {
            site->watch(entity::website::clock::now());
            return !site->keep_running;
        },
        10s));
    EXPECT_NE(std::string::npos, other->failure().find("端口已被占用")) << other->failure();
    EXPECT_FALSE(other->wanted_running());
    // A new start anywhere clears it.
    ASSERT_TRUE(other->start());
    EXPECT_EQ("", site->failure());
}

} // namespace
