// How long the log viewer holds the user-interface thread on a site log of
// 1,000,000 entries (5% of them errors, one second apart up to now, so the
// default span, the last 24 hours, lies at the end of the table): the longest
// stretch without the event loop turning while "全部" (which also marks
// 50,000 unseen errors seen), "错误" and an automatic refresh with 100 new
// entries run, each until its rows are in the table. A 1 ms timer ticks
// throughout; its longest gap is the figure. As anchors, the same timer's
// longest gap while the event loop has nothing else to do, and while a
// thread of the benchmark's own marks the entries seen without any viewer
// (on a busy machine that work alone delays the event loop).
//
// usage: bench_log_viewer [runs (default 5)]

#include "app/config_keys.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "bench/timing.h"
#include "tarn/sqlite.h"
#include "ui/form_fonts.h"
#include "ui/website_dialog_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int rows_in_log = 1000000;

const bench::report report(58, 9);

// The longest gap between two ticks of a 1 ms timer while `start` runs and
// until `done` holds (at most 60 s), in milliseconds.
double longest_block(const std::function<void()>& start, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qint64 last = 0;
    qint64 longest = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start(1);
    clock.start();
    start();
    const QDeadlineTimer deadline(60000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    // One more tick after the end, so that a block at the very end counts.
    const qint64 end = clock.nsecsElapsed();
    while (last < end && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    return static_cast<double>(longest) / 1e6;
}

// Whether the viewer has shown all it was asked for.
bool settled(website_dialog_log& viewer)
{
    return !viewer.querying();
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir home;
    if (!bench::prepare_data_root(home))
        return 1;
    QApplication application(argc, argv);
    use_form_fonts();
    const QString log_dir = home.path() + "/logs";
    QDir().mkpath(log_dir);
    const std::string log_path = (log_dir + "/log.db").toStdString();
    std::printf("writing a log database of %d entries ...\n", rows_in_log);
    const auto site = open_registry_database() ? website_manager::instance()->add("site") : nullptr;
    if (!site || !bench::make_log_database(log_path, rows_in_log)) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    site->save_config({{config_key::site_dir, home.path()},
                       {config_key::domains, "demo.test"},
                       {config_key::domain_port("demo.test"), "8080"},
                       {config_key::log_enable, "1"},
                       {config_key::log_sqlite, "1"},
                       {config_key::log_dir, log_dir}});
    tarn::sqlite writer;
    writer.open(log_path);

    std::vector<double> idle, busy_anchor, all_types, errors_only, poll;
    int rows_all = 0, rows_errors = 0, rows_polled = 0;
    for (int run = 0; run < runs; ++run) {
        website_dialog_log viewer(nullptr);
        viewer.site = site;
        QTableWidget* table = viewer.findChild<QTableWidget*>("tableWidget");
        const QDeadlineTimer quiet(500);
        idle.push_back(longest_block([] {}, [&] { return quiet.hasExpired(); }));
        // The marking alone on a thread of the bench's own, no viewer: what
        // sharing the machine's cores with that work costs the event loop.
        writer.exec("UPDATE log SET flag = 0 WHERE type = 3");
        std::atomic<bool> marked{false};
        std::thread marking;
        busy_anchor.push_back(longest_block(
            [&] {
                marking = std::thread([&] {
                    tarn::sqlite db;
                    db.open(log_path);
                    db.exec("UPDATE log SET flag = 1 WHERE flag = 0");
                    marked = true;
                });
            },
            [&] { return marked.load(); }));
        marking.join();
        writer.exec("UPDATE log SET flag = 0 WHERE type = 3");
        all_types.push_back(longest_block([&] { viewer.findChild<QPushButton*>("btn_all")->click(); },
                                          [&] { return settled(viewer); }));
        rows_all = table->rowCount();
        errors_only.push_back(longest_block([&] { viewer.findChild<QPushButton*>("btn_error")->click(); },
                                            [&] { return settled(viewer); }));
        rows_errors = table->rowCount();

        // Written before the measurement: the writing is the engine's, not
        // the viewer's.
        const std::string now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
        writer.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100) "
                    "INSERT INTO log (type, flag, content, create_at) SELECT 3, 0, 'new error', '"
                    + now + "' FROM n");
        poll.push_back(longest_block([&] { viewer.findChild<QCheckBox*>("checkBox_autoupdate")->setChecked(true); },
                                     [&] { return table->rowCount() >= rows_errors + 100 && settled(viewer); }));
        rows_polled = table->rowCount() - rows_errors;
    }
    std::printf("log viewer on %d entries, default span (last 24 hours), %d runs\n", rows_in_log, runs);
    std::printf("rows shown: all types %d, errors %d, polled %d\n", rows_all, rows_errors, rows_polled);
    report("longest block of the user-interface thread: idle (anchor)", idle);
    report("  while a thread of its own marks 50000 entries (anchor)", busy_anchor);
    report("  while \"全部\" queries and marks 50000 entries seen", all_types);
    report("  while \"错误\" queries", errors_only);
    report("  while the automatic refresh appends 100 entries", poll);
    return 0;
}
