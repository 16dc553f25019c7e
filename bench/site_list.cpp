// How soon the site list page is ready after its navigation entry is
// clicked, with 100 and with 1,000 registered sites (a tenth of them
// running the stand-in engine), next to the floor measured in the same run:
// a bare window switching from an empty page to an empty table of the same
// size. Ready means the table has painted once after the click. Each case
// runs in a process of its own, which switches to another page and back
// `switches` times after the window has settled; the first switch and the
// median and worst of all are printed, with the process's RSS on the page,
// and the growth of RSS per site between the two site counts.
//
// usage: bench_site_list [switches (default 10)]
// (internally also: bench_site_list --manager | --bare | --sites <n> <result file>)

#include "bench/manager_run.h"
#include "bench/timing.h"
#include "tarn/strings.h"
#include "tests/support/stand_in_engine.h"
#include "ui/ui_main.h"
#include "ui/website.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int settle_ms = 4000;
constexpr int pause_ms = 400;

// Switches away and back to the table's page `switches` times, timing each
// click until the table's first paint after it, then writes the times (ms)
// and the RSS (KiB) to `result_file` and quits.
class switch_timer : public QObject {
public:
    switch_timer(std::function<void()> show_other, std::function<void()> show_table, QWidget* table_viewport,
                 int switches, std::string result_file)
        : show_other_(std::move(show_other)), show_table_(std::move(show_table)), switches_(switches),
          result_file_(std::move(result_file))
    {
        table_viewport->installEventFilter(this);
        QTimer::singleShot(settle_ms, this, &switch_timer::next);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && waiting_) {
            waiting_ = false;
            // After the paint in progress, and whatever it came with.
            QTimer::singleShot(0, this, [this] {
                times_.push_back(static_cast<double>(clicked_.nsecsElapsed()) / 1e6);
                QTimer::singleShot(pause_ms, this, &switch_timer::next);
            });
        }
        return false;
    }

private:
    void next()
    {
        if (static_cast<int>(times_.size()) == switches_) {
            std::ofstream out(result_file_);
            for (const double t : times_)
                out << t << "\n";
            out << "rss " << bench::rss_kib(getpid()) << "\n";
            QCoreApplication::quit();
            return;
        }
        show_other_();
        QTimer::singleShot(pause_ms, this, [this] {
            waiting_ = true;
            clicked_.start();
            show_table_();
        });
    }

    std::function<void()> show_other_;
    std::function<void()> show_table_;
    int switches_;
    std::string result_file_;
    std::vector<double> times_;
    QElapsedTimer clicked_;
    bool waiting_ = false;
};

int switches_asked = 10;

int run_manager_role(int argc, char** argv, const std::string& result_file)
{
    std::unique_ptr<switch_timer> timer;
    return bench::run_manager(argc, argv, [&timer, result_file](QWidget* window) {
        auto* main = static_cast<ui_main*>(window);
        // The page as the window builds it behind its first paint.
        bench::choose_entry(window, QStringLiteral("网站列表"));
        QWidget* viewport = main->website_page->findChild<QTableWidget*>("tableWidget")->viewport();
        timer = std::make_unique<switch_timer>([window] { bench::choose_entry(window, QStringLiteral("控制台")); },
                                               [window] { bench::choose_entry(window, QStringLiteral("网站列表")); },
                                               viewport, switches_asked, result_file);
    });
}

int run_bare_role(int argc, char** argv, const std::string& result_file)
{
    QApplication application(argc, argv);
    QStackedWidget window;
    window.resize(900, 560);
    auto* other = new QWidget();
    auto* table = new QTableWidget(0, 3);
    window.addWidget(other);
    window.addWidget(table);
    window.show();
    switch_timer timer([&] { window.setCurrentWidget(other); }, [&] { window.setCurrentWidget(table); },
                       table->viewport(), switches_asked, result_file);
    return application.exec();
}

struct case_figures {
    std::vector<double> times;
    long long rss_kib = -1;
};

