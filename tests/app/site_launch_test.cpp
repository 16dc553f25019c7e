// What a start sets up around the engine: the site's process found through
// symbolic links on the data root's path, the engine's standard streams and
// engine.log with its rotation, and a busy port named before any launch.

#include "app/engine_log.h"
#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"
#include "tests/app/app_home.h"
#include "tests/support/port_listener.h"
#include "tests/support/scoped_env.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace {

// Checks what a site's start arranges around its engine process, reading the kernel's /proc view
// of the launched pid. Parameterized tests put a symbolic link either on HOME's path or on the
// data root itself. They check that the engine is found again by its executable path, launched
// once across monitor passes, and stopped. Other tests inspect the engine's descriptors and the
// manager's timestamped lines in engine.log, the move to engine.log.1 past engine_log_limit, and
// the refusal, before any launch, when a process already listens on one of the site's ports.
// link_target returns a link's target, or empty when readlink fails or gives nothing.
std::string link_target(const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    // readlink adds no terminating NUL, so the returned length bounds the string; -1 and 0 both
    // give an empty result.
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// The flags line of /proc/<pid>/fdinfo/<fd>, as a number.
long fd_flags(std::uint32_t pid, int fd)
{
    // fdinfo holds key and value pairs, with the flags written in octal, hence base 8 below.
    std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::string value;
    while (in >> key >> value) {
        if (key == "flags:")
            return std::stol(value, nullptr, 8);
    }
    // -1 when the file or its flags line is absent.
    return -1;
}

using site_launch = app_test::app_home;

struct link_case {
    const char* what;
    // Lays out HOME under `base` with a link on the way; answers HOME.
    std::function<std::string(const std::string& base)> make_home;
};

class linked_data_root : public app_test::app_home, public ::testing::WithParamInterface<link_case> {};

TEST_P(linked_data_root, the_sites_engine_is_found_started_once_and_stopped)
{
    // HOME points at the path with the link before the data root is prepared, so everything the
    // site uses is reached through that link.
    const std::string linked_home = GetParam().make_home(home());
    test_support::scoped_env home_env("HOME", linked_home);
    prepare_data_root();
    install_engine();
    const auto site = make_site("alpha", "1");

    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid) << last_start.reason;
    EXPECT_TRUE(site->is_running());
    // With the cached pid cleared, is_running must find the process by its executable path through
    // the link and refill the cache with the same pid.
    site->cached_pid = 0; // found by its path, not by the id of the start
    EXPECT_TRUE(site->is_running());
    EXPECT_EQ(pid, site->cached_pid);
    EXPECT_EQ(1, manager.running_count());

    // Three seconds of monitor passes launch nothing more.
    for (int pass = 0; pass < 30; ++pass) {
        manager.monitor_pass();
        tarn::sleep_ms(100);
    }
    EXPECT_EQ(1u, launches(*site).size());
    // Exactly one process runs the site's executable: the one that was started.
    EXPECT_EQ(std::vector<std::uint32_t>{pid}, tarn::find_processes(site->exe_path()));

    site->stop();
    EXPECT_FALSE(tarn::is_alive(pid));
    EXPECT_FALSE(site->is_running());
    EXPECT_EQ(0, manager.running_count());
}

INSTANTIATE_TEST_SUITE_P(
    links, linked_data_root,
    ::testing::Values(link_case{"home_a_link",
                                [](const std::string& base) {
                                    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(base + "/var/home/user")));
                                    // home becomes a link to var/home, so HOME's path passes
                                    // through a link above the user directory.
                                    EXPECT_EQ(0, symlink((base + "/var/home").c_str(), (base + "/home").c_str()));
                                    return base + "/home/user";
                                }},
                      link_case{"data_root_a_link",
                                [](const std::string& base) {
                                    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(base + "/other_disk/velquin")));
                                    EXPECT_TRUE(QDir().mkpath(QString::fromStdString(base + "/user")));
                                    // Here HOME itself is real, and only the data root directory
                                    // inside it is a link to another directory.
                                    EXPECT_EQ(0,
                                              symlink((base + "/other_disk/velquin").c_str(),
                                                      (base + "/user/.velquin").c_str()));
                                    return base + "/user";
                                }}),
    [](const ::testing::TestParamInfo<link_case>& info) { return std::string(info.param.what); });

