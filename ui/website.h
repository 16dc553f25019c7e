#pragma once
// The site list page (second page of the main window): one row per site the
// search shows with its name, directory, address and running state, the
// count of all sites and of stopped sites, the search field, the switch that
// shows only the sites that failed to start, and the button that creates a
// site.
//
// A thousand sites must not cost a thousand rows of widgets: the table has
// a row for every site shown, but only the rows in view get their cells,
// when they come into view, and only those are refreshed every second. The
// count line looks at every site again, through one process scan, only when
// an engine process has started or ended since it was made.

#include "app/site_filter.h"
#include "app/website.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Ui {
class website;
}

class website : public QWidget {
    Q_OBJECT

public:
    website();
    ~website() override;

    // Lists the registry's sites anew: the count line, the rows the search
    // shows, and the cells of the rows in view, before it returns. The rows
    // call it after an edit or a deletion.
    void reload_list();
    // What the dashboard's "启动失败" card opens: the search emptied, only
    // the sites that failed to start.
    void show_failed_only();

protected:
    // The rows in view, as the page is shown and as the table is resized.
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setup_table();
    // The filter of the search field and the switch.
    site_filter current_filter() const;
    // Builds the cells of the rows in view that have none, and brings the
    // status of every row in view up to date.
    void show_rows_in_view();
    // The first and one past the last row in view.
    std::pair<int, int> rows_in_view() const;
    void build_row(int row);
    // Every row in view follows its site's running state; the count line
    // counts every site. The list is made anew when the registry gained or
    // lost a site since it was made.
    void refresh_status();
    // The create button: a provisional site, the editor in create mode, and
    // a rebuild shortly after the editor has gone.
    void create_site();

    Ui::website* ui;
    QTimer status_timer;
    // Every registered site, for the count line; those the filter shows, in
    // row order.
    std::vector<std::shared_ptr<entity::website>> all_sites;
    // The registry's generation when the list was made.
    unsigned listed_generation = 0;
    std::vector<std::shared_ptr<entity::website>> listed;
    // The process table's generation the count line was made for.
    std::optional<std::uint64_t> counted_generation;
};
