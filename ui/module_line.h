#pragma once
// One row of the module table: shows a module of the catalogue and installs
// it or removes it through the core (app/module_installer.h). The icon and
// the archive are fetched on workers and handed back to the row; a row that
// is gone drops them.

#include "app/download_bytes.h"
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

signals:
    // On the user-interface thread, after the switch shows it: the archive's
    // bytes received and its announced length (0 when unknown).
    void sig_progress(qint64 received, qint64 total);

private:
    void refresh();
    void set_switch(bool on);
    void _on_btn_install_clicked();
    void install();
    void uninstall();
    void icon_fetched(const QByteArray& bytes);
    void archive_fetched(const package_download& archive);

    Ui::module_line* ui;
    module_entry entry;
    bool installed;
};