TEST_F(site_launch, the_engine_reads_dev_null_and_writes_to_engine_log_with_the_managers_lines)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    const auto pid = start_and_wait(*site);
    ASSERT_NE(0u, pid);
    const std::string log = engine_log_path(site->config_dir());

    const std::string proc = "/proc/" + std::to_string(pid) + "/fd/";
    // Standard input is /dev/null, and outputs 1 and 2 both point to engine.log in append mode, so
    // the manager's lines and the engine's output interleave without overwriting each other.
    EXPECT_EQ("/dev/null", link_target(proc + "0"));
    EXPECT_EQ(log, link_target(proc + "1"));
    EXPECT_EQ(log, link_target(proc + "2"));
    EXPECT_TRUE(fd_flags(pid, 1) & O_APPEND);
    // The manager's own descriptors (its registry database among them) stay
    // with the manager.
    QDir fds(QString::fromStdString(proc));
    // Only the three standard descriptors are open in the engine, so none of the manager's other
    // descriptors was inherited.
    EXPECT_EQ(QStringList({"0", "1", "2"}),
              fds.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name));

    const std::string serving = "stand-in engine " + std::to_string(pid) + " serving\n";
    // Waits for the engine's own line, showing that its output lands in the log.
    ASSERT_TRUE(
        app_test::wait_until([&] { return tarn::read_all(log).to_string().find(serving) != std::string::npos; }));
    const std::string text = tarn::read_all(log).to_string();
    const auto started = text.find(" [velquin] started pid " + std::to_string(pid) + "\n");
    ASSERT_NE(std::string::npos, started);
    // The 19 characters before the start tag must parse as a yyyy-MM-dd HH:mm:ss timestamp, the
    // prefix of each manager line.
    EXPECT_TRUE(
        QDateTime::fromString(QString::fromStdString(text.substr(started - 19, 19)), "yyyy-MM-dd HH:mm:ss").isValid())
        << text;
}

TEST_F(site_launch, engine_log_past_1_mib_is_moved_to_engine_log_1_at_the_next_launch)
{
    install_engine();
    const auto site = make_site("alpha", "1");
    // The config directory may already exist; either way it must be present before the log is
    // written into it.
    ASSERT_TRUE(tarn::create_dirs(site->config_dir()) || tarn::dir_exists(site->config_dir()));
    const std::string log = engine_log_path(site->config_dir());
    struct rotation_case {
        const char* what;
        std::uint64_t size;
        bool rotated;
    };
    // The limit is strict: a log of exactly engine_log_limit bytes stays, and one byte more is
    // moved.
    const rotation_case cases[] = {
        {"exactly 1 MiB stays", engine_log_limit, false},
        {"one byte more moves", engine_log_limit + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes any earlier rotation so that each row sees only its own.
        QFile::remove(QString::fromStdString(log + ".1"));
        ASSERT_TRUE(tarn::write_all_atomic(log, std::string(c.size, 'x')));
        ASSERT_NE(0u, start_and_wait(*site));
        site->stop();
        EXPECT_EQ(c.rotated, tarn::file_exists(log + ".1"));
        const std::string kept = tarn::read_all(log).to_string();
        // After a rotation only the new launch's lines remain, well under 4096 bytes; without one
        // the filler is still there.
        EXPECT_EQ(c.rotated, kept.size() < 4096) << kept.size();
        EXPECT_NE(std::string::npos, kept.find(" [velquin] started pid "));
        if (c.rotated) {
            EXPECT_EQ(std::string(c.size, 'x'), tarn::read_all(log + ".1").to_string());
        }
    }
    // The older rotation is replaced, never appended to.
    ASSERT_TRUE(tarn::write_all_atomic(log, std::string(engine_log_limit + 1, 'y')));
    // A second oversized log must replace engine.log.1 wholly, leaving all y and no x.
    ASSERT_NE(0u, start_and_wait(*site));
    EXPECT_EQ(std::string(engine_log_limit + 1, 'y'), tarn::read_all(log + ".1").to_string());
}

std::string own_command_name()
{
    // The kernel's short command name of this test process, which the busy-port message gives as
    // the holder.
    std::ifstream in("/proc/self/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

TEST_F(site_launch, a_port_this_process_listens_on_is_named_with_its_holder_and_nothing_is_launched)
{
    install_engine();
    struct port_case {
        const char* what;
        int family;
    };
    // Loopback listeners for both address families; a host without IPv6 loopback skips that row.
    const port_case cases[] = {{"IPv4 loopback", AF_INET}, {"IPv6 loopback", AF_INET6}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Port 0 gives a free port, which the listener then holds.
        test_support::port_listener listener(c.family, 0);
        if (!listener.listening() && c.family == AF_INET6) {
            std::cout << "no IPv6 loopback here; case skipped\n";
            continue;
        }
        ASSERT_TRUE(listener.listening());
        // The busy port is the second domain's: every domain is checked.
        const auto site = make_site(QString::number(++n), "1");
        config_map config = site->load_config();
        config.insert("website/domain", "demo.test,api.test");
        config.insert("api.test/port", QString::number(listener.port()));
        site->save_config(config);

        const auto refused = site->start();
        EXPECT_FALSE(refused);
        // port_busy marks the refusal as a busy port, apart from the reason text.
        EXPECT_TRUE(refused.port_busy);
        // The reason names the port, the holder's command name and its pid.
        EXPECT_EQ("端口 " + std::to_string(listener.port()) + " 已被 " + own_command_name() + " (PID "
                      + std::to_string(getpid()) + ") 占用",
                  refused.reason);
        EXPECT_TRUE(launches(*site).empty());
        EXPECT_FALSE(site->keep_running);

        // Once the listener is closed the same site starts, so the refusal depended only on the
        // port.
        listener.close();
        EXPECT_NE(0u, start_and_wait(*site)) << "the port is free again: " << last_start.reason;
    }
}

} // namespace
