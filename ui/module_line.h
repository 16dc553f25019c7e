#pragma once
// One row of the module table: shows a module of the catalogue and installs
// it or removes it through the core (app/module_installer.h). The icon and
// the archive are fetched on workers and handed back to the row; a row that
// is gone drops them.

#include "app/module_entry.h"

#include <QByteArray>
#include <QWidget>

#include <cstdint>
#include <functional>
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

private:
    void refresh();
    void set_switch(bool on);
    void _on_btn_install_clicked();
    void install();
    void uninstall();
    void icon_fetched(const QByteArray& bytes);
    void archive_fetched(const QByteArray& bytes);
    // Fetches on a worker and hands the bytes, empty on failure, to `done`.
    void start_download(const std::string& url, std::uint64_t min_bytes, void (module_line::*done)(const QByteArray&));

    Ui::module_line* ui;
    module_entry entry;
    bool installed;
};
