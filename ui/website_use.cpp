#include "ui/website_use.h"

#include "app/config_keys.h"
#include "app/site_address.h"
#include "app/website_manager.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_website_use.h"
#include "ui/site_names_prompt.h"
#include "ui/website.h"
#include "ui/website_develop.h"
#include "ui/website_dialog_ce.h"
#include "ui/website_dialog_log.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVariant>

namespace {

QWidget* main_window()
{
    return tarn::qt::find_object("ui_main");
}

// The site list that holds `cell`; null when it is in none.
website* site_list_of(QWidget* cell)
{
    for (QWidget* ancestor = cell->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* page = qobject_cast<website*>(ancestor))
            return page;
    }
    return nullptr;
}

// Runs the rebuild of the site list that holds `cell` from the event loop,
// after the slot that asked for it has returned: the rebuild destroys the
// cell, whose menu may still be running the action.
void reload_site_list_later(QWidget* cell, int delay_ms)
{
    if (website* page = site_list_of(cell))
        QTimer::singleShot(delay_ms, page, &website::reload_list);
}

// What the switch's or the removal's outcome is handed to: the list, which
// outlives its rows; a rebuild (a site made elsewhere) may replace the row
// before the engine has answered, and the user must still hear of it.
QObject* outcome_receiver(website_use* row)
{
    QObject* page = site_list_of(row);
    return page ? page : row;
}

// What the switch's work came to: the operation's outcome and, after a
// start, the site's names that do not reach this machine yet.
struct switch_result {
    entity::site_outcome outcome;
    QStringList needing_hosts_lines;

    static switch_result failed(const std::string& reason) { return {entity::site_outcome::failed(reason), {}}; }
};

} // namespace

website_use::website_use()
    : QWidget(nullptr), ui(new Ui::website_use), action_menu(nullptr), action_access(nullptr), action_log(nullptr),
      action_edit(nullptr), action_del(nullptr), action_develop(nullptr)
{
    ui->setupUi(this);
}

website_use::~website_use()
{
    delete ui;
}

void website_use::init_menu()
{
    action_menu = new QMenu(this);
    action_access = new QAction(QStringLiteral("访问"), action_menu);
    action_log = new QAction(QStringLiteral("日志"), action_menu);
    action_edit = new QAction(QStringLiteral("编辑"), action_menu);
    action_del = new QAction(QStringLiteral("删除"), action_menu);
    action_develop = new QAction(QStringLiteral("开发"), action_menu);

    action_menu->addAction(action_access);
    action_menu->addAction(action_log);
    action_menu->addAction(action_develop);
    action_menu->addSeparator();
    action_menu->addAction(action_edit);
    action_menu->addAction(action_del);
    action_menu->setStyleSheet(QStringLiteral("QMenu{background-color:#FFFFFF;border:1px solid #D5D5D5;}"
                                              "QMenu::item{padding:8px 24px;background-color:transparent;}"
                                              "QMenu::item:selected{background-color:#e0e0e0;}"
                                              "QMenu::item:disabled{color:#b0b0b0;}"));
}

void website_use::connect_actions()
{
    connect(action_develop, &QAction::triggered, this, &website_use::_on_develop);
    connect(action_access, &QAction::triggered, this, &website_use::_on_access);
    connect(action_log, &QAction::triggered, this, &website_use::_on_log);
    connect(action_del, &QAction::triggered, this, &website_use::_on_del);
    connect(action_edit, &QAction::triggered, this, &website_use::_on_edit);
    connect(ui->btn_status, &QPushButton::clicked, this, &website_use::_on_status_clicked);
}

QString website_use::busy_text()
{
    switch (pending ? *pending : site->current_phase()) {
    case entity::website::phase::starting:
        return QStringLiteral("启动中…");
    case entity::website::phase::stopping:
        return QStringLiteral("停止中…");
    default:
        return {};
    }
}

void website_use::end_pending()
{
    pending.reset();
    update_status();
}

