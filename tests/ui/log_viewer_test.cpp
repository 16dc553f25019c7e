// The log viewer on log databases the tests write: the range query and its
// bounds, the type filters and what they mark seen, labels and colours, the
// poll, the auto-refresh switch, the copy action and the row action's entry.

#include "tests/app/qt_print.h"
#include "tests/ui/log_test_home.h"
#include "ui/forms/ui_website_dialog_log.h"
#include "ui/website_dialog_log.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using log_test::entry;
using log_test::log_writer;

// The range query excludes both bounds, so entries written exactly at span_start or span_end never
// show. The constants use the same fixed "yyyy-MM-dd HH:mm:ss" form the viewer's edits are set
// with.
const char* const span_start = "2024-03-01 00:00:00";
const char* const span_end = "2024-03-02 00:00:00";
// A time strictly between the two bounds, used wherever an entry must appear in the range query.
const char* const inside = "2024-03-01 12:00:00";

// Each test gets a registered site "demo" with SQLite logging on, and a writer on that site's log
// directory, so whatever the writer adds is what the viewer reads.
class log_viewer : public log_test::log_home {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it lays out HOME and the registry that make_site and
        // log_dir rely on.
        log_home::SetUp();
        site = make_site(QStringLiteral("demo"));
        // log_dir must be asked after make_site, since it returns the directory make_site gave the
        // site.
        writer = std::make_unique<log_writer>(log_dir(QStringLiteral("demo")));
    }

    // A viewer on the site with the test's span, before any query.
    std::unique_ptr<website_dialog_log> open_viewer()
    {
        // No parent, so the unique_ptr alone owns and destroys the viewer at the end of the test.
        auto viewer = std::make_unique<website_dialog_log>(nullptr);
        // Setting the site directly runs no query; the test decides when the first one happens.
        viewer->site = site;
        // The format string must match the constants' layout, or fromString gives an invalid
        // QDateTime and the span is wrong.
        edit(*viewer, "dateTimeEdit_start")->setDateTime(QDateTime::fromString(span_start, "yyyy-MM-dd HH:mm:ss"));
        edit(*viewer, "dateTimeEdit_end")->setDateTime(QDateTime::fromString(span_end, "yyyy-MM-dd HH:mm:ss"));
        return viewer;
    }

    // These lookups go by object name in the form; a renamed widget gives nullptr and the test
    // crashes where it is used.
    static QTableWidget* table(QWidget& viewer) { return viewer.findChild<QTableWidget*>("tableWidget"); }
    static QPushButton* button(QWidget& viewer, const char* name)
    {
        return viewer.findChild<QPushButton*>(QString::fromUtf8(name));
    }
    static QDateTimeEdit* edit(QWidget& viewer, const char* name)
    {
        return viewer.findChild<QDateTimeEdit*>(QString::fromUtf8(name));
    }
    static QCheckBox* auto_refresh(QWidget& viewer) { return viewer.findChild<QCheckBox*>("checkBox_autoupdate"); }

    // Waits until everything the viewer asked for has been answered and shown.
    static void settle(website_dialog_log& viewer)
    {
        // Runs the event loop until querying() turns false, for up to 10 s. Because ASSERT_TRUE
        // inside a void helper only returns from the helper, the calling test goes on after a
        // timeout and its own checks then fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.querying(); }, 10000)) << "no answer";
    }
    // The range query, a filter button, a poll: each until it has been shown.
    static void select(website_dialog_log& viewer)
    {
        // Calls the slot directly rather than clicking, so this works even while the query button
        // is disabled.
        viewer.on_btn_select_clicked();
        settle(viewer);
    }
    static void choose(website_dialog_log& viewer, const char* name)
    {
        // A real click goes through the button's signal, so the form's connections are exercised
        // as well.
        button(viewer, name)->click();
        settle(viewer);
    }
    static void poll(website_dialog_log& viewer)
    {
        // Calls the poll directly instead of waiting for the auto-refresh timer; it still does
        // nothing while auto-refresh is off.
        viewer.poll_new_rows();
        settle(viewer);
    }

    // The texts of one column, top to bottom.
    static std::vector<std::string> column(QWidget& viewer, int index)
    {
        // A missing item is recorded as "<no item>", so a gap shows up in the comparison instead
        // of dereferencing null.
        std::vector<std::string> texts;
        QTableWidget* t = table(viewer);
        for (int row = 0; row < t->rowCount(); ++row)
            texts.push_back(t->item(row, index) ? t->item(row, index)->text().toStdString() : "<no item>");
        return texts;
    }

    std::shared_ptr<entity::website> site;
    std::unique_ptr<log_writer> writer;
};

