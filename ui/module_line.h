#pragma once
// One row of the module table: shows a module of the catalogue and installs
// it (its zip archive unpacked into core/module/.install/<id>) or removes it
// (that directory moved to the trash). The icon and the archive are fetched
// on detached worker threads and handed back through queued signals.

#include "app/module_entry.h"
#include "ui/worker_link.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class module_line;
}

class module_line : public QWidget {
    Q_OBJECT

public:
    explicit module_line(const module_entry& entry);
    ~module_line() override;

    // The module's install directory exists.
    bool is_installed() const { return installed; }

signals:
    // From the workers: the bytes fetched, or empty bytes on failure (with,
    // for an archive that was refused, the reason).
    void sig_icon_download(QByteArray arr);
    void sig_file_download(QByteArray arr, QString refusal);
    // From the network thread, at most ten times a second: the archive's
    // bytes received and its announced length (0 when unknown).
    void sig_progress(qint64 received, qint64 total);

private slots:
    void slot_icon_download(QByteArray arr);
    void slot_file_download(QByteArray arr, QString refusal);
    void slot_progress(qint64 received, qint64 total);

private:
    void refresh();
    void set_switch(bool on);
    void _on_btn_install_clicked();
    void install();
    void uninstall();
    // Runs `work` on a detached worker; it hands its result to the row
    // through the link.
    void start_worker(std::function<void(worker_link<module_line>&)> work);
    // In the system code page.
    std::string install_dir() const;

    Ui::module_line* ui;
    module_entry entry;
    bool installed;
    std::shared_ptr<worker_link<module_line>> link;
};
