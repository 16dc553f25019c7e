// Times the dashboard's refresh and the log viewer's range query over 20
// sites whose log databases hold 1,000,000 entries each, 5% of them unseen
// errors, one second apart up to now (so the viewer's default span, the
// last 24 hours, lies at the end of each table).
//
// Figures: how long `refresh` holds the user-interface thread, how long
// until its error count arrives from the counting thread, the same count
// run on the calling thread for comparison, and the viewer's range query
// with "错误" and with "全部" (which also marks every entry seen), each
// filling the table with 1000 rows.
//
// usage: bench_dashboard [runs (default 5)]

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/timing.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tools/common/log_schema.h"
#include "ui/console.h"
#include "app/console_error_count.h"
#include "ui/form_fonts.h"
#include "ui/website_dialog_log.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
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

// One log database as the engine leaves it: every 20th entry an unseen
// error, the rest seen entries of the other types.
bool make_log_database(const std::string& path)
{
    tarn::sqlite db;
    return db.open(path)
        && db.exec(tools::log_table_schema)
        && db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                   std::to_string(rows_per_site) +
                   ") INSERT INTO log (type, flag, content, create_at) SELECT "
                   "CASE WHEN x % 20 = 0 THEN 3 ELSE CASE x % 5 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 4 "
                   "WHEN 3 THEN 5 ELSE 6 END END, "
                   "CASE WHEN x % 20 = 0 THEN 0 ELSE 1 END, "
                   "'GET /index.lua 200 handled in ' || (x % 97) || ' ms', "
                   "datetime('now', 'localtime', '-' || (" + std::to_string(rows_per_site) + " - x) || ' seconds') "
                   "FROM n");
}

// Sites 1 to 20 with logging on, each with its own copy of one database.
bool register_sites(const QString& home)
{
    const QString logs = home + "/logs";
    QDir().mkpath(logs + "/1");
    if (!make_log_database((logs + "/1/log.db").toStdString()))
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
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    QApplication application(argc, argv);
    use_form_fonts();
    tarn::create_dirs(data_root() + "/core");
    tarn::create_dirs(data_root() + "/site");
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

    std::vector<double> errors_only, all_types;
    int rows = 0;
    for (int run = 0; run < runs; ++run) {
        website_dialog_log viewer(nullptr);
        viewer.site = website_manager::instance()->find(1 + run % site_count);
        viewer.findChild<QPushButton*>("btn_error")->click(); // warms the connection
        errors_only.push_back(time_ms([&] { viewer.on_btn_select_clicked(); }));
        all_types.push_back(time_ms([&] { viewer.findChild<QPushButton*>("btn_all")->click(); }));
        rows = viewer.findChild<QTableWidget*>("tableWidget")->rowCount();
    }
    std::printf("log viewer, default span (last 24 hours), table filled with %d rows\n", rows);
    report("range query, errors only", errors_only);
    report("range query, all types (marks 50000 entries seen)", all_types);
    return 0;
}