TEST_F(log_viewer, range_query_shows_only_entries_strictly_inside_the_span)
{
    // One second on each side of both bounds; only the two entries at 00:00:01 and 23:59:59 lie
    // strictly inside.
    writer->add({"2", "2024-02-29 23:59:59", "before"});
    writer->add({"2", span_start, "at start"});
    writer->add({"2", "2024-03-01 00:00:01", "just after start"});
    writer->add({"2", "2024-03-01 23:59:59", "just before end"});
    writer->add({"2", span_end, "at end"});
    writer->add({"2", "2024-03-02 00:00:01", "after"});

    auto viewer = open_viewer();
    select(*viewer);

    // Column 2 holds the content and column 1 the time, both in stored order.
    EXPECT_EQ((std::vector<std::string>{"just after start", "just before end"}), column(*viewer, 2));
    EXPECT_EQ((std::vector<std::string>{"2024-03-01 00:00:01", "2024-03-01 23:59:59"}), column(*viewer, 1));
}

// The engine owns log.db and its indexes; the viewer only reads and marks.
TEST_F(log_viewer, leaves_the_schema_of_the_engines_database_as_it_found_it)
{
    writer->add({"2", inside, "inside"});
    auto viewer = open_viewer();
    select(*viewer);
    EXPECT_EQ((std::vector<std::string>{"inside"}), column(*viewer, 2));
    // An empty index list holds only if the viewer created no index, since the writer's table is
    // made without one.
    EXPECT_TRUE(writer->rows("SELECT name FROM sqlite_master WHERE type = 'index'").empty());
}

TEST_F(log_viewer, range_query_shows_at_most_1000_entries_in_stored_order)
{
    // 1200 entries share one time and get rising ids. With the limit of 1000 in stored order,
    // entries 1 to 1000 show and 1001 to 1200 are cut.
    writer->add_many(1200, 2, inside, "entry ");

    auto viewer = open_viewer();
    select(*viewer);

    const std::vector<std::string> contents = column(*viewer, 2);
    ASSERT_EQ(1000u, contents.size());
    EXPECT_EQ("entry 1", contents.front());
    EXPECT_EQ("entry 1000", contents.back());
}

TEST_F(log_viewer, each_filter_button_shows_its_type_and_all_shows_every_type)
{
    // Types 5, 9 and "abc" have no button of their own, so they can only appear under btn_all.
    for (const char* type : {"1", "2", "3", "4", "5", "6", "9", "abc"})
        writer->add({type, inside, std::string("type ") + type});

    struct filter_case {
        const char* button;
        std::vector<std::string> contents;
    };
    const filter_case cases[] = {
        {"btn_error", {"type 3"}},
        {"btn_warn", {"type 4"}},
        {"btn_normal", {"type 2"}},
        {"btn_success", {"type 1"}},
        {"btn_lua", {"type 6"}},
        {"btn_all", {"type 1", "type 2", "type 3", "type 4", "type 5", "type 6", "type 9", "type abc"}},
    };
    auto viewer = open_viewer();
    // One viewer serves all cases, so each click must also reset the previous button's style;
    // every button's style is checked after every click.
    for (const filter_case& c : cases) {
        choose(*viewer, c.button);
        EXPECT_EQ(c.contents, column(*viewer, 2)) << c.button;
        for (const char* other : {"btn_all", "btn_error", "btn_warn", "btn_normal", "btn_success", "btn_lua"}) {
            // Converting to std::string makes the comparison one of text, not of pointers.
            const char* expected = other == std::string(c.button) ? website_dialog_log_styles::selected_filter
                                                                  : website_dialog_log_styles::unselected_filter;
            EXPECT_EQ(QString::fromUtf8(expected), button(*viewer, other)->styleSheet())
                << other << " after " << c.button;
        }
    }
}

TEST_F(log_viewer, rows_show_the_label_and_colour_of_their_type)
{
    struct look_case {
        const char* type;
        const char* label;
        const char* colour;
    };
    // The cases are written in row order, so row n of the table is case n. Types 0, 7 and "abc"
    // share the fallback label and colour.
    const look_case cases[] = {
        {"1", "[SUCC ] ", "#1d953f"}, {"2", "[INFO ] ", "#000000"}, {"3", "[ERROR] ", "#e3170d"},
        {"4", "[WARN ] ", "#ff8000"}, {"5", "[DEBUG] ", "#8a2be2"}, {"6", "[LUA  ] ", "#0000ff"},
        {"0", "[NONE ] ", "#cccccc"}, {"7", "[NONE ] ", "#cccccc"}, {"abc", "[NONE ] ", "#cccccc"},
    };
    for (const look_case& c : cases)
        writer->add({c.type, inside, std::string("content of ") + c.type});

    auto viewer = open_viewer();
    select(*viewer);

    QTableWidget* t = table(*viewer);
    // With the counts equal, indexing cases by row cannot run past the array.
    ASSERT_EQ(static_cast<int>(std::size(cases)), t->rowCount());
    for (int row = 0; row < t->rowCount(); ++row) {
        const look_case& c = cases[row];
        QTableWidgetItem* label = t->item(row, 0);
        EXPECT_EQ(c.label, label->text().toStdString()) << c.type;
        EXPECT_EQ(c.colour, label->foreground().color().name().toStdString()) << c.type;
        EXPECT_EQ(75, label->font().weight()) << c.type;
        EXPECT_EQ(Qt::AlignCenter, label->textAlignment()) << c.type;
        EXPECT_EQ(inside, t->item(row, 1)->text().toStdString());
        EXPECT_EQ(Qt::AlignCenter, t->item(row, 1)->textAlignment());
        // The full content is checked through the tooltip of the content cell.
        EXPECT_EQ(std::string("content of ") + c.type, t->item(row, 2)->toolTip().toStdString());
    }
}

