// Linked into both programs the start-up benchmark times: when the first
// top-level widget is shown, prints "shown" on standard output and ends the
// event loop, so that the benchmark measures both programs alike.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>

namespace {

class shown_reporter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!reported_ && event->type() == QEvent::Show && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            reported_ = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool reported_ = false;
};

void install_reporter()
{
    qApp->installEventFilter(new shown_reporter);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install_reporter)
