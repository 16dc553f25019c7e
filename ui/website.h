#pragma once
// The site list page (second page of the main window): one row per
// registered site with its name, directory, address and running state, the
// count of sites and of stopped sites, and the button that creates a site.

#include "app/website.h"

#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <vector>

namespace Ui {
class website;
}

class website : public QWidget {
    Q_OBJECT

public:
    // The page lists the registry's sites at once (the count line, the
    // table's size); their rows are built from the event loop once the
    // window is up, a few at a time, unless reload_list comes first: a
    // hundred rows built in the constructor held the main window back by
    // most of a second.
    website();
    ~website() override;

    // Rebuilds the table and the count line from the site registry, all rows
    // before it returns. The rows call it after an edit or a deletion.
    void reload_list();

private:
    void setup_table();
    // Sizes the table for the registry's sites, with no row built yet, and
    // shows their count line; ends any gradual build still under way.
    void list_sites();
    // Builds the next rows, at most `count` of them, top down.
    void build_rows(std::size_t count);
    // Builds rows for a short while and leaves the rest to
    // build_rest_later, so that the window stays responsive meanwhile.
    void build_rows_gradually();
    // The gradual build goes on from the event loop, unless the list has
    // been made anew meanwhile.
    void build_rest_later();
    // Every row's switch follows its site's running state, and the count
    // line counts what the rows found.
    void refresh_status();
    // The create button: a provisional site, the editor in create mode, and
    // a rebuild shortly after the editor has gone.
    void create_site();

    Ui::website* ui;
    QTimer status_timer;
    // The sites of the table in row order; rows from `next_row` on are not
    // built yet. A gradual build goes on while `build_turn` is its own.
    std::vector<std::shared_ptr<entity::website>> listed;
    std::size_t next_row = 0;
    unsigned build_turn = 0;
};