TEST_F(log_viewer, all_marks_every_entry_seen_and_a_single_type_marks_nothing)
{
    // Three unseen entries: one inside the span and two outside it. The fourth is already seen
    // (flag 1).
    writer->add({"3", inside, "error inside"});
    writer->add({"3", "2023-01-01 00:00:00", "error long before"});
    writer->add({"2", "2025-01-01 00:00:00", "info after"});
    writer->add({"3", inside, "seen already", 1});

    auto viewer = open_viewer();
    choose(*viewer, "btn_error");
    // A single-type filter marks nothing, even for entries it shows.
    EXPECT_EQ(3, writer->count("flag = 0"));
    choose(*viewer, "btn_warn");
    EXPECT_EQ(3, writer->count("flag = 0"));

    choose(*viewer, "btn_all");
    // btn_all marks every entry, including those outside the span, which gives 4 seen and 0
    // unseen.
    EXPECT_EQ(0, writer->count("flag = 0"));
    EXPECT_EQ(4, writer->count("flag = 1"));
}

TEST_F(log_viewer, poll_appends_the_newest_100_entries_above_the_last_shown_oldest_first)
{
    // The initial filter covers all types, so this select also marks the three old entries seen.
    writer->add_many(3, 2, inside, "old ");
    auto viewer = open_viewer();
    select(*viewer);
    ASSERT_EQ(3, table(*viewer)->rowCount());

    // These lie after the span, so only a poll can bring them in.
    writer->add_many(250, 2, "2030-01-01 00:00:00", "new ");
    poll(*viewer);
    // With auto-refresh off the poll leaves the table as it was.
    EXPECT_EQ(3, table(*viewer)->rowCount()) << "auto-refresh is off";

    auto_refresh(*viewer)->setChecked(true);
    poll(*viewer);
    std::vector<std::string> expected{"old 1", "old 2", "old 3"};
    // The poll takes the newest 100 above the last shown id, which are "new 151" to "new 250", and
    // appends them oldest first.
    for (int n = 151; n <= 250; ++n)
        expected.push_back("new " + std::to_string(n));
    EXPECT_EQ(expected, column(*viewer, 2));

    poll(*viewer);
    // 3 old plus 100 polled; a second poll finds nothing above "new 250".
    EXPECT_EQ(103, table(*viewer)->rowCount()) << "nothing newer";
    // All 250 new entries are still unseen, since only the range query under btn_all marks.
    EXPECT_EQ(250, writer->count("flag = 0")) << "polls never mark entries seen";
}

TEST_F(log_viewer, poll_follows_the_chosen_type_and_starts_from_the_newest_when_nothing_was_shown)
{
    // 120 errors and 5 infos, all after the span, so btn_error shows nothing and the last shown id
    // stays unset.
    writer->add_many(120, 3, "2030-01-01 00:00:00", "error ");
    writer->add_many(5, 2, "2030-01-01 00:00:00", "info ");

    auto viewer = open_viewer();
    choose(*viewer, "btn_error");
    ASSERT_EQ(0, table(*viewer)->rowCount()) << "all entries lie after the span";
    auto_refresh(*viewer)->setChecked(true);
    poll(*viewer);

    const std::vector<std::string> contents = column(*viewer, 2);
    ASSERT_EQ(100u, contents.size());
    // With no row shown the poll starts from the newest: of 120 errors the newest 100 are errors
    // 21 to 120.
    EXPECT_EQ("error 21", contents.front());
    EXPECT_EQ("error 120", contents.back());
    // 120 errors plus 5 infos, none marked by the filter or the poll.
    EXPECT_EQ(125, writer->count("flag = 0")) << "polls never mark entries seen";
}

TEST_F(log_viewer, auto_refresh_polls_every_second_until_switched_off)
{
    auto viewer = open_viewer();
    select(*viewer);
    auto_refresh(*viewer)->setChecked(true);

    writer->add({"4", "2030-01-01 00:00:00", "arrived"});
    // The timer poll has up to 5 s to bring in the new entry.
    EXPECT_TRUE(QTest::qWaitFor([&] { return table(*viewer)->rowCount() == 1; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"arrived"}), column(*viewer, 2));

    auto_refresh(*viewer)->setChecked(false);
    writer->add({"4", "2030-01-01 00:00:01", "not polled"});
    // 2.5 s spans more than two one-second periods, so a timer that was still running would have
    // appended "not polled".
    QTest::qWait(2500);
    EXPECT_EQ(1, table(*viewer)->rowCount());
}

