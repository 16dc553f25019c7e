// Times the manager's start-up: from starting the process to its main
// window shown, with 100 registered sites and a download server that holds
// the module catalogue back for 5 s; offscreen, or on the platform
// QT_QPA_PLATFORM names ("xcb" with DISPLAY set: under that X server). The
// anchor is a bare Qt program that shows one empty window, started the same
// way in the same run; the two alternate, and each run starts with the
// other one. Prints the median and worst of each, the ratio of the medians,
// and the median of the ratios run by run, which holds when the machine's
// speed drifts during the run (the goal: at most 1.5).
//
// Other builds of the manager given after the number of runs are timed in
// the same alternation, each against the same bare runs, to compare
// changes on a machine whose speed drifts.
//
// usage: bench_startup [runs (default 15)] [other manager program...]

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/timing.h"
#include "tarn/file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <httplib.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int site_count = 100;
constexpr int catalogue_delay_ms = 5000;

const bench::report report(44, 9);

bool register_sites(const QString& web_roots)
{
    website_manager registry;
    for (int i = 1; i <= site_count; ++i) {
        const auto site = registry.add(QString("site %1").arg(i));
        if (!site)
            return false;
        const QString web_root = web_roots + "/" + QString::number(i);
        QDir().mkpath(web_root);
        site->save_config({{config_key::site_dir, web_root},
                           {config_key::domains, "demo.test"},
                           {config_key::domain_port("demo.test"), QString::number(8000 + i)},
                           {config_key::log_enable, config_key::off},
                           {config_key::watch_dog, config_key::off}});
    }
    return true;
}

// A download server whose catalogue answers only after the delay (or at
// its stop); every other path is missing.
class slow_catalogue {
public:
    slow_catalogue()
    {
        server_.Get("/module/module.json", [this](const httplib::Request&, httplib::Response& response) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, std::chrono::milliseconds(catalogue_delay_ms), [this] { return stopping_; });
            response.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }

    ~slow_catalogue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        server_.stop();
        thread_.join();
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// Milliseconds from starting `program` until it prints its "shown" line;
// a negative value when it does not within 30 s. The program is left to
// end on its own, and waited for.
double time_to_shown(const char* program)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    pid_t child = 0;
    const auto since = std::chrono::steady_clock::now();
    const bool started = posix_spawn(&child, program, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double elapsed = -1;
    std::string line;
    pollfd ready{out[0], POLLIN, 0};
    while (started && line.find('\n') == std::string::npos && ::poll(&ready, 1, 30000) == 1) {
        char bytes[64];
        const ssize_t n = ::read(out[0], bytes, sizeof bytes);
        if (n <= 0)
            break;
        line.append(bytes, static_cast<std::size_t>(n));
    }
    if (line.rfind("shown\n", 0) == 0)
        elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
    ::close(out[0]);
    if (started) {
        if (elapsed < 0)
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString runtime = home.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("XDG_RUNTIME_DIR", runtime.toUtf8().constData(), 1);
    const std::string root = data_root();
    tarn::create_dirs(root + "/core");
    tarn::create_dirs(root + "/site");
    if (!open_registry_database() || !register_sites(home.path() + "/web")) {
        std::fprintf(stderr, "bench_startup: cannot register the sites\n");
        return 1;
    }
    slow_catalogue catalogue;
    setenv("VELQUIN_DOWNLOAD_URL", catalogue.url().c_str(), 1);

    std::vector<const char*> programs{BENCH_STARTUP_MANAGER};
    for (int arg = 2; arg < argc; ++arg)
        programs.push_back(argv[arg]);
    std::vector<double> bare;
    std::vector<std::vector<double>> shown(programs.size()), ratios(programs.size());
    // Each run starts with the next program in turn: a start that follows
    // another one directly can differ by milliseconds from one that follows
    // a different program, on this kind of machine.
    const std::size_t count = programs.size() + 1;
    for (int run = 0; run < runs; ++run) {
        std::vector<double> ms(count);
        for (std::size_t step = 0; step < count; ++step) {
            const std::size_t which = (static_cast<std::size_t>(run) + step) % count;
            const char* program = which == 0 ? BENCH_STARTUP_BARE : programs[which - 1];
            ms[which] = time_to_shown(program);
            if (ms[which] < 0) {
                std::fprintf(stderr, "bench_startup: %s never showed its window\n", program);
                return 1;
            }
        }
        bare.push_back(ms[0]);
        for (std::size_t program = 0; program < programs.size(); ++program) {
            shown[program].push_back(ms[program + 1]);
            ratios[program].push_back(ms[program + 1] / ms[0]);
        }
    }
    std::printf("%d runs, %d sites, catalogue held back %d ms (ms: median, worst)\n", runs, site_count,
                catalogue_delay_ms);
    report("bare Qt window shown", bare);
    for (std::size_t program = 0; program < programs.size(); ++program) {
        if (program > 0)
            std::printf("%s\n", programs[program]);
        report("main window shown", shown[program]);
        std::printf("ratio of medians (main window / bare window): %.2f\n",
                    bench::median(shown[program]) / bench::median(bare));
        std::printf("median of the run-by-run ratios: %.2f (goal <= 1.5)\n", bench::median(ratios[program]));
    }
    return 0;
}
