// Times the dashboard's refresh over 20 sites whose log databases hold
// 1,000,000 entries each, 5% of them unseen errors, one second apart up to
// now.
//
// Figures: how long `refresh` holds the user-interface thread, how long
// until its error count arrives from the counting thread, and the same count
// run on the calling thread for comparison. The log viewer on such a log has
// its own benchmark (log_viewer.cpp).
//
// usage: bench_dashboard [runs (default 5)]

#include "app/config_keys.h"
#include "app/console_error_count.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "bench/timing.h"
#include "ui/console.h"
#include "ui/form_fonts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int site_count = 20;
constexpr int rows_per_site = 1000000;

using bench::time_ms;

const bench::report report(52, 9);

// Sites 1 to 20 with logging on, each with its own copy of one database.
bool register_sites(const QString& home)
{
    const QString logs = home + "/logs";
    QDir().mkpath(logs + "/1");
    if (!bench::make_log_database((logs + "/1/log.db").toStdString(), rows_per_site))
        return false;
    for (int i = 1; i <= site_count; ++i) {
        const auto site = website_manager::instance()->add(QString("site %1").arg(i));
        if (!site)
            return false;
        const QString dir = logs + "/" + QString::number(i);
        QDir().mkpath(dir);
        if (i > 1 && !QFile::copy(logs + "/1/log.db", dir + "/log.db"))
            return false;
        site->save_config({{config_key::site_dir, home},
                           {config_key::domains, "demo.test"},
                           {config_key::domain_port("demo.test"), "8080"},
                           {config_key::log_enable, "1"},
                           {config_key::log_sqlite, "1"},
                           {config_key::log_dir, dir}});
    }
    return true;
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
    std::printf("writing %d log databases of %d entries ...\n", site_count, rows_per_site);
    if (!open_registry_database() || !register_sites(home.path())) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }

    console page;
    auto* errors = page.findChild<QLabel*>("label_error_size");
    std::vector<double> blocked, arrived, on_caller;
    std::vector<std::string> databases;
    for (const auto& entry : website_manager::instance()->sites())
        databases.push_back(entry.second->log_dir().toStdString() + "/log.db");
    for (int run = 0; run < runs; ++run) {
        errors->clear();
        const auto begin = std::chrono::steady_clock::now();
        blocked.push_back(time_ms([&] { page.refresh(); }));
        const QDeadlineTimer deadline(60000);
        while (errors->text().isEmpty() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        arrived.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        int sum = 0;
        on_caller.push_back(time_ms([&] {
            for (const std::string& path : databases)
                sum += count_unseen_errors(path);
        }));
        if (errors->text() != QString::number(sum))
            std::fprintf(stderr, "dashboard shows %s, counted %d\n", errors->text().toUtf8().constData(), sum);
    }
    std::printf("%d sites, %d entries each, %s unseen errors, %d runs\n", site_count, rows_per_site,
                errors->text().toUtf8().constData(), runs);
    report("dashboard refresh: user-interface thread blocked", blocked);
    report("dashboard refresh: until the error count shows", arrived);
    report("the same count on the calling thread (reference)", on_caller);
    return 0;
}
