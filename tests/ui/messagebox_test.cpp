// The message box: answers, button layout, description, icon kinds, centring
// and the three shortcuts, each driven from the box's own modal loop.

#include "tests/support/gui_test.h"
#include "ui/dialog_messagebox.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

namespace {

using test_support::gui_test;
using test_support::on_next_modal;

// Finds a child label by object name; the result is null if the name is absent, and the tests
// dereference it without a check.
QLabel* label(QWidget* box, const char* name)
{
    return box->findChild<QLabel*>(QString::fromUtf8(name));
}

QPushButton* button(QWidget* box, const char* name)
{
    return box->findChild<QPushButton*>(QString::fromUtf8(name));
}

class message_box : public gui_test {};

// run's arguments are kind, title, content, description, first button text and second button text.
// The drivers below run inside run's modal loop, and the way the box is closed decides what run
// returns.
TEST_F(message_box, run_answers_1_or_2_for_the_buttons_and_minus_1_otherwise)
{
    struct answer_case {
        const char* how;
        std::function<void(QWidget*)> close;
        int expected;
    };
    const answer_case cases[] = {
        {"first button", [](QWidget* box) { QTest::mouseClick(button(box, "btn_1"), Qt::LeftButton); }, 1},
        {"second button", [](QWidget* box) { QTest::mouseClick(button(box, "btn_2"), Qt::LeftButton); }, 2},
        {"title-bar close", [](QWidget* box) { QTest::mouseClick(button(box, "btn_close"), Qt::LeftButton); }, -1},
        {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, -1},
    };
    for (const answer_case& c : cases) {
        // A fresh box with no parent is built for each case, so no state carries over between
        // cases.
        dialog_messagebox box(nullptr);
        QString title_shown, window_title, content_shown, description_shown;
        on_next_modal([&](QWidget* modal) {
            title_shown = label(modal, "label_title")->text();
            window_title = modal->windowTitle();
            content_shown = label(modal, "label_content")->text();
            description_shown = label(modal, "label_desc")->text();
            c.close(modal);
        });
        EXPECT_EQ(box.run(dialog_messagebox::alert, QStringLiteral("标题"), QStringLiteral("内容"),
                          QStringLiteral("说明"), QStringLiteral("是"), QStringLiteral("否")),
                  c.expected)
            << c.how;
        EXPECT_EQ(title_shown, QStringLiteral("标题"));
        // The title is also used as the window title.
        EXPECT_EQ(window_title, QStringLiteral("标题"));
        EXPECT_EQ(content_shown, QStringLiteral("内容"));
        EXPECT_EQ(description_shown, QStringLiteral("说明"));
    }
}

TEST_F(message_box, empty_button_texts_hide_those_buttons_in_place)
{
    struct buttons_case {
        const char* first;
        const char* second;
        bool first_shown;
        bool second_shown;
    };
    const buttons_case cases[] = {
        {"确认", "取消", true, true},
        {"", "确认", false, true},
        {"确认", "", true, false},
        {"", "", false, false},
    };
    for (const buttons_case& c : cases) {
        dialog_messagebox box(nullptr);
        bool first_visible = false, second_visible = false;
        QPoint first_at, second_at;
        on_next_modal([&](QWidget* modal) {
            first_visible = button(modal, "btn_1")->isVisible();
            second_visible = button(modal, "btn_2")->isVisible();
            first_at = button(modal, "btn_1")->pos();
            second_at = button(modal, "btn_2")->pos();
            // Every case closes the box through the title-bar button, which works even when both
            // buttons are hidden, so run returns -1 each time.
            QTest::mouseClick(button(modal, "btn_close"), Qt::LeftButton);
        });
        EXPECT_EQ(box.run(dialog_messagebox::warn, QStringLiteral("提示"), QStringLiteral("内容"), QString(),
                          QString::fromUtf8(c.first), QString::fromUtf8(c.second)),
                  -1);
        EXPECT_EQ(first_visible, c.first_shown) << c.first << "|" << c.second;
        EXPECT_EQ(second_visible, c.second_shown) << c.first << "|" << c.second;
        // Hidden buttons keep their fixed places, (206, 110) and (290, 110), so the remaining
        // button never shifts over.
        EXPECT_EQ(first_at, QPoint(206, 110));
        EXPECT_EQ(second_at, QPoint(290, 110));
    }
}

TEST_F(message_box, content_moves_to_40_when_there_is_no_description)
{
    struct description_case {
        const char* description;
        QPoint content_at;
        bool description_shown;
    };
    // With a description, the content sits at y 30 above it. With none, the content drops to y 40
    // and the description is hidden; either way the description keeps position (110, 52), a width
    // of 251 and word wrap.
    const description_case cases[] = {
        {"一段足够长的说明文字，它会在二百五十一像素的宽度之内自动换行显示出来", QPoint(110, 30), true},
        {"", QPoint(110, 40), false},
    };
    for (const description_case& c : cases) {
        dialog_messagebox box(nullptr);
        QPoint content_at;
        bool description_visible = false;
        QRect description_geometry;
        bool wraps = false;
        on_next_modal([&](QWidget* modal) {
            content_at = label(modal, "label_content")->pos();
            QLabel* description = label(modal, "label_desc");
            description_visible = description->isVisible();
            description_geometry = description->geometry();
            wraps = description->wordWrap();
            // Only the second button has text in this test, so it is the one clicked; run's return
            // value is not checked here.
            QTest::mouseClick(button(modal, "btn_2"), Qt::LeftButton);
        });
        box.run(dialog_messagebox::alert, QStringLiteral("提示"), QStringLiteral("内容"),
                QString::fromUtf8(c.description), QString(), QStringLiteral("确认"));
        EXPECT_EQ(content_at, c.content_at);
        EXPECT_EQ(description_visible, c.description_shown);
        EXPECT_EQ(description_geometry.topLeft(), QPoint(110, 52));
        EXPECT_EQ(description_geometry.width(), 251);
        EXPECT_TRUE(wraps);
    }
}

TEST_F(message_box, icon_follows_the_kind_and_unknown_kinds_show_success)
{
    // Kinds 4 and -1 are not among the named kinds, and both fall back to the success icon; the
    // style sheet is compared as an exact string.
    const std::pair<int, const char*> cases[] = {
        {dialog_messagebox::alert, "background-image: url(:/icon_alert.png);"},
        {dialog_messagebox::error, "background-image: url(:/icon_error.png);"},
        {dialog_messagebox::success, "background-image: url(:/icon_success.png);"},
        {dialog_messagebox::warn, "background-image: url(:/icon_warn.png);"},
        {4, "background-image: url(:/icon_success.png);"},
        {-1, "background-image: url(:/icon_success.png);"},
    };
    for (const auto& c : cases) {
        dialog_messagebox box(nullptr);
        QString style;
        on_next_modal([&](QWidget* modal) {
            style = label(modal, "label_icon")->styleSheet();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        box.run(c.first, QStringLiteral("提示"), QStringLiteral("内容"), QString(), QString(), QStringLiteral("确认"));
        EXPECT_EQ(style, QString::fromUtf8(c.second)) << "kind " << c.first;
    }
}

TEST_F(message_box, centres_on_the_given_widget_even_a_smaller_one)
{
    QWidget anchor;
    // QRect::center rounds down, so this anchor's centre is (359, 229); a 390x190 box has the same
    // centre when its top-left corner is at (165, 135).
    anchor.setGeometry(300, 200, 120, 60);
    dialog_messagebox box(&anchor);
    QRect shown_at;
    on_next_modal([&](QWidget* modal) {
        shown_at = modal->geometry();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    box.run(dialog_messagebox::alert, QStringLiteral("提示"), QStringLiteral("内容"), QString(), QString(),
            QStringLiteral("确认"));
    EXPECT_EQ(shown_at.size(), QSize(390, 190));
    EXPECT_EQ(shown_at.center(), anchor.geometry().center());
}

TEST_F(message_box, is_a_frameless_fixed_box_with_a_shadow)
{
    dialog_messagebox box(nullptr);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(box.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(box.drag_height, 30);
    EXPECT_FALSE(box.windowIcon().isNull());
    EXPECT_EQ(box.minimumSize(), QSize(390, 190));
    EXPECT_EQ(box.maximumSize(), QSize(390, 190));
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(box.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 10);
    // A zero offset spreads the shadow evenly on all sides of the box.
    EXPECT_EQ(shadow->offset(), QPointF(0, 0));
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 80));
}

TEST_F(message_box, shortcuts_show_a_notice_with_the_single_button_confirm)
{
    using shortcut = void (*)(QWidget*, const QString&, const QString&);
    const std::pair<shortcut, const char*> cases[] = {
        {&dialog_messagebox::show_warning, "background-image: url(:/icon_warn.png);"},
        {&dialog_messagebox::show_error, "background-image: url(:/icon_error.png);"},
        {&dialog_messagebox::show_success, "background-image: url(:/icon_success.png);"},
    };
    QWidget anchor;
    anchor.setGeometry(100, 100, 800, 500);
    for (const auto& c : cases) {
        QString title, style, second_text, content, description;
        // Starts as true, so that if the driver never ran, the EXPECT_FALSE below fails.
        bool first_visible = true;
        QPoint centre;
        on_next_modal([&](QWidget* modal) {
            title = label(modal, "label_title")->text();
            style = label(modal, "label_icon")->styleSheet();
            content = label(modal, "label_content")->text();
            description = label(modal, "label_desc")->text();
            first_visible = button(modal, "btn_1")->isVisible();
            second_text = button(modal, "btn_2")->text();
            centre = modal->geometry().center();
            // In a shortcut box the second button is the only one shown, labelled "确认".
            QTest::mouseClick(button(modal, "btn_2"), Qt::LeftButton);
        });
        c.first(&anchor, QStringLiteral("请先关闭所有站点"), QStringLiteral("细节"));
        EXPECT_EQ(title, QStringLiteral("提示"));
        EXPECT_EQ(style, QString::fromUtf8(c.second));
        EXPECT_EQ(content, QStringLiteral("请先关闭所有站点"));
        EXPECT_EQ(description, QStringLiteral("细节"));
        EXPECT_FALSE(first_visible);
        EXPECT_EQ(second_text, QStringLiteral("确认"));
        EXPECT_EQ(centre, anchor.geometry().center());
    }
}

} // namespace
