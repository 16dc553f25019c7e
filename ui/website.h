#pragma once
// The site list page (second page of the main window): one row per
// registered site with its name, directory, address and running state, the
// count of sites and of stopped sites, and the button that creates a site.

#include <QTimer>
#include <QWidget>

namespace Ui {
class website;
}

class website : public QWidget {
    Q_OBJECT

public:
    website();
    ~website() override;

    // Rebuilds the table and the count line from the site registry. The page
    // runs it when it is built; the rows call it after an edit or a deletion.
    void reload_list();

private:
    void setup_table();
    // Every row's switch follows its site's running state, and the count
    // line counts what the rows found.
    void refresh_status();
    // The create button: a provisional site, the editor in create mode, and
    // a rebuild shortly after the editor has gone.
    void create_site();

    Ui::website* ui;
    QTimer status_timer;
};