TEST_F(log_viewer, auto_refresh_disables_the_span_and_query_but_not_the_filters)
{
    writer->add({"3", inside, "an error"});
    writer->add({"2", inside, "an info"});
    auto viewer = open_viewer();
    // These three are disabled while auto-refresh is on; the filter buttons stay usable.
    QWidget* span_and_query[] = {edit(*viewer, "dateTimeEdit_start"), edit(*viewer, "dateTimeEdit_end"),
                                 button(*viewer, "btn_select")};

    auto_refresh(*viewer)->setChecked(true);
    for (QWidget* w : span_and_query)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    choose(*viewer, "btn_error");
    EXPECT_EQ((std::vector<std::string>{"an error"}), column(*viewer, 2));

    auto_refresh(*viewer)->setChecked(false);
    for (QWidget* w : span_and_query)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    writer->add({"3", inside, "a second error"});
    // The error filter chosen during auto-refresh stays in force, so the re-enabled query shows
    // both errors and not the info entry.
    choose(*viewer, "btn_select");
    EXPECT_EQ((std::vector<std::string>{"an error", "a second error"}), column(*viewer, 2));
}

// The viewer is shown and exposed, so cells have real geometry and mouse events land on them.
class log_viewer_copy : public log_viewer {
protected:
    // A shown viewer with two entries: an info and an error.
    std::unique_ptr<website_dialog_log> shown_viewer()
    {
        // Row 0 is the info entry and row 1 the error, in stored order.
        writer->add({"2", inside, "first entry text"});
        writer->add({"3", inside, "the error"});
        auto viewer = open_viewer();
        select(*viewer);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        return viewer;
    }

    static void double_click(QWidget& viewer, int row, int column)
    {
        QTableWidget* t = table(viewer);
        // The item's visual rectangle is in viewport coordinates, which is why the events below go
        // to the viewport.
        const QRect cell = t->visualItemRect(t->item(row, column));
        // A double click as the window system delivers it: a click, then
        // the double-click event.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    static QString cell(QWidget& viewer, int row, int column) { return table(viewer)->item(row, column)->text(); }
};

// The text a copied cell shows until it is restored.
const QString notice = QStringLiteral("[已复制到剪辑版]");

TEST_F(log_viewer_copy, double_click_copies_the_text_and_restores_the_cell_after_1_5_s)
{
    auto viewer = shown_viewer();
    // Clearing first keeps a stale clipboard value from passing the check.
    QApplication::clipboard()->clear();

    double_click(*viewer, 0, 2);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
    EXPECT_EQ(notice, cell(*viewer, 0, 2));

    // At 1 s the notice is still shown; the restore must then come within the next 5 s.
    QTest::qWait(1000);
    EXPECT_EQ(notice, cell(*viewer, 0, 2)) << "restored before 1.5 s";
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(*viewer, 0, 2) == QStringLiteral("first entry text"); }, 5000));

    // Row 1, column 1 is the time cell of the error entry, so the clipboard gets that time.
    double_click(*viewer, 1, 1);
    EXPECT_EQ(QString::fromUtf8(inside), QApplication::clipboard()->text()) << "any cell copies its own text";
}

TEST_F(log_viewer_copy, copying_a_cell_again_during_its_notice_copies_and_restores_the_entry)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    QTest::qWait(500);
    // The second copy hits the cell while it shows the notice; the clipboard must still get the
    // entry's text, not the notice.
    double_click(*viewer, 0, 2);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(*viewer, 0, 2) == QStringLiteral("first entry text"); }, 5000));
    // A further 1.5 s shows that no later restore puts the notice back or overwrites the entry.
    QTest::qWait(1500);
    EXPECT_EQ(QStringLiteral("first entry text"), cell(*viewer, 0, 2));
}

TEST_F(log_viewer_copy, a_refill_before_the_restore_keeps_the_new_rows)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    // Refilling with the error filter replaces row 0 while the restore is still pending.
    choose(*viewer, "btn_error");
    ASSERT_EQ(QStringLiteral("the error"), cell(*viewer, 0, 2));

    // Waits past the restore time; the pending restore must not write the old text into the new
    // row.
    QTest::qWait(2500);
    EXPECT_EQ(QStringLiteral("the error"), cell(*viewer, 0, 2));
    EXPECT_EQ(1, table(*viewer)->rowCount());
}

TEST_F(log_viewer_copy, closing_the_dialog_before_the_restore_is_harmless)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    // The dialog is closed and destroyed while its restore is pending.
    viewer->close();
    viewer.reset();
    // Lets a pending restore come due after destruction; the test passes if nothing crashes and
    // the clipboard is kept.
    QTest::qWait(2500);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
}

