/*
 * Polls the condition about every 5 ms until the deadline.
 */
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <thread>

namespace test_support {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const QDeadlineTimer deadline(timeout.count());
    const QCoreApplication* application = QCoreApplication::instance();
    // Events run only on the application's thread; on any other thread the loop only sleeps.
    const bool events = application && application->thread() == QThread::currentThread();
    while (!condition()) {
        // One last check at the deadline, so a condition met during the final sleep still counts.
        if (deadline.hasExpired())
            return condition();
        if (events) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // processEvents outside an event loop does not carry out deleteLater requests, so they
            // are sent explicitly.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace test_support
