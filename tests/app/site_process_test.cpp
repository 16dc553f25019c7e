#include "app/process_index.h"
#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"
#include "tests/app/app_home.h"

#include <QFile>

#include <chrono>
#include <cstdlib>

namespace {

class site_process : public app_test::app_home {
protected:
    std::string content(const std::string& file) const { return tarn::read_all(file).to_string(); }

    // Starts `program` by hand, the way a user would, for `site`.
    void launch_by_hand(const std::string& program, entity::website& site)
    {
        const std::size_t before = launches(site).size();
        ASSERT_TRUE(tarn::launch(program, home(), {"start2", site.config_dir() + "/config.ini"}, false, false));
        ASSERT_TRUE(app_test::wait_until([&] { return launches(site).size() > before; }));
    }
};

TEST_F(site_process, start_launches_the_engine_copy_with_start2_and_the_config_path_in_the_web_root)
{
    // A data root with a space: the config path still travels as one argument.
    const std::string spaced_home = path("home with space");
    ASSERT_TRUE(tarn::create_dirs(spaced_home));
    setenv("HOME", spaced_home.c_str(), 1);
    prepare_data_root();
    install_engine();
    const auto site = make_site("alpha");

    ASSERT_NE(0u, start_and_wait(*site)) << last_start.reason;
    EXPECT_TRUE(site->keep_running);
    const auto started = launches(*site);
    ASSERT_EQ(1u, started.size());
    EXPECT_EQ(spaced_home + "/.velquin/core/velquin_1.exe", started[0].exe);
    EXPECT_EQ(site->exe_path(), started[0].exe);
    const std::vector<std::string> args{"start2", spaced_home + "/.velquin/site/1/config.ini"};
    EXPECT_EQ(args, started[0].args);
    EXPECT_EQ(site->site_dir().toStdString(), started[0].work_dir);
    EXPECT_EQ(content(engine_path()), content(site->exe_path()));
    EXPECT_TRUE(site->is_running());
    EXPECT_EQ(started[0].pid, site->cached_pid);
}

TEST_F(site_process, start_without_engine_fails_after_stopping_the_running_copy)
{
    install_engine();
    const auto site = make_site("alpha");
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid);
    ASSERT_TRUE(QFile::remove(QString::fromStdString(engine_path())));

    const auto refused = site->start();
    EXPECT_FALSE(refused);
    EXPECT_EQ("请点击 `设置中心` 安装Velquin", refused.reason);
    EXPECT_FALSE(tarn::is_alive(pid));
    EXPECT_TRUE(tarn::find_processes(site->exe_path()).empty());
    EXPECT_FALSE(site->is_running());
    EXPECT_FALSE(site->keep_running);
}

TEST_F(site_process, start_fails_when_the_web_root_is_empty_or_missing)
{
    install_engine();
    const auto site = make_site("alpha");
    for (const QString& dir : {QString(), QString::fromStdString(path("nowhere"))}) {
        SCOPED_TRACE(dir.toStdString());
        config_map config = site->load_config();
        config["website/dir"] = dir;
        ASSERT_TRUE(site->save_config(config));
        const auto refused = site->start();
        EXPECT_FALSE(refused);
        EXPECT_EQ("网站目录不存在", refused.reason);
        EXPECT_FALSE(site->keep_running);
    }
    EXPECT_TRUE(launches(*site).empty());
    EXPECT_FALSE(site->is_running());
}

TEST_F(site_process, start_of_a_running_site_replaces_its_process_from_a_fresh_copy)
{
    install_engine();
    const auto site = make_site("alpha");
    const auto first = start_and_wait(*site);
    ASSERT_NE(0u, first);
    update_engine();

    const auto second = start_and_wait(*site);
    ASSERT_NE(0u, second) << last_start.reason;
    EXPECT_NE(first, second);
    EXPECT_FALSE(tarn::is_alive(first));
    EXPECT_EQ(2u, launches(*site).size());
    EXPECT_EQ(content(engine_path()), content(site->exe_path()));
    EXPECT_TRUE(site->is_running());
    EXPECT_EQ(second, site->cached_pid);
}

TEST_F(site_process, stopping_one_site_leaves_the_other_running)
{
    install_engine();
    const auto alpha = make_site("alpha");
    const auto beta = make_site("beta");
    ASSERT_NE(0u, start_and_wait(*alpha));
    const auto beta_pid = start_and_wait(*beta);
    ASSERT_NE(0u, beta_pid);

    alpha->stop();
    EXPECT_FALSE(alpha->is_running());
    EXPECT_FALSE(alpha->keep_running);
    EXPECT_TRUE(tarn::is_alive(beta_pid));
    EXPECT_TRUE(beta->is_running());
    EXPECT_EQ(beta_pid, beta->cached_pid);
    EXPECT_TRUE(beta->keep_running);
}

