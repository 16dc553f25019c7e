#pragma once
// The settings page (fourth page of the main window): whether the engine is
// installed, its version, and installing or reinstalling it from the
// download server. The package is fetched on a detached worker thread and
// unpacked on the user-interface thread.

#include "ui/worker_link.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class setting;
}

class setting : public QWidget {
    Q_OBJECT

public:
    setting();
    ~setting() override;

signals:
    // From the download worker: the published version and the package, or
    // an empty version and empty bytes when either could not be fetched.
    void sig_file_download(QString version, QByteArray arr);

public slots:
    // Shows the engine's state. The main window calls it whenever the
    // settings entry is chosen; virtual so that the window's navigation can
    // be observed on its own.
    virtual void refresh();

private slots:
    void slot_file_download(QString version, QByteArray arr);

private:
    void _on_btn_velquin_install_clicked();
    void start_download();
    // Unpacks the package into core/ and records the version; false when
    // the package cannot be unpacked or holds no engine, with core/ left
    // empty.
    bool install_package(const QString& version, const QByteArray& package);
    void show_install_failed();

    Ui::setting* ui;
    std::shared_ptr<worker_link<setting>> link;
};
