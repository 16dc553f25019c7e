#include "tools/snapshot/log_shots.h"

#include "app/config_keys.h"
#include "app/website_manager.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tools/snapshot/save_shot.h"
#include "ui/console.h"
#include "ui/website_dialog_log.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QPixmap>
#include <QStandardPaths>

#include <string>

namespace {

struct logged {
    int type;
    const char* content;
};

// Every type, the unknown one included, as a site writes them.
const logged entries[] = {
    {1, "网站启动成功，监听 127.0.0.1:8080"},
    {2, "GET /index.lua 200 3ms"},
    {2, "GET /static/app.css 304 1ms"},
    {6, "print: hello from index.lua"},
    {5, "session 9f3a2c 已创建，过期时间 86400 秒"},
    {4, "慢请求：/api/list 耗时 1250ms"},
    {3, "/www/index.lua:12: attempt to index a nil value (local 'user')"},
    {2, "POST /api/login 200 18ms"},
    {0, "未知类型的日志条目"},
    {3, "数据库连接失败：connection refused"},
    {1, "配置已重新加载"},
    {6, "print: 3 rows fetched"},
};

// A site logging into HOME/logs/<id>, its log database holding `entries`
// over the last three hours; 0 on failure, else its id.
int make_logged_site(const QString& name)
{
    const auto site = website_manager::instance()->add(name);
    if (!site)
        return 0;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString log_dir = home + QStringLiteral("/logs/") + QString::number(site->id);
    tarn::create_dirs(log_dir.toStdString());
    site->save_config({{config_key::site_dir, home},
                       {config_key::domains, "demo.test"},
                       {config_key::domain_port("demo.test"), "8080"},
                       {config_key::log_enable, "1"},
                       {config_key::log_sqlite, "1"},
                       {config_key::log_dir, log_dir}});
    tarn::sqlite db;
    if (!db.open((log_dir + QStringLiteral("/log.db")).toStdString()) || !db.exec(engine::log_table_schema))
        return 0;
    const QDateTime start = QDateTime::currentDateTime().addSecs(-3 * 3600);
    int n = 0;
    for (const logged& e : entries) {
        const QString stamp = start.addSecs(97 * n++).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!db.exec_bound("INSERT INTO log (type, content, create_at) VALUES (?, ?, ?)",
                           {std::to_string(e.type), e.content, stamp.toStdString()}))
            return 0;
    }
    return site->id;
}

// The dashboard once its error count has arrived from the counting thread.
bool shoot_dashboard(const QDir& out)
{
    console page;
    auto* errors = page.findChild<QLabel*>(QStringLiteral("label_error_size"));
    errors->clear();
    page.refresh();
    return wait_for([errors] { return !errors->text().isEmpty(); }, 10000)
        && save_shot(page.grab(), out, QStringLiteral("dashboard_with_numbers"));
}

// The log viewer as the row action opens it: all types of the last 24 hours.
bool shoot_log_viewer(const QDir& out, int site_id)
{
    website_dialog_log viewer(nullptr);
    viewer.site = website_manager::instance()->find(site_id);
    viewer.on_btn_select_clicked();
    if (!wait_for([&viewer] { return !viewer.querying(); }, 10000))
        return false;
    viewer.show();
    QApplication::processEvents();
    return save_shot(viewer.grab(), out, QStringLiteral("log_viewer"));
}

} // namespace

bool shoot_logs(const QDir& out)
{
    if (!prepare_data_root())
        return false;
    const int shown = make_logged_site(QStringLiteral("示例网站"));
    // The dashboard comes first: the viewer marks its site's entries seen.
    return shown && make_logged_site(QStringLiteral("博客")) && shoot_dashboard(out) && shoot_log_viewer(out, shown);
}
