#pragma once
// Widgets under test: the one QApplication of a test binary (offscreen) and
// drivers for windows that the code under test shows and then blocks on, such
// as a dialog's exec() or the application's event loop. GUI thread only.
//
// A modal box nobody answers would hold its test until ctest's limit: with
// the application comes a guard that, from whatever event loop runs, closes
// a modal widget (a message box, any dialog in exec()) that stays up 500 ms
// without a driver below claiming it, and fails the running test naming the
// box's texts. A test that expects a box answers it with the drivers below,
// or with a poll of its own that acts within those 500 ms.

#include "tests/support/temp_home.h"

#include <QApplication>
#include <QString>
#include <QWidget>

#include <functional>

namespace test_support {

// Made on first use with the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise), the guard against unanswered modal boxes and, unless they are
// set, both server base URLs on a closed loopback port; lives until the
// process ends.
QApplication& gui_application();

// Widget tests: a temporary HOME and the application.
class gui_test : public temp_home {
protected:
    void SetUp() override;
    // Waits (at most 10 s) for the workers the test's forms started, so
    // that none is still fetching when the next test, or the end of the
    // process, comes.
    void TearDown() override;
};

using widget_finder = std::function<QWidget*()>;
using widget_action = std::function<void(QWidget*)>;

// Needs the application object to exist already.
// From whatever event loop runs next (a dialog's exec(), the application's),
// polls every 10 ms until `find` answers a visible widget, then runs `action`
// on it once. The action is expected to make the widget go away (hidden or
// destroyed). Bounded: if no widget shows up within `timeout_ms`, or it is
// still there `timeout_ms` after the action, the test fails and the widget
// is closed, so the blocked code returns. Until the action, a widget `find`
// answers is claimed from the guard; after it, the widget it acted on.
void on_next_widget(const widget_finder& find, const widget_action& action, int timeout_ms = 10000);

// The next active modal widget (a dialog in exec()).
void on_next_modal(const widget_action& action, int timeout_ms = 10000);
// Clicks the child button `button_name` of the next modal widget.
void click_in_next_modal(const QString& button_name, int timeout_ms = 10000);
// The next visible top-level widget with this object name.
void on_next_top_level(const QString& object_name, const widget_action& action, int timeout_ms = 10000);

} // namespace test_support