// A request's facts are the last four columns; an entry that is no request
// leaves them blank.
TEST_F(log_viewer, shows_each_requests_client_status_bytes_and_time_and_blanks_elsewhere)
{
    // Two requests with their four extra columns. The third entry, added without them, leaves
    // those columns NULL, which shows as blank cells.
    writer->exec("INSERT INTO log (type, content, create_at, client_addr, status, bytes_sent, duration_ms) VALUES "
                 "(1, 'GET / 200', '2024-03-01 12:00:00', '127.0.0.1', 200, 5120, 0), "
                 "(3, 'GET /x 404', '2024-03-01 12:00:01', '::1', 404, 0, 17)");
    writer->add({"6", "2024-03-01 12:00:02", "print from a page"});

    auto viewer = open_viewer();
    select(*viewer);

    EXPECT_EQ((std::vector<std::string>{"127.0.0.1", "::1", ""}), column(*viewer, 3));
    EXPECT_EQ((std::vector<std::string>{"200", "404", ""}), column(*viewer, 4));
    // Zero shows as "0" and "0 ms"; only NULL gives a blank cell.
    EXPECT_EQ((std::vector<std::string>{"5120", "0", ""}), column(*viewer, 5));
    EXPECT_EQ((std::vector<std::string>{"0 ms", "17 ms", ""}), column(*viewer, 6));
    // The header texts of columns 0 to 6, in order.
    const QStringList headers = {"类型", "时间", "内容", "客户端地址", "状态", "发送字节", "耗时"};
    for (int c = 0; c < headers.size(); ++c)
        EXPECT_EQ(headers[c], table(*viewer)->horizontalHeaderItem(c)->text());
}

// A log.db an engine wrote before the request columns: it opens, its facts
// are blank, the search goes by the content alone, and the viewer adds
// nothing to it (an older manager reads it as before).
TEST_F(log_viewer, an_old_log_without_request_columns_shows_blanks_and_is_left_as_it_was)
{
    // Replaces the writer's table with the schema that lacks the request columns.
    writer->exec("DROP TABLE log");
    const std::string old_schema = "CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                                   "flag INTEGER DEFAULT 0, content TEXT, create_at TEXT)";
    writer->exec(old_schema);
    writer->add({"1", inside, "GET /old 200"});
    writer->add({"3", inside, "GET /gone 404"});

    auto viewer = open_viewer();
    select(*viewer);
    EXPECT_EQ((std::vector<std::string>{"GET /old 200", "GET /gone 404"}), column(*viewer, 2));
    for (int c = 3; c <= 6; ++c)
        EXPECT_EQ((std::vector<std::string>{"", ""}), column(*viewer, c)) << "column " << c;

    // Matches "GET /gone 404" in any letter case.
    viewer->findChild<QLineEdit*>("lineEdit_search")->setText("GONE");
    select(*viewer);
    EXPECT_EQ((std::vector<std::string>{"GET /gone 404"}), column(*viewer, 2));

    // The stored CREATE text is compared exactly, so any column the viewer added would change it.
    EXPECT_EQ(old_schema, writer->rows("SELECT sql FROM sqlite_master WHERE name = 'log'").front()["sql"]);
    // The initial filter covers all types, so the plain select marks both entries.
    EXPECT_EQ(0, writer->count("flag = 0")) << "all types still mark every entry seen";
}

// Typing narrows the span's entries to those whose content or client
// address holds the text, in any case of its letters, once typing pauses;
// the poll follows the same text, and an emptied field shows all again.
TEST_F(log_viewer, search_narrows_the_span_and_the_poll_to_the_text_in_content_or_client)
{
    // Two entries hold "login" in different cases. The third has a NULL client address, and the
    // fourth matches "192.168" only through its client.
    writer->exec("INSERT INTO log (type, content, create_at, client_addr) VALUES "
                 "(1, 'GET /Login 200', '2024-03-01 12:00:00', '10.0.0.1'), "
                 "(1, 'GET /home 200', '2024-03-01 12:00:01', '10.0.0.2'), "
                 "(2, 'login 失败', '2024-03-01 12:00:02', NULL), "
                 "(1, 'GET /home 200', '2024-03-01 12:00:03', '192.168.1.9')");
    auto viewer = open_viewer();
    select(*viewer);
    ASSERT_EQ(4, table(*viewer)->rowCount());

    auto* search = viewer->findChild<QLineEdit*>("lineEdit_search");
    QTest::keyClicks(search, "LOGIN");
    // Typing starts the query only after a pause, so the wait is for both the narrowed count and
    // an idle viewer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table(*viewer)->rowCount() == 2 && !viewer->querying(); }, 5000));
    EXPECT_EQ((std::vector<std::string>{"GET /Login 200", "login 失败"}), column(*viewer, 2));

    search->setText("192.168");
    select(*viewer);
    // This match comes from the client column (3), not from the content.
    EXPECT_EQ((std::vector<std::string>{"192.168.1.9"}), column(*viewer, 3));

    search->setText("失败");
    select(*viewer);
    // Both lie after the span; only the one holding the search text may be polled in, and "fine"
    // must stay out.
    writer->exec("INSERT INTO log (type, content, create_at) VALUES "
                 "(2, '又一次失败', '2030-01-01 00:00:00'), (2, 'fine', '2030-01-01 00:00:00')");
    auto_refresh(*viewer)->setChecked(true);
    poll(*viewer);
    EXPECT_EQ((std::vector<std::string>{"login 失败", "又一次失败"}), column(*viewer, 2));

    auto_refresh(*viewer)->setChecked(false);
    // With the search emptied, all four entries in the span return; the 2030 entries stay out of
    // the range query.
    search->clear();
    select(*viewer);
    EXPECT_EQ(4, table(*viewer)->rowCount());
}

