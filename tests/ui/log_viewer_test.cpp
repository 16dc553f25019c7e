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
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace {

using log_test::entry;
using log_test::log_writer;

const char* const span_start = "2024-03-01 00:00:00";
const char* const span_end = "2024-03-02 00:00:00";
const char* const inside = "2024-03-01 12:00:00";

class log_viewer : public log_test::log_home {
protected:
    void SetUp() override
    {
        log_home::SetUp();
        site = make_site(QStringLiteral("demo"));
        writer = std::make_unique<log_writer>(log_dir(QStringLiteral("demo")));
    }

    // A viewer on the site with the test's span, before any query.
    std::unique_ptr<website_dialog_log> open_viewer()
    {
        auto viewer = std::make_unique<website_dialog_log>(nullptr);
        viewer->site = site;
        edit(*viewer, "dateTimeEdit_start")->setDateTime(QDateTime::fromString(span_start, "yyyy-MM-dd HH:mm:ss"));
        edit(*viewer, "dateTimeEdit_end")->setDateTime(QDateTime::fromString(span_end, "yyyy-MM-dd HH:mm:ss"));
        return viewer;
    }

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

    // The texts of one column, top to bottom.
    static std::vector<std::string> column(QWidget& viewer, int index)
    {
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
    writer->add({"2", "2024-02-29 23:59:59", "before"});
    writer->add({"2", span_start, "at start"});
    writer->add({"2", "2024-03-01 00:00:01", "just after start"});
    writer->add({"2", "2024-03-01 23:59:59", "just before end"});
    writer->add({"2", span_end, "at end"});
    writer->add({"2", "2024-03-02 00:00:01", "after"});

    auto viewer = open_viewer();
    viewer->on_btn_select_clicked();

    EXPECT_EQ((std::vector<std::string>{"just after start", "just before end"}), column(*viewer, 2));
    EXPECT_EQ((std::vector<std::string>{"2024-03-01 00:00:01", "2024-03-01 23:59:59"}), column(*viewer, 1));
}

TEST_F(log_viewer, range_query_shows_at_most_1000_entries_in_stored_order)
{
    writer->add_many(1200, 2, inside, "entry ");

    auto viewer = open_viewer();
    viewer->on_btn_select_clicked();

    const std::vector<std::string> contents = column(*viewer, 2);
    ASSERT_EQ(1000u, contents.size());
    EXPECT_EQ("entry 1", contents.front());
    EXPECT_EQ("entry 1000", contents.back());
}

TEST_F(log_viewer, each_filter_button_shows_its_type_and_all_shows_every_type)
{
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
    for (const filter_case& c : cases) {
        button(*viewer, c.button)->click();
        EXPECT_EQ(c.contents, column(*viewer, 2)) << c.button;
        for (const char* other : {"btn_all", "btn_error", "btn_warn", "btn_normal", "btn_success", "btn_lua"}) {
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
    const look_case cases[] = {
        {"1", "[SUCC ] ", "#1d953f"}, {"2", "[INFO ] ", "#000000"},  {"3", "[ERROR] ", "#e3170d"},
        {"4", "[WARN ] ", "#ff8000"}, {"5", "[DEBUG] ", "#8a2be2"},  {"6", "[LUA  ] ", "#0000ff"},
        {"0", "[NONE ] ", "#cccccc"}, {"7", "[NONE ] ", "#cccccc"},  {"abc", "[NONE ] ", "#cccccc"},
    };
    for (const look_case& c : cases)
        writer->add({c.type, inside, std::string("content of ") + c.type});

    auto viewer = open_viewer();
    viewer->on_btn_select_clicked();

    QTableWidget* t = table(*viewer);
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
        EXPECT_EQ(std::string("content of ") + c.type, t->item(row, 2)->toolTip().toStdString());
    }
}

TEST_F(log_viewer, all_marks_every_entry_seen_and_a_single_type_marks_nothing)
{
    writer->add({"3", inside, "error inside"});
    writer->add({"3", "2023-01-01 00:00:00", "error long before"});
    writer->add({"2", "2025-01-01 00:00:00", "info after"});
    writer->add({"3", inside, "seen already", 1});

    auto viewer = open_viewer();
    button(*viewer, "btn_error")->click();
    EXPECT_EQ(3, writer->count("flag = 0"));
    button(*viewer, "btn_warn")->click();
    EXPECT_EQ(3, writer->count("flag = 0"));

    button(*viewer, "btn_all")->click();
    EXPECT_EQ(0, writer->count("flag = 0"));
    EXPECT_EQ(4, writer->count("flag = 1"));
}

TEST_F(log_viewer, poll_appends_the_newest_100_entries_above_the_last_shown_oldest_first)
{
    writer->add_many(3, 2, inside, "old ");
    auto viewer = open_viewer();
    viewer->on_btn_select_clicked();
    ASSERT_EQ(3, table(*viewer)->rowCount());

    writer->add_many(250, 2, "2030-01-01 00:00:00", "new ");
    viewer->poll_new_rows();
    EXPECT_EQ(3, table(*viewer)->rowCount()) << "auto-refresh is off";

    auto_refresh(*viewer)->setChecked(true);
    viewer->poll_new_rows();
    std::vector<std::string> expected{"old 1", "old 2", "old 3"};
    for (int n = 151; n <= 250; ++n)
        expected.push_back("new " + std::to_string(n));
    EXPECT_EQ(expected, column(*viewer, 2));

    viewer->poll_new_rows();
    EXPECT_EQ(103, table(*viewer)->rowCount()) << "nothing newer";
    EXPECT_EQ(250, writer->count("flag = 0")) << "polls never mark entries seen";
}

TEST_F(log_viewer, poll_follows_the_chosen_type_and_starts_from_the_newest_when_nothing_was_shown)
{
    writer->add_many(120, 3, "2030-01-01 00:00:00", "error ");
    writer->add_many(5, 2, "2030-01-01 00:00:00", "info ");

    auto viewer = open_viewer();
    button(*viewer, "btn_error")->click();
    ASSERT_EQ(0, table(*viewer)->rowCount()) << "all entries lie after the span";
    auto_refresh(*viewer)->setChecked(true);
    viewer->poll_new_rows();

    const std::vector<std::string> contents = column(*viewer, 2);
    ASSERT_EQ(100u, contents.size());
    EXPECT_EQ("error 21", contents.front());
    EXPECT_EQ("error 120", contents.back());
    EXPECT_EQ(125, writer->count("flag = 0")) << "polls never mark entries seen";
}

TEST_F(log_viewer, auto_refresh_polls_every_second_until_switched_off)
{
    auto viewer = open_viewer();
    viewer->on_btn_select_clicked();
    auto_refresh(*viewer)->setChecked(true);

    writer->add({"4", "2030-01-01 00:00:00", "arrived"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return table(*viewer)->rowCount() == 1; }, 5000));
    EXPECT_EQ((std::vector<std::string>{"arrived"}), column(*viewer, 2));

    auto_refresh(*viewer)->setChecked(false);
    writer->add({"4", "2030-01-01 00:00:01", "not polled"});
    QTest::qWait(2500);
    EXPECT_EQ(1, table(*viewer)->rowCount());
}

TEST_F(log_viewer, auto_refresh_disables_the_span_and_query_but_not_the_filters)
{
    writer->add({"3", inside, "an error"});
    writer->add({"2", inside, "an info"});
    auto viewer = open_viewer();
    QWidget* span_and_query[] = {edit(*viewer, "dateTimeEdit_start"), edit(*viewer, "dateTimeEdit_end"),
                                 button(*viewer, "btn_select")};

    auto_refresh(*viewer)->setChecked(true);
    for (QWidget* w : span_and_query)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    button(*viewer, "btn_error")->click();
    EXPECT_EQ((std::vector<std::string>{"an error"}), column(*viewer, 2));

    auto_refresh(*viewer)->setChecked(false);
    for (QWidget* w : span_and_query)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    writer->add({"3", inside, "a second error"});
    button(*viewer, "btn_select")->click();
    EXPECT_EQ((std::vector<std::string>{"an error", "a second error"}), column(*viewer, 2));
}

class log_viewer_copy : public log_viewer {
protected:
    // A shown viewer with two entries: an info and an error.
    std::unique_ptr<website_dialog_log> shown_viewer()
    {
        writer->add({"2", inside, "first entry text"});
        writer->add({"3", inside, "the error"});
        auto viewer = open_viewer();
        viewer->on_btn_select_clicked();
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        return viewer;
    }

    static void double_click(QWidget& viewer, int row, int column)
    {
        QTableWidget* t = table(viewer);
        const QRect cell = t->visualItemRect(t->item(row, column));
        // A double click as the window system delivers it: a click, then
        // the double-click event.
        QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }

    static QString cell(QWidget& viewer, int row, int column) { return table(viewer)->item(row, column)->text(); }
};

const QString notice = QStringLiteral("[已复制到剪辑版]");

TEST_F(log_viewer_copy, double_click_copies_the_text_and_restores_the_cell_after_1_5_s)
{
    auto viewer = shown_viewer();
    QApplication::clipboard()->clear();

    double_click(*viewer, 0, 2);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
    EXPECT_EQ(notice, cell(*viewer, 0, 2));

    QTest::qWait(1000);
    EXPECT_EQ(notice, cell(*viewer, 0, 2)) << "restored before 1.5 s";
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(*viewer, 0, 2) == QStringLiteral("first entry text"); }, 5000));

    double_click(*viewer, 1, 1);
    EXPECT_EQ(QString::fromUtf8(inside), QApplication::clipboard()->text()) << "any cell copies its own text";
}

