// What the manager costs while nobody uses it: the real manager, offscreen,
// with 100 registered sites of which 20 run a stand-in engine, sitting on the
// site list page. Every site logs into a log database of its own, so the
// dashboard's count has real files to look at. Its CPU time (user + system,
// from /proc/<pid>/stat) over the measured span, as a share of one core, next
// to that of a bare Qt window in the same run (the floor: what Qt itself costs
// when idle). Both processes are started by this program, settle for a few
// seconds and are then measured one after the other. The module page fetches
// its catalogue from the local download server on the build's download tree,
// as in daily use.
//
// usage: bench_idle_cpu [seconds (default 30)]
// (internally also: bench_idle_cpu --manager | --bare <ready file>)

#include "app/config_keys.h"
#include "app/download_server.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "main/startup.h"
#include "tarn/file.h"
#include "tarn/qt/object_registry.h"
#include "tarn/strings.h"
#include "tests/support/stand_in_engine.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int site_count = 100;
constexpr int running_every = 5; // sites 5, 10, ... 100 run: 20 of them
constexpr int entries_per_log = 10000;
constexpr int settle_ms = 5000;

// Touched by a measured process once it shows what is measured.
void mark_ready(const char* ready_file)
{
    std::ofstream(ready_file) << "ready\n";
}

// The manager through its own start-up, switched to the site list page as a
// user would, by its navigation entry.
int run_manager_role(int argc, char** argv, const char* ready_file)
{
    QApplication application(argc, argv);
    QTimer::singleShot(0, [ready_file] {
        QWidget* window = tarn::qt::find_object("ui_main");
        for (QPushButton* entry : window ? window->findChildren<QPushButton*>() : QList<QPushButton*>()) {
            if (entry->text() == QStringLiteral("网站列表"))
                entry->click();
        }
        mark_ready(ready_file);
    });
    return run_manager();
}

int run_bare_role(int argc, char** argv, const char* ready_file)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(1000, 700);
    window.show();
    QTimer::singleShot(0, [ready_file] { mark_ready(ready_file); });
    return application.exec();
}

// The sites as the editor leaves them, each with its own log database (a
// copy of one), every fifth one started.
bool set_up_sites(const QTemporaryDir& temporary_home)
{
    if (!bench::prepare_site_home(temporary_home))
        return false;
    const QString home = temporary_home.path();
    const QString first_log = home + "/logs/1/log.db";
    QDir().mkpath(home + "/logs/1");
    if (!bench::make_log_database(first_log.toStdString(), entries_per_log))
        return false;
    website_manager& registry = *website_manager::instance();
    for (int i = 1; i <= site_count; ++i) {
        const auto site = registry.add(QString("site %1").arg(i));
        if (!site)
            return false;
        const QString web_root = home + "/web/" + QString::number(i);
        const QString log_dir = home + "/logs/" + QString::number(i);
        QDir().mkpath(web_root);
        QDir().mkpath(log_dir);
        if (i > 1 && !QFile::copy(first_log, log_dir + "/log.db"))
            return false;
        const QString domain = QString("site%1.test").arg(i);
        site->save_config({{config_key::site_dir, web_root},
                           {config_key::domains, domain},
                           {config_key::domain_port(domain), QString::number(8000 + i)},
                           {config_key::log_enable, "1"},
                           {config_key::log_sqlite, "1"},
                           {config_key::log_dir, log_dir},
                           {config_key::log_name, "%Y%m%d.log"},
                           {config_key::watch_dog, "1"}});
        if (i % running_every != 0)
            continue;
        if (const auto started = site->start(); !started) {
            std::fprintf(stderr, "start of site %d failed: %s\n", i, started.reason.c_str());
            return false;
        }
    }
    registry_database().close();
    return true;
}

pid_t spawn_self(const char* self, const char* role, const std::string& ready_file)
{
    std::vector<char*> args{const_cast<char*>(self), const_cast<char*>(role), const_cast<char*>(ready_file.c_str()),
                            nullptr};
    pid_t pid = 0;
    return posix_spawn(&pid, self, nullptr, nullptr, args.data(), environ) == 0 ? pid : 0;
}

// User + system time of a process so far, in clock ticks; -1 when unknown.
long long cpu_ticks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it do not.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = -1, stime = -1;
    // Fields 3 onwards; utime and stime are fields 14 and 15.
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14)
            utime = std::stoll(field);
        if (n == 15)
            stime = std::stoll(field);
    }
    return utime < 0 || stime < 0 ? -1 : utime + stime;
}

std::string rss_of(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return tarn::trim(line.substr(6), " \t");
    }
    return "?";
}

struct idle_figure {
    double core_percent = -1;
    std::string rss;
};

// Starts the role, waits until it is ready and has settled, measures its CPU
// time over `seconds`, then ends it.
idle_figure measure(const char* self, const char* role, const QString& home, int seconds)
{
    const std::string ready_file = (home + "/ready_" + (role + 2)).toStdString();
    idle_figure figure;
    const pid_t pid = spawn_self(self, role, ready_file);
    if (pid == 0)
        return figure;
    const auto deadline = tarn::now_ms() + 60000;
    while (!tarn::file_exists(ready_file) && tarn::now_ms() < deadline)
        tarn::sleep_ms(50);
    if (tarn::file_exists(ready_file)) {
        tarn::sleep_ms(settle_ms);
        const long long before = cpu_ticks(pid);
        const auto begin = tarn::now_ms();
        tarn::sleep_ms(static_cast<std::uint32_t>(seconds) * 1000);
        const long long after = cpu_ticks(pid);
        const double elapsed_s = static_cast<double>(tarn::now_ms() - begin) / 1000.0;
        figure.rss = rss_of(pid);
        if (before >= 0 && after >= 0)
            figure.core_percent =
                100.0 * static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed_s;
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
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

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--manager") == 0)
        return run_manager_role(argc, argv, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return run_bare_role(argc, argv, argv[2]);

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    QCoreApplication application(argc, argv);
    QProcess server;
    if (!start_download_server(server)) {
        std::fprintf(stderr, "the download server did not start\n");
        return 1;
    }
    QTemporaryDir home;
    std::printf("setting up %d sites, %d of them running, log databases of %d entries ...\n", site_count,
                site_count / running_every, entries_per_log);
    if (!set_up_sites(home)) {
        std::fprintf(stderr, "set-up failed\n");
        test_support::terminate_processes_under(home.path().toStdString());
        return 1;
    }
    std::printf("load average before: %s\n", load_average().c_str());
    const idle_figure bare = measure(argv[0], "--bare", home.path(), seconds);
    const idle_figure manager = measure(argv[0], "--manager", home.path(), seconds);
    std::printf("load average after:  %s\n", load_average().c_str());
    test_support::terminate_processes_under(home.path().toStdString());
    server.kill();
    server.waitForFinished();

    std::printf("CPU over %d s, share of one core:\n", seconds);
    std::printf("  bare Qt window (floor)           %6.2f %%   RSS %s\n", bare.core_percent, bare.rss.c_str());
    std::printf("  manager on the site list page    %6.2f %%   RSS %s\n", manager.core_percent, manager.rss.c_str());
    std::printf("  manager above the floor          %6.2f %%\n", manager.core_percent - bare.core_percent);
    return bare.core_percent < 0 || manager.core_percent < 0 ? 1 : 0;
}
