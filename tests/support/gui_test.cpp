/*
 * Keeps a process-wide registry of pending widget drivers that the modal guard checks. Each
 * on_next_widget call registers a pending_widget, shared with a 10 ms timer that finds the widget,
 * acts on it and watches it go. The guard's own 50 ms timer closes any active modal widget that no
 * registered driver claims. Both timers run only while some event loop spins, such as a dialog's
 * exec(). The registry entry lives as long as the timer's lambda, so a driver's claim ends once
 * its timer is deleted.
 */
#include "tests/support/gui_test.h"

#include "tarn/qt/async_task.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace test_support {

namespace {

struct pending_widget {
    // Registering in the constructor and leaving in the destructor ties the claim to the lifetime
    // of the state shared with the driver's timer.
    pending_widget() { all().insert(this); }
    ~pending_widget() { all().erase(this); }
    pending_widget(const pending_widget&) = delete;
    pending_widget& operator=(const pending_widget&) = delete;

    // The drivers still waiting for their widget or for it to go.
    static std::set<pending_widget*>& all()
    {
        static std::set<pending_widget*> pending;
        return pending;
    }

    // Before the action the finder is asked again on every call, so a widget it would pick is
    // claimed even before the driver's own poll has seen it visible.
    bool claims(QWidget* modal) const { return acted ? widget == modal : find() == modal; }

    widget_finder find;
    widget_action action;
    int timeout_ms = 0;
    QDeadlineTimer deadline;
    bool acted = false;
    QPointer<QWidget> widget;
};

bool claimed(QWidget* modal)
{
    for (const pending_widget* pending : pending_widget::all()) {
        if (pending->claims(modal))
            return true;
    }
    return false;
}

// The class, the object name and every text the box shows.
std::string describe(QWidget* box)
{
    std::string text = box->metaObject()->className();
    if (!box->objectName().isEmpty())
        text += " " + box->objectName().toStdString();
    if (!box->windowTitle().isEmpty())
        text += " titled \"" + box->windowTitle().toStdString() + "\"";
    for (const QLabel* label : box->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            text += " \"" + label->text().toStdString() + "\"";
    }
    return text;
}

// Polls from whatever event loop runs. A box must be seen unclaimed on two
// polls at least the grace apart, so that a test's own poll, which runs
// every few milliseconds, always answers it first.
class modal_guard : public QObject {
public:
    explicit modal_guard(QObject* parent) : QObject(parent)
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &modal_guard::poll);
        timer->start(50);
    }

private:
    static constexpr qint64 grace_ms = 500;

    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // Any poll that finds no candidate resets the wait, so a box must stay up and unclaimed
        // over consecutive polls.
        if (!modal || !modal->isVisible() || claimed(modal)) {
            seen_ = nullptr;
            return;
        }
        if (modal != seen_) {
            seen_ = modal;
            since_.start();
            return;
        }
        // Example: a box first seen at 20 ms is failed and closed at the 520 ms poll, the first
        // one 500 ms or more later.
        if (since_.elapsed() < grace_ms)
            return;
        seen_ = nullptr;
        ADD_FAILURE() << "a modal box nobody answered came up and was closed: " << describe(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QPointer<QWidget> seen_;
    QElapsedTimer since_;
};

} // namespace

QApplication& gui_application()
{
    static QApplication* application = [] {
        // The third argument 0 keeps any value that is already set in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Pages fetch from the download server as they are built; a binary
        // run by hand must not reach the published servers either.
        setenv("VELQUIN_DOWNLOAD_URL", "http://127.0.0.1:9", 0);
        setenv("VELQUIN_DOC_URL", "http://127.0.0.1:9", 0);
        // These are static because the application refers to argc and argv for as long as it
        // lives.
        static int argc = 1;
        static char name[] = "gui_test";
        static char* argv[] = {name, nullptr};
        auto* made = new QApplication(argc, argv);
        new modal_guard(made);
        return made;
    }();
    return *application;
}

void gui_test::SetUp()
{
    temp_home::SetUp();
    gui_application();
}

void gui_test::TearDown()
{
    // This is checked before the base teardown, so no worker is still running while the base tears
    // down.
    EXPECT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10))) << "a worker was still running";
    temp_home::TearDown();
}

void on_next_widget(const widget_finder& find, const widget_action& action, int timeout_ms)
{
    auto state = std::make_shared<pending_widget>();
    state->find = find;
    state->action = action;
    state->timeout_ms = timeout_ms;
    // This first deadline bounds the wait for the widget to appear; it is restarted at the action.
    state->deadline = QDeadlineTimer(timeout_ms);

    // The timer is parented to the application instance, so it keeps polling after the calling
    // scope has returned.
    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [state, timer] {
        if (!state->acted) {
            QWidget* found = state->find();
            if (found && found->isVisible()) {
                state->acted = true;
                state->widget = found;
                // From here the same timeout_ms counts from the action; with the default, the
                // widget has 10000 ms to go.
                state->deadline = QDeadlineTimer(state->timeout_ms);
                state->action(found);
            } else if (state->deadline.hasExpired()) {
                ADD_FAILURE() << "no widget appeared within " << state->timeout_ms << " ms";
                timer->deleteLater();
            }
            return;
        }
        // A destroyed widget nulls the QPointer and counts as gone, just like a hidden one.
        if (!state->widget || !state->widget->isVisible()) {
            timer->deleteLater();
        } else if (state->deadline.hasExpired()) {
            ADD_FAILURE() << "widget " << state->widget->objectName().toStdString() << " still open "
                          << state->timeout_ms << " ms after the action";
            // Closing it lets the exec() or event loop that was blocked on it return.
            state->widget->close();
            timer->deleteLater();
        }
    });
    timer->start();
}

void on_next_modal(const widget_action& action, int timeout_ms)
{
    on_next_widget([] { return QApplication::activeModalWidget(); }, action, timeout_ms);
}

void click_in_next_modal(const QString& button_name, int timeout_ms)
{
    on_next_modal(
        [button_name](QWidget* modal) {
            // The button is searched for by object name among all descendants. If none matches,
            // the test fails here and the modal stays up until the driver's second timeout closes
            // it.
            auto* button = modal->findChild<QAbstractButton*>(button_name);
            if (!button) {
                ADD_FAILURE() << "modal has no button " << button_name.toStdString();
                return;
            }
            QTest::mouseClick(button, Qt::LeftButton);
        },
        timeout_ms);
}

void on_next_top_level(const QString& object_name, const widget_action& action, int timeout_ms)
{
    on_next_widget(
        [object_name]() -> QWidget* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                // A hidden top-level with the same name is passed over, so a later visible one can
                // still be found.
                if (widget->objectName() == object_name && widget->isVisible())
                    return widget;
            }
            return nullptr;
        },
        action, timeout_ms);
}

} // namespace test_support
