#pragma once
// The dashboard page (first page of the main window): the number of sites,
// the number of unseen errors in their logs and the number of sites that
// failed to start, recounted every 3 seconds while the page is shown. The
// last card leads to the site list showing those sites. Below, the requests
// and errors per hour of the last 24 hours, of all sites or of the one
// chosen; their figures come with the error count, from its thread.

#include "app/console_error_count.h"

#include <QTimer>
#include <QWidget>

namespace Ui {
class console;
}

class console : public QWidget {
    Q_OBJECT

public:
    console();
    ~console() override;

public slots:
    // Shows the number of sites at once and starts a recount of the unseen
    // errors, which the page shows when it arrives. The main window calls it
    // when it is built and whenever the dashboard entry is chosen; virtual so
    // that the window's navigation can be observed on its own.
    virtual void refresh();

signals:
    // From the counting thread: the sum of a finished count.
    void sig_error_count(int count);
    // The "启动失败" card was clicked.
    void failed_sites_chosen();

private slots:
    void slot_error_count(int count);

protected:
    // A click anywhere on the "启动失败" card.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // On the user-interface thread, for every count that arrives.
    void show_figures(const dashboard_figures& figures);
    // The selector lists "全部网站" and each site that logs, in id order;
    // the chosen site stays chosen.
    void list_sites_in_selector();
    // The chart draws the chosen site's day, or the sum of all.
    void show_chosen_day();

    Ui::console* ui;
    dashboard_figures figures;
    QTimer refresh_timer;
    console_error_count error_count;
};
