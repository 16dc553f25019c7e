// What the manager costs while nobody uses it: the real manager, offscreen,
// with registered sites of which some run a stand-in engine (by default 100
// sites, 20 running), sitting on the site list page. Every site logs into a
// log database of its own, so the dashboard's count has real files to look
// at. Its CPU time (user + system, from /proc/<pid>/stat) over the measured
// span, as a share of one core, next to that of a bare Qt window in the same
// run (the floor: what Qt itself costs when idle). Both processes are
// started by this program, settle for a few seconds and are then measured
// one after the other. The module page fetches its catalogue from the local
// download server on the build's download tree, as in daily use.
//
// usage: bench_idle_cpu [seconds (default 30)] [sites (100)] [running (20)]
// (internally also: bench_idle_cpu --manager | --bare <ready file>)

#include "app/download_server.h"
#include "bench/manager_run.h"
#include "tarn/strings.h"
#include "tests/support/stand_in_engine.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

constexpr int settle_ms = 5000;

int run_bare_role(int argc, char** argv, const char* ready_file)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QTimer::singleShot(0, [ready_file] { bench::mark_ready(ready_file); });
    return application.exec();
}

struct idle_figure {
    double core_percent = -1;
    long long rss_kib = -1;
};

// Starts the role, waits until it is ready and has settled, measures its CPU
// time over `seconds`, then ends it.
idle_figure measure(const char* self, const char* role, const QString& home, int seconds)
{
    const std::string ready_file = (home + "/ready_" + (role + 2)).toStdString();
    idle_figure figure;
    const pid_t pid = bench::spawn_self(self, {role, ready_file});
    if (pid == 0)
        return figure;
    if (bench::wait_for_file(ready_file)) {
        tarn::sleep_ms(settle_ms);
        const long long before = bench::cpu_ticks(pid);
        const auto begin = tarn::now_ms();
        tarn::sleep_ms(static_cast<std::uint64_t>(seconds) * 1000);
        const long long after = bench::cpu_ticks(pid);
        const double elapsed_s = static_cast<double>(tarn::now_ms() - begin) / 1000.0;
        figure.rss_kib = bench::rss_kib(pid);
        if (before >= 0 && after >= 0)
            figure.core_percent =
                100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed_s;
    }
    bench::end_child(pid);
    return figure;
}

bool start_download_server(QProcess& server)
{
    server.start(QStringLiteral(VELQUIN_DOWNLOAD_SERVER),
                 {QStringLiteral("--root"), QStringLiteral(VELQUIN_DOWNLOAD_TREE)});
    if (!server.waitForReadyRead(5000))
        return false;
    const QByteArray port = server.readLine().trimmed();
    setenv(download_server::download_url_variable, ("http://127.0.0.1:" + port).constData(), 1);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--manager") == 0) {
        const std::string ready_file = argv[2];
        // Switched to the site list page as a user would, by its entry.
        return bench::run_manager(argc, argv, [ready_file](QWidget* window) {
            bench::choose_entry(window, QStringLiteral("网站列表"));
            bench::mark_ready(ready_file);
        });
    }
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return run_bare_role(argc, argv, argv[2]);

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    bench::site_set set;
    set.sites = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100;
    set.running = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, set.sites) : std::min(20, set.sites);
    // A million entries over all logs at most: a thousand copies of the
    // hundred-site case's log would fill the disk for nothing.
    set.entries_per_log = std::min(10000, 1000000 / set.sites);
    QCoreApplication application(argc, argv);
    QProcess server;
    if (!start_download_server(server)) {
        std::fprintf(stderr, "the download server did not start\n");
        return 1;
    }
    QTemporaryDir home;
    std::printf("setting up %d sites, %d of them running, log databases of %d entries ...\n", set.sites, set.running,
                set.entries_per_log);
    if (!bench::set_up_sites(home, set)) {
        std::fprintf(stderr, "set-up failed\n");
        test_support::terminate_processes_under(home.path().toStdString());
        return 1;
    }
    std::printf("load average before: %s\n", bench::load_average().c_str());
    const idle_figure bare = measure(argv[0], "--bare", home.path(), seconds);
    const idle_figure manager = measure(argv[0], "--manager", home.path(), seconds);
    std::printf("load average after:  %s\n", bench::load_average().c_str());
    test_support::terminate_processes_under(home.path().toStdString());
    server.kill();
    server.waitForFinished();

    std::printf("CPU over %d s, share of one core:\n", seconds);
    std::printf("  bare Qt window (floor)           %6.2f %%   RSS %lld KiB\n", bare.core_percent, bare.rss_kib);
    std::printf("  manager on the site list page    %6.2f %%   RSS %lld KiB\n", manager.core_percent, manager.rss_kib);
    std::printf("  manager above the floor          %6.2f %%\n", manager.core_percent - bare.core_percent);
    return bare.core_percent < 0 || manager.core_percent < 0 ? 1 : 0;
}
