#pragma once
// The log viewer: a modal dialog over one site's log database showing the
// entries of a time span and a type, coloured by type, optionally followed
// live, with each request's client address, status, bytes sent and time
// taken, and narrowed as the user types by a text in the content or the
// client address. Showing all types marks every entry of the site as seen, which is
// what the dashboard's error count goes by.
//
// Threads: the dialog lives on the user-interface thread; its queries run on
// a worker thread of its own (log_view_worker) and their rows come back
// through the event loop. A query started while another runs supersedes it:
// only the newest one fills the table. The poll waits its turn while anything
// is on its way. Destroying the dialog during a query waits for the statement
// in progress, completes a seen-marking that "全部" asked for and drops the
// answers.

#include "app/log_view_worker.h"
#include "app/website.h"
#include "tarn/qt/widget.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <memory>

namespace Ui {
class website_dialog_log;
}

class QModelIndex;
class QPushButton;

class website_dialog_log : public tarn::qt::Widget<QDialog> {
    Q_OBJECT

public:
    // center_on: the window the dialog opens over (the main window); may be
    // null. The dialog opens on "全部" with the last 24 hours as its span.
    explicit website_dialog_log(QWidget* center_on);
    ~website_dialog_log() override;

    // What the row action "日志" does: a viewer over `center_on` on the
    // registry's site `site_id`, its first range query (which marks the
    // site's entries seen), run modally until closed. An id the registry does
    // not know shows an empty table.
    static void open_for(std::int32_t site_id, QWidget* center_on);

    // Moves the dialog's centre onto `center_on`'s centre, if there is one.
    void center();

    // Fills table row `row`: the type's label in its colour, the time, the
    // content (also as tooltip), then the request's facts, blank when the
    // entry has none.
    void append_log_row(int row, int type, const QString& time, const QString& content);
    // Asks for the newest (at most 100) entries above `last_id` of the chosen
    // type and search text, appended oldest first, while auto-refresh is on and nothing else
    // is on its way. Run every second.
    void poll_new_rows();
    // Whether a query or a poll has not yet been answered and shown.
    bool querying() const;

    // The site whose log is shown; set by the caller after construction.
    std::shared_ptr<entity::website> site;

public slots:
    // Empties the table and asks for the chosen type's entries strictly
    // inside the span that hold the search text (at most 1000), which fill it when they arrive; "全部"
    // first marks every entry seen.
    void on_btn_select_clicked();
    // Selects the filter button that sent the click, then runs the range
    // query.
    void _on_set_selected_button();

private:
    void prepare();
    void setup_table();
    // Fills table row `table_row` from an entry and takes its id as the last
    // one shown.
    void append_entry(int table_row, const log_view_entry& entry);
    void send(log_view_request request);
    // On the user-interface thread, for every answer of the worker.
    void show_answer(std::shared_ptr<log_view_answer> answer);
    // Puts the next rows of `filling` into the table; the rest follow on
    // later turns of the event loop.
    void fill_some_rows();
    void on_autoupdate_changed(int state);
    // Copies a cell's text, shows a notice in its place for 1.5 s.
    void copy_cell(const QModelIndex& index);

    Ui::website_dialog_log* ui;
    QWidget* center_on;
    std::array<QPushButton*, 6> filter_buttons;
    QTimer refresh_timer;
    // The search runs once typing pauses, not on every key.
    QTimer search_timer;
    // The type shown; -1 for all types.
    std::int32_t filter_type;
    // Id of the last entry put into the table; 0 for none yet.
    std::int32_t last_id;
    // Tells a cell's pending restore apart from a later copy of the same cell.
    std::uint64_t copy_count;
    // Requests are numbered; the latest range query (or emptying without a
    // site) decides which answers still count.
    std::uint64_t last_sent;
    std::uint64_t last_answered;
    std::uint64_t latest_query;
    // The answer being put into the table, and how many of its entries are.
    std::shared_ptr<log_view_answer> filling;
    std::size_t filled;
    // Last, so that it is joined before anything its answers reach goes.
    std::unique_ptr<log_view_worker> worker;
};
