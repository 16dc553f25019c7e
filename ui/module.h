#pragma once
// The extension module page (third page of the main window): the download
// server's module catalogue, one row per module, filtered by group, with the
// number of installed modules counted every second.

#include "tarn/json.h"

#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

namespace Ui {
class module;
}

class module : public QWidget {
    Q_OBJECT

public:
    // Downloads the catalogue before it returns.
    module();
    ~module() override;

private:
    void setup_table();
    void load_catalogue();
    // The groups whose rows are shown, in table order.
    std::vector<std::string> shown_groups() const;
    void rebuild_rows();
    void update_count();
    void _on_btn_create_clicked();

    Ui::module* ui;
    QTimer timer;
    tarn::json catalogue;
};