case_figures read_figures(const std::string& file)
{
    case_figures figures;
    std::ifstream in(file);
    std::string word;
    while (in >> word) {
        if (word == "rss")
            in >> figures.rss_kib;
        else
            figures.times.push_back(std::atof(word.c_str()));
    }
    return figures;
}

// Runs this program with `arguments` and waits for the figures it writes
// to `result_file`.
case_figures run_child(const char* self, std::vector<std::string> arguments, const std::string& result_file)
{
    arguments.push_back(result_file);
    const pid_t pid = bench::spawn_self(self, arguments);
    if (pid == 0)
        return {};
    // Set-up, settling and the switches: well within five minutes. The
    // file is written at once, just before the process ends.
    bench::wait_for_file(result_file, 300);
    tarn::sleep_ms(100);
    bench::end_child(pid);
    return read_figures(result_file);
}

// One site count, in a process of its own (the registry is one per
// process): the sites, then the manager over them.
int run_sites_role(const char* self, int sites, const std::string& result_file)
{
    QTemporaryDir home;
    const bench::site_set set{sites, sites / 10, 1000};
    if (!bench::set_up_sites(home, set)) {
        std::fprintf(stderr, "set-up of %d sites failed\n", sites);
        test_support::terminate_processes_under(home.path().toStdString());
        return 1;
    }
    const std::string manager_result = (home.path() + "/result").toStdString();
    run_child(self, {"--manager"}, manager_result);
    test_support::terminate_processes_under(home.path().toStdString());
    // Written whole, then renamed: the parent waits for the name.
    return std::rename(manager_result.c_str(), result_file.c_str()) == 0 ? 0 : 1;
}

void print_case(const char* what, const case_figures& figures)
{
    if (figures.times.empty()) {
        std::printf("  %-34s failed\n", what);
        return;
    }
    std::printf("  %-34s first %7.1f   median %7.1f   worst %7.1f   RSS %lld KiB\n", what, figures.times.front(),
                bench::median(figures.times), *std::max_element(figures.times.begin(), figures.times.end()),
                figures.rss_kib);
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* asked = std::getenv("BENCH_SITE_LIST_SWITCHES"))
        switches_asked = std::max(1, std::atoi(asked));
    if (argc == 3 && std::strcmp(argv[1], "--manager") == 0)
        return run_manager_role(argc, argv, argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--bare") == 0)
        return run_bare_role(argc, argv, argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--sites") == 0) {
        QCoreApplication application(argc, argv);
        return run_sites_role(argv[0], std::atoi(argv[2]), argv[3]);
    }

    // Offscreen unless told otherwise (e.g. QT_QPA_PLATFORM=xcb under Xvfb).
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The children learn the number of switches from the environment.
    if (argc > 1)
        setenv("BENCH_SITE_LIST_SWITCHES", argv[1], 1);
    QCoreApplication application(argc, argv);
    std::printf("load average before: %s\n", bench::load_average().c_str());
    QTemporaryDir results;
    const case_figures bare = run_child(argv[0], {"--bare"}, (results.path() + "/bare").toStdString());
    std::vector<std::pair<int, case_figures>> managers;
    for (const int sites : {100, 1000}) {
        std::printf("%d sites, %d running ...\n", sites, sites / 10);
        std::fflush(stdout);
        managers.emplace_back(sites,
                              run_child(argv[0], {"--sites", std::to_string(sites)},
                                        (results.path() + "/" + QString::number(sites)).toStdString()));
    }
    std::printf("load average after:  %s\n", bench::load_average().c_str());

    std::printf("from the click on the entry to the table's first paint, ms:\n");
    print_case("bare window (floor)", bare);
    for (const auto& [sites, figures] : managers)
        print_case(("manager, " + std::to_string(sites) + " sites").c_str(), figures);
    const long long grown = managers[1].second.rss_kib - managers[0].second.rss_kib;
    std::printf("RSS growth per site from 100 to 1000 sites: %.1f KiB\n", static_cast<double>(grown) / 900.0);
    return bare.times.empty() || managers[0].second.times.empty() || managers[1].second.times.empty() ? 1 : 0;
}
