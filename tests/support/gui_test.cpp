#include "tests/support/gui_test.h"

#include "tarn/qt/async_task.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace test_support {

QApplication& gui_application()
{
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Pages fetch from the download server as they are built; a binary
        // run by hand must not reach the published servers either.
        setenv("VELQUIN_DOWNLOAD_URL", "http://127.0.0.1:9", 0);
        setenv("VELQUIN_DOC_URL", "http://127.0.0.1:9", 0);
        static int argc = 1;
        static char name[] = "gui_test";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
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
    EXPECT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10))) << "a worker was still running";
    temp_home::TearDown();
}

namespace {

struct pending_widget {
    widget_finder find;
    widget_action action;
    int timeout_ms;
    QDeadlineTimer deadline;
    bool acted = false;
    QPointer<QWidget> widget;
};

} // namespace

void on_next_widget(const widget_finder& find, const widget_action& action, int timeout_ms)
{
    auto state = std::make_shared<pending_widget>();
    state->find = find;
    state->action = action;
    state->timeout_ms = timeout_ms;
    state->deadline = QDeadlineTimer(timeout_ms);

    auto* timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [state, timer] {
        if (!state->acted) {
            QWidget* found = state->find();
            if (found && found->isVisible()) {
                state->acted = true;
                state->widget = found;
                state->deadline = QDeadlineTimer(state->timeout_ms);
                state->action(found);
            } else if (state->deadline.hasExpired()) {
                ADD_FAILURE() << "no widget appeared within " << state->timeout_ms << " ms";
                timer->deleteLater();
            }
            return;
        }
        if (!state->widget || !state->widget->isVisible()) {
            timer->deleteLater();
        } else if (state->deadline.hasExpired()) {
            ADD_FAILURE() << "widget " << state->widget->objectName().toStdString() << " still open "
                          << state->timeout_ms << " ms after the action";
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
                if (widget->objectName() == object_name && widget->isVisible())
                    return widget;
            }
            return nullptr;
        },
        action, timeout_ms);
}

} // namespace test_support