TEST_F(site_process, a_process_of_the_engine_itself_belongs_to_no_site)
{
    install_engine();
    const auto site = make_site("alpha");
    launch_by_hand(engine_path(), *site);
    EXPECT_FALSE(site->is_running());
    EXPECT_EQ(0, site->cached_pid);
}

TEST_F(site_process, a_process_started_outside_from_the_engine_copy_is_reported_running)
{
    install_engine();
    const auto site = make_site("alpha");
    ASSERT_TRUE(tarn::copy_file(engine_path(), site->exe_path()));
    launch_by_hand(site->exe_path(), *site);
    const auto pid = launches(*site).back().pid;
    EXPECT_TRUE(site->is_running());
    EXPECT_EQ(pid, site->cached_pid);

    kill_engine(pid);
    EXPECT_FALSE(site->is_running());
    EXPECT_EQ(0, site->cached_pid);
}

TEST_F(site_process, running_count_counts_running_sites_and_marks_them_to_keep_running)
{
    install_engine();
    const auto alpha = make_site("alpha");
    const auto beta = make_site("beta");
    ASSERT_NE(0u, start_and_wait(*alpha));
    alpha->keep_running = false;
    EXPECT_EQ(1, manager.running_count());
    EXPECT_TRUE(alpha->keep_running);
    EXPECT_FALSE(beta->keep_running);
}

// The rows' status refresh and the monitor ask within a pass that shares one
// look at the process table: an engine that ends during the pass is seen gone
// at once, and a pass never answers from a look older than itself.
TEST_F(site_process, a_scan_pass_sees_a_death_at_once_and_a_start_before_it)
{
    install_engine();
    const auto alpha = make_site("alpha");
    const auto beta = make_site("beta");
    const auto alpha_pid = start_and_wait(*alpha);
    ASSERT_NE(0u, alpha_pid) << last_start.reason;
    {
        const process_scan_pass pass;
        alpha->cached_pid = 0;
        EXPECT_TRUE(alpha->is_running());
        EXPECT_FALSE(beta->is_running());
        kill_engine(alpha_pid);
        EXPECT_FALSE(alpha->is_running());
    }
    EXPECT_FALSE(beta->is_running());
    const auto beta_pid = start_and_wait(*beta);
    ASSERT_NE(0u, beta_pid) << last_start.reason;
    beta->cached_pid = 0;
    const process_scan_pass pass;
    EXPECT_TRUE(beta->is_running());
    EXPECT_EQ(beta_pid, beta->cached_pid);
}

// The site list recounts only when its engines' processes changed: the
// generation stays while other programs come and go, and moves when an
// engine asked about starts or ends.
TEST_F(site_process, the_process_table_generation_moves_only_for_programs_asked_about)
{
    install_engine();
    const auto site = make_site("alpha");
    const auto generation = [] {
        const process_scan_pass pass;
        return process_table_generation();
    };
    EXPECT_FALSE(site->is_running());
    const auto quiet = generation();
    ASSERT_TRUE(tarn::launch("/bin/sleep", home(), {"0.2"}, true, false));
    tarn::sleep_ms(150);
    EXPECT_EQ(quiet, generation()) << "another program came and went";

    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid) << last_start.reason;
    const auto started = generation();
    EXPECT_NE(quiet, started);
    kill_engine(pid);
    EXPECT_NE(started, generation());
}

// A scan reads again only the executables of processes it has not seen in
// the scans before; one that replaces its program after being seen (a shell
// that execs the engine copy) is found within the 5 seconds after which
// every executable is read again, and a new process at once.
TEST_F(site_process, a_program_replaced_after_its_process_was_seen_is_found_within_5_s)
{
    install_engine();
    const auto site = make_site("alpha");
    const auto other = make_site("beta");
    ASSERT_TRUE(tarn::copy_file(engine_path(), site->exe_path()));
    const std::string command =
        "sleep 2; exec '" + site->exe_path() + "' start2 '" + site->config_dir() + "/config.ini'";
    ASSERT_TRUE(tarn::launch("/bin/sh", home(), {"-c", command}, false, false));
    // Scans that see the shell, long enough for its path to be taken as read.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(site->is_running());
        tarn::sleep_ms(150);
    }
    ASSERT_TRUE(app_test::wait_until([&] { return !launches(*site).empty(); }));
    const auto replaced = std::chrono::steady_clock::now();
    EXPECT_TRUE(app_test::wait_until([&] { return site->is_running(); }, std::chrono::seconds(6)));
    EXPECT_LT(std::chrono::steady_clock::now() - replaced, std::chrono::milliseconds(5500));

    ASSERT_TRUE(tarn::copy_file(engine_path(), other->exe_path()));
    launch_by_hand(other->exe_path(), *other);
    EXPECT_TRUE(other->is_running()) << "a new process is read at once";
}

} // namespace
