// The program's main as it is, telling on its standard output what other
// starts do to it: "window" once its main window is shown, "raised" each
// time that window is raised afterwards. A line "quit" on its standard
// input ends it as the close confirmation does; at its end it says whether
// the background workers had ended ("workers ended") or not ("workers
// left").

#include "main/startup.h"
#include "tarn/qt/async_task.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

void report(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class raise_watch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            report("raised");
        return false;
    }
};

void watch_for_main_window()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("ui_main") && widget->isVisible()) {
                widget->installEventFilter(new raise_watch(widget));
                report("window");
                timer->stop();
                return;
            }
        }
    });
    timer->start(20);
}

// Reads standard input from the event loop; "quit" ends it.
void listen_for_quit()
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(input, &QSocketNotifier::activated, input, [input] {
        char bytes[64];
        const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (n <= 0)
            input->setEnabled(false);
        else if (QByteArray(bytes, static_cast<int>(n)).contains("quit"))
            QCoreApplication::quit();
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_main_window)
Q_COREAPP_STARTUP_FUNCTION(listen_for_quit)

int main(int argc, char** argv)
{
    const int status = run_manager(argc, argv);
    report(tarn::qt::wait_for_workers(std::chrono::milliseconds(0)) ? "workers ended" : "workers left");
    return status;
}
