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
    // an empty version and empty bytes when either could not be fetched or
    // the package was refused (then `refusal` says why).
    void sig_file_download(QString version, QByteArray arr, QString refusal);
    // From the network thread, at most ten times a second: the package's
    // bytes received and its announced length (0 when unknown).
    void sig_progress(qint64 received, qint64 total);

public slots:
    // Shows the engine's state. The main window calls it whenever the
    // settings entry is chosen; virtual so that the window's navigation can
    // be observed on its own.
    virtual void refresh();

private slots:
    void slot_file_download(QString version, QByteArray arr, QString refusal);
    void slot_progress(qint64 received, qint64 total);

private:
    void _on_btn_velquin_install_clicked();
    void start_download();
    // Unpacks the package into core/ and records the version; false when
    // the package cannot be unpacked or holds no engine, with core/ left
    // empty.
    bool install_package(const QString& version, const QByteArray& package);
    // The manual way, or the refusal when the package was refused.
    void show_install_failed(const QString& refusal);

    Ui::setting* ui;
    std::shared_ptr<worker_link<setting>> link;
};
