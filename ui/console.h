#pragma once
// The dashboard page (first page of the main window): the number of sites
// and the number of unseen errors in their logs, recounted every 3 seconds.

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

private slots:
    void slot_error_count(int count);

private:
    Ui::console* ui;
    QTimer refresh_timer;
    console_error_count error_count;
};