TEST_F(log_viewer, a_site_without_a_log_database_shows_an_empty_table_and_no_message)
{
    // "never ran" has logging on but no log.db; "quiet" has logging off.
    const auto without_file = make_site(QStringLiteral("never ran"));
    const auto logging_off = make_site(QStringLiteral("quiet"), false);
    for (const auto& s : {without_file, logging_off}) {
        auto viewer = open_viewer();
        // Replaces the "demo" site that open_viewer set.
        viewer->site = s;
        select(*viewer);
        auto_refresh(*viewer)->setChecked(true);
        poll(*viewer);
        choose(*viewer, "btn_error");
        EXPECT_EQ(0, table(*viewer)->rowCount()) << s->name.toStdString();
        // No modal and no visible top-level window means no error message was shown for the
        // missing database.
        EXPECT_EQ(nullptr, QApplication::activeModalWidget());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

TEST_F(log_viewer, open_for_shows_the_registry_site_centred_on_all_types_and_marks_them_seen)
{
    // One entry an hour old and one from 2020. One row shown means the span open_for chooses
    // covers the first but not the second.
    writer->add({"3", QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                 "an hour ago"});
    writer->add({"3", "2020-01-01 00:00:00", "long ago"});
    QWidget main_window;
    main_window.setGeometry(100, 100, 1200, 800);

    int rows = -1;
    QString title;
    QPoint centre;
    // The dialog is modal, so its state is captured inside this callback. open_for returns only
    // after the close click, and the checks follow then.
    test_support::on_next_modal([&](QWidget* modal) {
        settle(*qobject_cast<website_dialog_log*>(modal));
        rows = table(*modal)->rowCount();
        title = modal->windowTitle();
        centre = modal->geometry().center();
        QTest::mouseClick(button(*modal, "btn_close"), Qt::LeftButton);
    });
    website_dialog_log::open_for(site->id, &main_window);

    EXPECT_EQ(1, rows);
    EXPECT_EQ(QStringLiteral("日志"), title);
    // The dialog is centred on the window passed to open_for.
    EXPECT_EQ(main_window.geometry().center(), centre);
    // Both entries are marked, the one outside the span as well, because open_for uses the
    // all-types filter.
    EXPECT_EQ(0, writer->count("flag = 0"));
}

// The viewer against the statements it always ran, run here directly on a
// second database written alike (no index, no thread): for every filter and
// span, the same rows in the same order, the same seen-marking, and polls
// that append the same entries above the same last id. The times run
// backwards against the ids in part, so that an order by time would show.
TEST_F(log_viewer, shows_what_the_plain_statements_show_for_every_filter_span_and_poll)
{
    // A second log.db in its own directory, on which the expected results are computed by plain
    // statements.
    log_writer reference(make_dir("reference"));
    const auto both = [&](const entry& e) {
        writer->add(e);
        reference.add(e);
    };
    // Written in transactions: one commit per entry takes minutes.
    const auto in_both = [&](const char* sql) {
        writer->exec(sql);
        reference.exec(sql);
    };
    in_both("BEGIN");
    for (int n = 0; n < 1200; ++n) {
        // Times fall by 30 s as ids rise: entry 1199 lies 35,970 s before noon, at 02:00:30, still
        // inside the span. Every 7th entry is an error and every 3rd is already seen.
        const QDateTime at = QDateTime::fromString(inside, "yyyy-MM-dd HH:mm:ss").addSecs(-n * 30);
        both({n % 7 == 0 ? "3" : "2", at.toString("yyyy-MM-dd HH:mm:ss").toStdString(), "back " + std::to_string(n),
              n % 3 == 0 ? 1 : 0});
    }
    // Five entries per type at and around both bounds, so bound handling is checked for every
    // type.
    for (const char* type : {"1", "2", "3", "4", "5", "6", "9", "abc"}) {
        both({type, span_start, std::string("at start ") + type});
        both({type, "2024-03-01 00:00:01", std::string("after start ") + type});
        both({type, "2024-03-01 18:00:00", std::string("evening ") + type});
        both({type, span_end, std::string("at end ") + type});
        both({type, "2024-03-02 00:00:01", std::string("after end ") + type});
    }
    in_both("COMMIT");

    struct query_case {
        const char* button;
        int type;
        const char* start;
        const char* end;
    };
    // A type of -1 stands for btn_all. The last case's span holds no entry at all.
    const query_case cases[] = {
        {"btn_error", 3, span_start, span_end},
        {"btn_normal", 2, span_start, span_end},
        {"btn_warn", 4, span_start, span_end},
        {"btn_success", 1, span_start, span_end},
        {"btn_lua", 6, "2024-03-01 00:00:01", "2024-03-01 18:00:00"},
        {"btn_all", -1, span_start, span_end},
        {"btn_all", -1, "2024-03-01 11:00:00", "2024-03-02 00:00:01"},
        {"btn_error", 3, "2024-03-01 00:00:00", "2024-03-03 00:00:00"},
        {"btn_normal", 2, "2025-01-01 00:00:00", "2025-01-02 00:00:00"},
    };
    auto viewer = open_viewer();
    std::int32_t reference_last_id = 0;
    int added = 0;
    for (const query_case& c : cases) {
        const std::string what = std::string(c.button) + " " + c.start + " .. " + c.end;
        edit(*viewer, "dateTimeEdit_start")->setDateTime(QDateTime::fromString(c.start, "yyyy-MM-dd HH:mm:ss"));
        edit(*viewer, "dateTimeEdit_end")->setDateTime(QDateTime::fromString(c.end, "yyyy-MM-dd HH:mm:ss"));
        choose(*viewer, c.button);

        std::string sql = "SELECT * FROM log WHERE 1=1";
        // The reference marks before it reads, so its flags can be compared with the viewer's
        // after each case.
        if (c.type == -1)
            reference.exec("UPDATE log SET flag = 1 WHERE flag = 0");
        else
            sql += " AND type = " + std::to_string(c.type);
        // No ORDER BY: the viewer must match the stored order the database returns.
        sql += std::string(" AND create_at > '") + c.start + "' AND create_at < '" + c.end + "' LIMIT 1000";
        std::vector<std::string> expected;
        for (auto& row : reference.rows(sql)) {
            expected.push_back(row["content"]);
            // Not reset between cases: after an empty result, the next poll starts above the id
            // left by the previous case's poll.
            reference_last_id = std::stoi(row["id"]);
        }
        ASSERT_EQ(expected, column(*viewer, 2)) << what;
        // Comparing every id with its flag checks the marking entry by entry, not just the unseen
        // count.
        EXPECT_EQ(reference.rows("SELECT id, flag FROM log ORDER BY id"),
                  writer->rows("SELECT id, flag FROM log ORDER BY id"))
            << what;

        // New entries of several types, more than one poll takes of some.
        in_both("BEGIN");
        // 65 infos, 65 errors and one warning per case. Under all types, 131 new entries exceed
        // one poll's 100.
        for (int n = 0; n < 130; ++n)
            both({n % 2 ? "3" : "2", "2030-01-01 00:00:00", "new " + std::to_string(++added)});
        both({"4", "2030-01-01 00:00:00", "new warning " + std::to_string(added)});
        in_both("COMMIT");
        // The newest 100 by descending id, turned back to ascending by the outer select, in the
        // order the poll appends them.
        std::string newest = "SELECT * FROM log WHERE 1=1 ";
        if (c.type != -1)
            newest += " AND type = " + std::to_string(c.type);
        // A last id of 0 means nothing was shown, so there is no lower bound on the id.
        if (reference_last_id != 0)
            newest += " AND id > " + std::to_string(reference_last_id);
        newest += " ORDER BY id DESC LIMIT 100";
        for (auto& row : reference.rows("SELECT * FROM (" + newest + ") sub ORDER BY id ASC;")) {
            expected.push_back(row["content"]);
            reference_last_id = std::stoi(row["id"]);
        }
        // Switched on only around the poll, because the span edits are disabled while it is on.
        auto_refresh(*viewer)->setChecked(true);
        poll(*viewer);
        auto_refresh(*viewer)->setChecked(false);
        EXPECT_EQ(expected, column(*viewer, 2)) << what << ", then a poll";
    }
}

// Counts the batches of rows put into the table.
struct insertions {
    // The receiver is the connection's context, so the connection ends when this struct is
    // destroyed and the lambda never runs with a dangling this.
    explicit insertions(QTableWidget* table)
    {
        QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, &receiver,
                         [this](const QModelIndex&, int first, int last) { batches.push_back(last - first + 1); });
    }
    QObject receiver;
    std::vector<int> batches;
};

TEST_F(log_viewer, a_query_superseded_by_a_newer_one_never_reaches_the_table_and_still_marks)
{
    // Many info entries next to only five errors, so the all-types answer is far larger than the
    // error one.
    writer->add_many(3000, 2, inside, "info ");
    writer->add_many(5, 3, inside, "error ");
    auto viewer = open_viewer();
    choose(*viewer, "btn_warn");
    insertions seen(table(*viewer));

    // Three clicks before the event loop turns: whatever the worker made of
    // the first two, only the last fills the table, and "全部" still marks.
    button(*viewer, "btn_all")->click();
    button(*viewer, "btn_warn")->click();
    button(*viewer, "btn_error")->click();
    settle(*viewer);
    QTest::qWait(100);

    // A single batch of 5 rows: neither the all-types nor the warning answer reached the table.
    EXPECT_EQ((std::vector<int>{5}), seen.batches);
    EXPECT_EQ((std::vector<std::string>{"error 1", "error 2", "error 3", "error 4", "error 5"}), column(*viewer, 2));
    // The superseded all-types query still marked every entry.
    EXPECT_EQ(0, writer->count("flag = 0"));

    // "全部" answered (its marking is committed with its reading) but not yet
    // taken in when "错误" is clicked: its answer arrives after the newer
    // query was asked for and must not show.
    choose(*viewer, "btn_warn");
    // Resets every entry to unseen so the second half can watch the marking happen.
    writer->exec("UPDATE log SET flag = 0");
    seen.batches.clear();
    button(*viewer, "btn_all")->click();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Sleeping blocks the event loop, so the btn_all answer cannot be taken in; flags reaching 0
    // show that the worker has already answered.
    while (writer->count("flag = 0") != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(0, writer->count("flag = 0"));
    // This click comes after that answer was produced but before it was delivered.
    button(*viewer, "btn_error")->click();
    settle(*viewer);
    QTest::qWait(100);
    EXPECT_EQ((std::vector<int>{5}), seen.batches);
    EXPECT_EQ(5u, column(*viewer, 2).size());
}

TEST_F(log_viewer, a_poll_on_its_way_when_a_query_starts_is_dropped)
{
    writer->add({"3", inside, "the error"});
    auto viewer = open_viewer();
    select(*viewer);
    // New entries after the span that the poll would fetch.
    writer->add_many(150, 2, "2030-01-01 00:00:00", "new ");
    auto_refresh(*viewer)->setChecked(true);
    insertions seen(table(*viewer));

    // The poll is left outstanding when the error query starts.
    viewer->poll_new_rows();
    choose(*viewer, "btn_error");
    QTest::qWait(100);

    // A single batch of one row: the error query's row. None of the poll's rows reached the table.
    EXPECT_EQ((std::vector<int>{1}), seen.batches);
    EXPECT_EQ((std::vector<std::string>{"the error"}), column(*viewer, 2));
    // The next poll starts from the error shown, not from the dropped rows.
    writer->add({"3", "2030-01-01 00:00:01", "a new error"});
    poll(*viewer);
    EXPECT_EQ((std::vector<std::string>{"the error", "a new error"}), column(*viewer, 2));
}

class log_viewer_large : public log_viewer {
protected:
    // Enough entries that marking and reading take a while: 200,000, every
    // 20th an unseen error.
    void SetUp() override
    {
        log_viewer::SetUp();
        // A recursive CTE writes all 200,000 rows in one statement; every 20th is an unseen error,
        // 10,000 in all.
        ASSERT_TRUE(writer->exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000) "
                                 "INSERT INTO log (type, flag, content, create_at) SELECT "
                                 "CASE WHEN x % 20 = 0 THEN 3 ELSE 2 END, CASE WHEN x % 20 = 0 THEN 0 ELSE 1 END, "
                                 "'entry ' || x, '"
                                 + std::string(inside) + "' FROM n"));
    }
};

