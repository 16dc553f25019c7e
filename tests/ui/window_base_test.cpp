// The drag band of the frameless windows, on the real main window (80 px)
// and message box (30 px): the window system asked to move the window, our
// own move where it refuses; the frame with and without a compositor; the
// handler chain of the window base.

#include "tarn/qt/compositor.h"
#include "tests/ui/main_window_home.h"
#include "ui/dialog_messagebox.h"
#include "ui/ui_main.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using ui_test::main_window_home;

// Mouse events with explicit screen positions, delivered through the
// application so that presses on children propagate as they do for real.
void send_mouse(QWidget* target, QEvent::Type type, QPoint local, QPoint global, Qt::MouseButton button,
                Qt::MouseButtons held)
{
    // The event lives on the stack and sendEvent delivers it synchronously, so every handler is
    // done with it before it goes out of scope. Local and global positions are passed separately
    // so a test can put the cursor anywhere on screen, whatever widget receives the event.
    QMouseEvent event(type, local, global, button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void press(QWidget* target, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    // A press holds the button it presses, so the held set is that same button.
    send_mouse(target, QEvent::MouseButtonPress, local, target->mapToGlobal(local), button, button);
}

void release(QWidget* target, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    // After a release no button is held any more, which is what the drag tests rely on to end a
    // left drag.
    send_mouse(target, QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button, Qt::NoButton);
}

// A move of the cursor to a screen position, wherever the window is.
void move_cursor_to(QWidget* window, QPoint global)
{
    // Sent to the window, not a child, with the left button held so it reads as the next step of a
    // drag. The local point is recomputed from the window's current position, which changes as the
    // window follows the cursor.
    send_mouse(window, QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton);
}

// One parameter of the suite: a label for listings, a factory giving a fresh window to each test,
// and the height in pixels of the strip at the top where a left press drags.
struct framed_window {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    int band;
};

// Names the case readably where ctest lists the parameter.
void PrintTo(const framed_window& window, std::ostream* out)
{
    *out << window.name;
}

// Each test gets its own window from the factory, shown at (200, 150) and exposed before the test
// touches it. `start` records where it actually landed, so comparisons use the real position
// rather than the requested one.
class window_base : public main_window_home, public ::testing::WithParamInterface<framed_window> {
protected:
    void SetUp() override
    {
        // The base fixture's set-up must run before any window is built.
        main_window_home::SetUp();
        window = GetParam().make();
        window->move(200, 150);
        window->show();
        // An assertion in SetUp stops the test if the window never shows, since mouse events on an
        // unexposed window would prove nothing about dragging.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        start = window->pos();
    }

    // Presses at `local`, carries the cursor by (40, 30) and lets go; answers
    // whether the window moved along.
    bool drags_from(QPoint local)
    {
        press(window.get(), local);
        move_cursor_to(window.get(), window->mapToGlobal(local) + QPoint(40, 30));
        release(window.get(), local);
        // Only an exact (40, 30) shift counts; a partial move or none answers false.
        const bool moved = window->pos() == start + QPoint(40, 30);
        // Moving back to `start` lets the next call in the same test measure from the same place.
        window->move(start);
        return moved;
    }

    std::unique_ptr<QWidget> window;
    QPoint start;
};

TEST_P(window_base, press_at_band_height_starts_no_drag_one_pixel_higher_does)
{
    // The band covers rows 0 to band - 1. With the main window's 80, a press at y = 80 does not
    // drag, while y = 79 and y = 0 do.
    const int band = GetParam().band;
    EXPECT_FALSE(drags_from(QPoint(150, band)));
    EXPECT_TRUE(drags_from(QPoint(150, band - 1)));
    EXPECT_TRUE(drags_from(QPoint(150, 0)));
}

TEST_P(window_base, right_button_neither_starts_nor_ends_a_drag)
{
    // y = 2 lies inside the band of both windows.
    const QPoint grab(150, 2);
    press(window.get(), grab, Qt::RightButton);
    move_cursor_to(window.get(), window->mapToGlobal(grab) + QPoint(15, 15));
    release(window.get(), grab, Qt::RightButton);
    // A right press, move and release leave the window where it was.
    EXPECT_EQ(window->pos(), start);

    // A left press starts a drag. The right release that follows must not end it, so the later
    // move still carries the window by (15, 15).
    press(window.get(), grab);
    release(window.get(), grab, Qt::RightButton);
    move_cursor_to(window.get(), window->mapToGlobal(grab) + QPoint(15, 15));
    EXPECT_EQ(window->pos(), start + QPoint(15, 15));
}

TEST_P(window_base, window_follows_cursor_outside_itself_until_left_release)
{
    const QPoint grab(150, 2);
    const QPoint grabbed_at = window->mapToGlobal(grab);
    press(window.get(), grab);
    // Steps reach far outside the window, including negative offsets. Each is measured from the
    // original grab point, so after each move the window sits at start + step rather than adding
    // up the steps.
    for (const QPoint step : {QPoint(600, 400), QPoint(-120, 700), QPoint(5, -90)}) {
        move_cursor_to(window.get(), grabbed_at + step);
        EXPECT_EQ(window->pos(), start + step);
    }
    // The release is given where the cursor last was, converted back into the window's
    // coordinates.
    release(window.get(), window->mapFromGlobal(grabbed_at + QPoint(5, -90)));
    // Once the left button is up, a further move must leave the window at its last dragged
    // position.
    move_cursor_to(window.get(), grabbed_at + QPoint(300, 300));
    EXPECT_EQ(window->pos(), start + QPoint(5, -90));
}

TEST_P(window_base, press_on_a_button_in_the_band_starts_no_drag)
{
    auto* close_button = window->findChild<QPushButton*>(QStringLiteral("btn_close"));
    ASSERT_NE(close_button, nullptr);
    // The button must exist and lie inside the band, or the test could not show that a button
    // press is excluded from dragging.
    ASSERT_LT(close_button->mapTo(window.get(), QPoint(0, 0)).y(), GetParam().band);

    // The press goes to the button itself, while the move goes to the window.
    press(close_button, QPoint(5, 5));
    move_cursor_to(window.get(), close_button->mapToGlobal(QPoint(5, 5)) + QPoint(40, 30));
    EXPECT_EQ(window->pos(), start);
}

TEST_P(window_base, press_in_the_band_asks_the_window_system_to_move_the_window)
{
    // The window is one of the two base kinds; the reference below takes the hook from whichever
    // cast succeeded.
    auto* base = dynamic_cast<tarn::qt::Widget<QWidget>*>(window.get());
    auto* dialog_base = dynamic_cast<tarn::qt::Widget<QDialog>*>(window.get());
    // A reference, so assigning to it below replaces the hook inside the window itself.
    std::function<bool(QWindow*)>& system_move = base ? base->system_move : dialog_base->system_move;
    // Read through a lambda so each check sees the flag's current value.
    const auto dragging = [&] { return base ? base->dragging : dialog_base->dragging; };
    const int band = GetParam().band;

    struct press_case {
        int y;
        bool system_takes_it;
        bool asked;
        bool we_move_it;
    };
    // Each row gives the press height, the hook's answer, whether the hook is asked, and whether
    // our own move happens. With band 30 and the last row, a press at y = 29 asks once with the
    // window's handle, is refused, and the window then follows the cursor by (40, 30).
    const press_case cases[] = {
        {0, true, true, false},
        {band - 1, true, true, false},
        {band, true, false, false},
        {band - 1, false, true, true}, // refused: the window moves itself
    };
    for (const press_case& c : cases) {
        std::vector<QWindow*> asked_for;
        // Captures `c` and `asked_for` by reference. Both live for one iteration, and the hook is
        // replaced at the next.
        system_move = [&](QWindow* handle) {
            asked_for.push_back(handle);
            return c.system_takes_it;
        };
        EXPECT_EQ(drags_from(QPoint(150, c.y)), c.we_move_it) << "y " << c.y;
        // The hook receives the window's own native handle, once per press inside the band.
        EXPECT_EQ(asked_for, c.asked ? std::vector<QWindow*>{window->windowHandle()} : std::vector<QWindow*>{})
            << "y " << c.y;
        // After the release no drag is left pending, whether or not the window system took the
        // move.
        EXPECT_FALSE(dragging()) << "released at y " << c.y;
    }
}

// The form's inside as laid out: every frame the top layout holds.
std::vector<QSize> inner_sizes(QWidget* window)
{
    std::vector<QSize> sizes;
    for (int i = 0; i < window->layout()->count(); ++i) {
        // Only items that hold a widget count; spacers and nested layouts give null and are
        // skipped.
        if (QWidget* part = window->layout()->itemAt(i)->widget())
            sizes.push_back(part->size());
    }
    return sizes;
}

TEST_P(window_base, without_a_compositor_the_margin_goes_and_a_palette_line_frames_the_same_inside)
{
    const QSize shadowed_size = window->size();
    const std::vector<QSize> shadowed_inside = inner_sizes(window.get());
    // The shadowed form: a 5-pixel margin on each side holds the shadow, drawn on a translucent
    // background with a graphics effect.
    EXPECT_EQ(window->layout()->contentsMargins(), QMargins(5, 5, 5, 5));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_NE(window->graphicsEffect(), nullptr);

    // Only the window built between these two calls is made without compositing; the fixture's
    // window was built before.
    tarn::qt::assume_compositing(false);
    std::unique_ptr<QWidget> plain = GetParam().make();
    tarn::qt::ask_window_system();
    plain->move(200, 150);
    plain->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(plain.get()));

    EXPECT_EQ(plain->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    // Losing 5 pixels on each side shrinks each dimension by 10 (5 left plus 5 right), while the
    // widgets inside keep their sizes.
    EXPECT_EQ(plain->size(), shadowed_size - QSize(10, 10));
    EXPECT_EQ(inner_sizes(plain.get()), shadowed_inside);
    EXPECT_FALSE(plain->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(plain->graphicsEffect(), nullptr);

    // Checked on a grab: pixels on all four edges carry the palette's Dark colour, and the pixel
    // one row inside the top edge does not, so the line is one pixel wide.
    const QImage shot = plain->grab().toImage();
    const QRgb line = plain->palette().color(QPalette::Dark).rgb();
    const int right = shot.width() - 1;
    const int bottom = shot.height() - 1;
    for (const QPoint edge :
         {QPoint(0, 0), QPoint(right / 2, 0), QPoint(right, bottom / 2), QPoint(right / 2, bottom), QPoint(0, bottom)})
        EXPECT_EQ(shot.pixel(edge), line) << edge.x() << "," << edge.y();
    EXPECT_NE(shot.pixel(right / 2, 1), line) << "one pixel wide";

    // The line lets presses through to the form: the band still drags.
    window = std::move(plain);
    // The fixture's first window was destroyed by the move above; `start` is re-read because
    // drags_from measures from it.
    start = window->pos();
    EXPECT_TRUE(drags_from(QPoint(150, 2)));
}

// Each case name takes the parameter's name, so the listing shows main_window and message_box.
INSTANTIATE_TEST_SUITE_P(
    windows, window_base,
    ::testing::Values(framed_window{"main_window", [] { return std::unique_ptr<QWidget>(new ui_main); }, 80},
                      framed_window{"message_box",
                                    [] { return std::unique_ptr<QWidget>(new dialog_messagebox(nullptr)); }, 30}),
    [](const ::testing::TestParamInfo<framed_window>& info) { return std::string(info.param.name); });

// Tests that build their own windows and need no parameter.
class window_base_alone : public main_window_home {};

TEST_F(window_base_alone, press_on_a_label_in_the_band_drags_the_window)
{
    ui_main window;
    window.move(200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();

    // A label inside the band does not block dragging, unlike a button.
    auto* notice = window.findChild<QLabel*>(QStringLiteral("label_3"));
    ASSERT_NE(notice, nullptr);
    press(notice, QPoint(3, 3));
    move_cursor_to(&window, notice->mapToGlobal(QPoint(3, 3)) + QPoint(25, 10));
    EXPECT_EQ(window.pos(), start + QPoint(25, 10));
}

TEST_F(window_base_alone, a_box_over_the_main_window_belongs_to_it)
{
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The box is given the main window as parent; the check is that its native window's transient
    // parent is the main window's handle.
    dialog_messagebox box(&window);
    QWindow* owner = nullptr;
    // The callback receives the modal widget. Escape closes it so that run can return.
    test_support::on_next_modal([&](QWidget* modal) {
        owner = modal->windowHandle()->transientParent();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    box.run(dialog_messagebox::warn, QStringLiteral("提示"), QStringLiteral("内容"), QString(), QString(),
            QStringLiteral("确认"));
    EXPECT_EQ(owner, window.windowHandle());
}

TEST_F(window_base_alone, zero_band_never_drags)
{
    // A bare Widget is frameless and has a band of 0, so even row 0 lies outside it: no drag
    // starts and the window stays at (100, 100).
    tarn::qt::Widget<QWidget> window;
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.drag_height, 0);
    window.resize(200, 100);
    window.move(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    press(&window, QPoint(10, 0));
    move_cursor_to(&window, window.mapToGlobal(QPoint(10, 0)) + QPoint(30, 30));
    EXPECT_FALSE(window.dragging);
    EXPECT_EQ(window.pos(), QPoint(100, 100));
}

// Records whether Qt's own press handler ran.
class probe_widget : public QWidget {
public:
    explicit probe_widget(QWidget* parent) : QWidget(parent) {}
    bool base_press_ran = false;

protected:
    // Sets the flag, then hands on to QWidget's handler, so the test can tell whether the chain
    // reached this point.
    void mousePressEvent(QMouseEvent* event) override
    {
        base_press_ran = true;
        QWidget::mousePressEvent(event);
    }
};

TEST_F(window_base_alone, added_handlers_run_after_built_in_and_true_ends_the_chain)
{
    struct chain_case {
        std::vector<bool> answers;
        std::vector<int> expected_calls;
        bool base_runs;
    };
    // Each case lists the added handlers' answers in order, the indices expected to run, and
    // whether the probe's handler runs. For {false, true, false}, handler 0 answers false and
    // handler 1 answers true, which ends the chain, so handler 2 and the probe never run.
    const chain_case cases[] = {
        {{false, false}, {0, 1}, true},
        {{false, true, false}, {0, 1}, false},
        {{true, false}, {0}, false},
    };
    for (const chain_case& c : cases) {
        // A fresh window per case, so handlers from one case do not carry over to the next.
        tarn::qt::Widget<probe_widget> window;
        // With a 20-pixel band, the press at y = 5 falls inside it, so the built-in handler has
        // started a drag before the added ones run.
        window.drag_height = 20;
        window.resize(100, 60);
        std::vector<int> calls;
        bool dragging_when_first_added_ran = false;
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            // `i` is captured by value, so each handler keeps its own index while the loop
            // variable moves on.
            window.add_press_handler([&, i](QMouseEvent*, tarn::qt::IElement* element) {
                // Each handler receives the window itself as the element.
                EXPECT_EQ(element, static_cast<tarn::qt::IElement*>(&window));
                if (i == 0)
                    dragging_when_first_added_ran = window.dragging;
                calls.push_back(static_cast<int>(i));
                return c.answers[i];
            });
        }
        press(&window, QPoint(10, 5));
        EXPECT_TRUE(dragging_when_first_added_ran) << "the built-in press handler runs first";
        EXPECT_EQ(calls, c.expected_calls);
        EXPECT_EQ(window.base_press_ran, c.base_runs);
    }
}

TEST_F(window_base_alone, hover_lists_dispatch_in_order_and_empty_lists_answer_false)
{
    tarn::qt::Widget<QWidget> window;
    QEvent enter(QEvent::Enter);
    // With no handlers added, both dispatchers answer false.
    EXPECT_FALSE(window.dispatch_enter(&enter));
    EXPECT_FALSE(window.dispatch_leave(&enter));

    std::vector<int> calls;
    window.add_enter_handler([&](QEvent*, tarn::qt::IElement*) {
        calls.push_back(0);
        return true;
    });
    window.add_enter_handler([&](QEvent*, tarn::qt::IElement*) {
        calls.push_back(1);
        return true;
    });
    // The first handler answers true, so the second is never called.
    EXPECT_TRUE(window.dispatch_enter(&enter));
    EXPECT_EQ(calls, std::vector<int>{0});
}

} // namespace
