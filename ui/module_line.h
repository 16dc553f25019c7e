#pragma once
// One row of the module table: shows a module of the catalogue and installs
// it (its zip archive unpacked into core/module/.install/<id>) or removes it
// (that directory moved to the trash). The icon and the archive are fetched
// on detached worker threads and handed back through queued signals.

#include "app/module_entry.h"
#include "ui/worker_link.h"

#include <QByteArray>
#include <QWidget>

#include <cstdint>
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
    // From the workers: the bytes fetched, or empty bytes on failure.
    void sig_icon_download(QByteArray arr);
    void sig_file_download(QByteArray arr);

private slots:
    void slot_icon_download(QByteArray arr);
    void slot_file_download(QByteArray arr);

private:
    void refresh();
    void set_switch(bool on);
    void _on_btn_install_clicked();
    void install();
    void uninstall();
    // Fetches on a detached worker and hands the bytes over through `done`.
    void start_download(const std::string& url, std::uint64_t min_bytes, void (module_line::*done)(QByteArray));
    // In the system code page.
    std::string install_dir() const;

    Ui::module_line* ui;
    module_entry entry;
    bool installed;
    std::shared_ptr<worker_link<module_line>> link;
};
