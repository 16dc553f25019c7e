// The program's main as it is, telling on its standard output what other
// starts do to it: "window" once its main window is shown, "raised" each
// time that window is raised afterwards.

#include "main/startup.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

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

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_for_main_window)

int main(int argc, char** argv)
{
    return run_manager(argc, argv);
}