bool website_use::update_status()
{
    entity::website::clock::time_point as_of;
    const bool running = site->is_running(&as_of);
    if (running)
        site->adopt(as_of);
    const QString busy = busy_text();
    // A new style sheet repaints the whole window through its shadow; once a
    // second for every row that was most of what an idle manager cost. Only
    // what changed is shown again.
    if (shown_running != running || shown_busy != busy) {
        if (busy.isEmpty())
            ui->btn_status->setStyleSheet(form_styles::image_button(running ? QStringLiteral(":/switch_open.png")
                                                                            : QStringLiteral(":/switch_close.png")));
        else
            ui->btn_status->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:0;color:#838383;"
                                                         "font: 9pt \"微软雅黑\";}"));
        ui->btn_status->setText(busy);
        ui->btn_status->setProperty("started", running);
        shown_running = running;
        shown_busy = busy;
    }
    // A site that could not be kept running says so in the row, the reason
    // on hover; the switch starts it afresh.
    const std::string failure = running ? std::string() : site->failure();
    if (failure != shown_failure) {
        const QString reason =
            failure.empty() ? QString() : QStringLiteral("启动失败：") + QString::fromStdString(failure);
        ui->label_failure->setVisible(!failure.empty());
        ui->label_failure->setToolTip(reason);
        ui->btn_status->setToolTip(reason);
        shown_failure = failure;
    }
    return running;
}

void website_use::_on_status_clicked()
{
    if (!busy_text().isEmpty())
        return;
    const bool stopping = ui->btn_status->property("started").toBool();
    if (!stopping && !confirm_user_ports(main_window(), site->ports()))
        return;
    pending = stopping ? entity::website::phase::stopping : entity::website::phase::starting;
    update_status();
    tarn::qt::run_then_callback(
        outcome_receiver(this),
        [site = site, stopping] {
            switch_result result;
            result.outcome = stopping ? site->stop() : site->start();
            // The resolver may take its time: asked here, not on the window's
            // thread.
            if (!stopping && result.outcome)
                result.needing_hosts_lines = hosts_needing_lines(site->domains());
            return result;
        },
        [row = QPointer<website_use>(this), site = site, stopping](const switch_result& result) {
            if (row)
                row->end_pending();
            if (!result.outcome)
                dialog_messagebox::show_error(
                    main_window(), stopping ? QStringLiteral("停止网站失败") : QStringLiteral("启动网站失败"),
                    QString::fromStdString(result.outcome.reason));
            else
                offer_hosts_lines(main_window(), site, result.needing_hosts_lines);
        });
}

void website_use::on_btn_other_clicked()
{
    QTimer repaint;
    repaint.setInterval(100);
    connect(&repaint, &QTimer::timeout, action_menu, [this] { action_menu->update(); });
    repaint.start();
    action_menu->exec(QCursor::pos());
}

void website_use::_on_access()
{
    QDesktopServices::openUrl(QUrl(access_url(*site)));
}

void website_use::_on_log()
{
    if (site->config_value(config_key::log_sqlite) == QLatin1String(config_key::on)) {
        website_dialog_log::open_for(site->id, main_window());
        return;
    }

    dialog_messagebox question(main_window());
    const auto answer =
        question.run(dialog_messagebox::alert, QStringLiteral("提示"),
                     QStringLiteral("网站未开启SQLITE日志，是否继续打开日志文件？"),
                     QStringLiteral("开启SQLITE日志可用于统计分析"), QStringLiteral("打开"), QStringLiteral("取消"));
    if (answer != dialog_messagebox::first_button)
        return;
    const QString log_file = site->text_log_path();
    if (log_file.isEmpty())
        dialog_messagebox::show_warning(main_window(), QStringLiteral("未开启或网站无日志"), QString());
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(log_file));
}

void website_use::_on_edit()
{
    website_dialog_ce editor(main_window());
    editor.open_site(site->id, true);
    reload_site_list_later(this, 0);
}

void website_use::_on_del()
{
    dialog_messagebox question(main_window());
    const auto answer = question.run(dialog_messagebox::alert, QStringLiteral("提示"),
                                     QStringLiteral("是否确认删除 `") + site->name + QStringLiteral("` 网站"),
                                     QStringLiteral("不会删除网站目录，日志、配置及证书会被清空。"),
                                     QStringLiteral("确认"), QStringLiteral("取消"));
    if (answer != dialog_messagebox::first_button || !busy_text().isEmpty())
        return;
    const QStringList domains = site->domains();
    pending = entity::website::phase::stopping;
    update_status();
    // The list, when there is one, receives the outcome: it is alive then.
    website* list = site_list_of(this);
    tarn::qt::run_then_callback(
        outcome_receiver(this), [id = site->id] { return website_manager::instance()->remove(id); },
        [row = QPointer<website_use>(this), list, domains](const entity::site_outcome& outcome) {
            if (row)
                row->end_pending();
            if (outcome)
                offer_hosts_removal(main_window(), domains);
            else
                dialog_messagebox::show_error(main_window(), QStringLiteral("删除网站失败"),
                                              QString::fromStdString(outcome.reason));
            if (list)
                QTimer::singleShot(100, list, &website::reload_list);
        });
}

void website_use::_on_develop()
{
    open_in_editor(*site, main_window());
}