TEST_F(log_viewer_copy, copying_a_cell_again_during_its_notice_copies_and_restores_the_entry)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    QTest::qWait(500);
    double_click(*viewer, 0, 2);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell(*viewer, 0, 2) == QStringLiteral("first entry text"); }, 5000));
    QTest::qWait(1500);
    EXPECT_EQ(QStringLiteral("first entry text"), cell(*viewer, 0, 2));
}

TEST_F(log_viewer_copy, a_refill_before_the_restore_keeps_the_new_rows)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    button(*viewer, "btn_error")->click();
    ASSERT_EQ(QStringLiteral("the error"), cell(*viewer, 0, 2));

    QTest::qWait(2500);
    EXPECT_EQ(QStringLiteral("the error"), cell(*viewer, 0, 2));
    EXPECT_EQ(1, table(*viewer)->rowCount());
}

TEST_F(log_viewer_copy, closing_the_dialog_before_the_restore_is_harmless)
{
    auto viewer = shown_viewer();
    double_click(*viewer, 0, 2);
    viewer->close();
    viewer.reset();
    QTest::qWait(2500);
    EXPECT_EQ(QStringLiteral("first entry text"), QApplication::clipboard()->text());
}

TEST_F(log_viewer, a_site_without_a_log_database_shows_an_empty_table_and_no_message)
{
    const auto without_file = make_site(QStringLiteral("never ran"));
    const auto logging_off = make_site(QStringLiteral("quiet"), false);
    for (const auto& s : {without_file, logging_off}) {
        auto viewer = open_viewer();
        viewer->site = s;
        viewer->on_btn_select_clicked();
        auto_refresh(*viewer)->setChecked(true);
        viewer->poll_new_rows();
        button(*viewer, "btn_error")->click();
        EXPECT_EQ(0, table(*viewer)->rowCount()) << s->name.toStdString();
        EXPECT_EQ(nullptr, QApplication::activeModalWidget());
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

TEST_F(log_viewer, open_for_shows_the_registry_site_centred_on_all_types_and_marks_them_seen)
{
    writer->add({"3", QDateTime::currentDateTime().addSecs(-3600).toString("yyyy-MM-dd HH:mm:ss").toStdString(),
                 "an hour ago"});
    writer->add({"3", "2020-01-01 00:00:00", "long ago"});
    QWidget main_window;
    main_window.setGeometry(100, 100, 1200, 800);

    int rows = -1;
    QString title;
    QPoint centre;
    test_support::on_next_modal([&](QWidget* modal) {
        rows = table(*modal)->rowCount();
        title = modal->windowTitle();
        centre = modal->geometry().center();
        QTest::mouseClick(button(*modal, "btn_close"), Qt::LeftButton);
    });
    website_dialog_log::open_for(site->id, &main_window);

    EXPECT_EQ(1, rows);
    EXPECT_EQ(QStringLiteral("日志"), title);
    EXPECT_EQ(main_window.geometry().center(), centre);
    EXPECT_EQ(0, writer->count("flag = 0"));
}

} // namespace
