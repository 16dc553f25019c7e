#pragma once
// The extension module page (third page of the main window): the download
// server's module catalogue, one row per module, filtered by group, with the
// number of installed modules counted every second. The catalogue is
// fetched on a detached worker thread, so that the main window never waits
// for the network; until it arrives the table holds five empty rows.

#include "tarn/json.h"

#include <QByteArray>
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
    // The catalogue's download starts from the event loop.
    module();
    ~module() override;

private:
    // Whether a complete answer came, and its body.
    void catalogue_fetched(bool fetched, const QByteArray& body);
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
    bool catalogue_settled = false;
};
