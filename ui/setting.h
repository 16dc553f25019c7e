#pragma once
// The settings page (fourth page of the main window): whether the engine is
// installed, its version, and installing or reinstalling it from the
// download server. The steps are the core's (app/engine_installer.h); the
// package is fetched on a worker and unpacked on the user-interface thread.

#include <QWidget>

namespace Ui {
class setting;
}

struct engine_package;

class setting : public QWidget {
    Q_OBJECT

public:
    setting();
    ~setting() override;

public slots:
    // Shows the engine's state. The main window calls it whenever the
    // settings entry is chosen; virtual so that the window's navigation can
    // be observed on its own.
    virtual void refresh();

private:
    void _on_btn_velquin_install_clicked();
    void package_fetched(const engine_package& package);

    Ui::setting* ui;
};
