#pragma once
// Last cell of a site list row: the running switch of the site and its
// action menu (访问, 日志, 开发, 编辑, 删除). Dialogs it opens are centred on
// the main window, found under "ui_main".
//
// User-interface thread. The switch's start and stop and the removal run on
// a worker (tarn::qt::run_then_callback), as they wait for the engine; the
// switch says "启动中…" or "停止中…" meanwhile (also while the monitor
// restarts the site, or a stop is under way elsewhere) and ignores clicks.
// Their outcome goes to the site list, not the row: a failure's box comes
// also when the list was rebuilt meanwhile.

#include "app/website.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace Ui {
class website_use;
}

class QAction;
class QMenu;

class website_use : public QWidget {
    Q_OBJECT

public:
    website_use();
    ~website_use() override;

    // The page hands the cell its site, then calls these three in order.
    void init_menu();
    void connect_actions();
    // Shows the switch for the site's running state and remembers it in the
    // switch's "started" property, or the operation under way; a stopped
    // site that failed shows "启动失败" under the switch, with the reason as
    // tooltip. A running engine is adopted (kept running). True when the
    // site runs. Only what differs from what the row shows is shown again.
    bool update_status();
    // The switch's or the removal's work has answered: the row shows the
    // site as it is.
    void end_pending();

private slots:
    void _on_access();
    void _on_log();
    void _on_edit();
    void _on_del();
    void _on_develop();
    void on_btn_other_clicked();

private:
    // The switch acts on the state of the last update, without a fresh check.
    void _on_status_clicked();
    // The switch's text for the operation under way; empty for none.
    QString busy_text();

    Ui::website_use* ui;
    QMenu* action_menu;
    QAction* action_access;
    QAction* action_log;
    QAction* action_edit;
    QAction* action_del;
    QAction* action_develop;
    // What the row shows: the switch's state (none before the first update),
    // its text while busy and the failure under it (empty: none).
    std::optional<bool> shown_running;
    QString shown_busy;
    std::string shown_failure;
    // This row's own start, stop or removal on its worker.
    std::optional<entity::website::phase> pending;

public:
    std::shared_ptr<entity::website> site;
};
