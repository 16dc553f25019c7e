#pragma once
// The settings page (fourth page of the main window): whether the engine is
// installed, its version, and installing or reinstalling it from the
// download server. The steps are the core's (app/engine_installer.h); the
// package is fetched on a worker and unpacked on the user-interface thread.
//
// Below, the local certificate authority (app/local_authority.h): "信任"
// puts it into every store the browsers and the system read
// (app/trust_stores.h), "取消信任" takes it out, and a line per store says
// what it holds, looked at on a worker whenever the page is shown
// (setting_trust.cpp).

#include <QWidget>

#include <functional>

namespace Ui {
class setting;
}

struct engine_package;

class setting : public QWidget {
    Q_OBJECT

public:
    setting();
    ~setting() override;

signals:
    // On the user-interface thread, after the button shows it: the engine
    // package's bytes received and its announced length (0 when unknown).
    void sig_progress(qint64 received, qint64 total);

public slots:
    // Shows the engine's state. The main window calls it whenever the
    // settings entry is chosen; virtual so that the window's navigation can
    // be observed on its own.
    virtual void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _on_btn_velquin_install_clicked();
    // Looks at the stores on a worker, shows what they hold, then runs `then`.
    void refresh_trust(const std::function<void()>& then);
    // Keeps "信任" and "取消信任" from a second click while one runs.
    void set_trust_busy(bool busy);
    void _on_btn_ca_trust_clicked();
    void _on_btn_ca_untrust_clicked();
    void package_fetched(const engine_package& package);

    Ui::setting* ui;
};