TEST_F(log_viewer_large, destroying_the_viewer_during_a_query_is_safe_and_completes_a_marking)
{
    struct close_case {
        const char* button;
        int unseen_after;
    };
    // btn_all must complete its marking and leave 0 unseen; btn_error marks nothing and leaves all
    // 10,000.
    for (const close_case c : {close_case{"btn_all", 0}, close_case{"btn_error", 10000}}) {
        {
            auto viewer = open_viewer();
            choose(*viewer, "btn_warn");
            // The warning filter marks nothing, so each case starts from 10,000 unseen.
            ASSERT_EQ(10000, writer->count("flag = 0"));
            auto_refresh(*viewer)->setChecked(true);
            // A poll and a query are both outstanding when the scope ends and destroys the viewer.
            viewer->poll_new_rows();
            button(*viewer, c.button)->click();
        }
        // Answers queued for the destroyed viewer must not arrive.
        QTest::qWait(200);
        EXPECT_EQ(c.unseen_after, writer->count("flag = 0")) << c.button;
        // Makes the errors unseen again for the next case; all other entries were written seen.
        writer->exec("UPDATE log SET flag = 0 WHERE type = 3");
    }
}

TEST_F(log_viewer_large, closing_the_open_viewer_during_its_first_query_returns_and_marks)
{
    QWidget main_window;
    test_support::on_next_modal(
        [&](QWidget* modal) { QTest::mouseClick(button(*modal, "btn_close"), Qt::LeftButton); });
    website_dialog_log::open_for(site->id, &main_window);
    QTest::qWait(200);
    // The wait gives the first query time to finish; its all-types marking must still complete.
    EXPECT_EQ(0, writer->count("flag = 0"));
}

} // namespace
