// run_then_callback: the result reaches the context on its own thread, work
// runs elsewhere, a context destroyed first drops the result, and the wait
// for workers is bounded.

#include "tarn/qt/async_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Runs this thread's event loop until `done` holds or 10 s have passed.
template <typename Condition>
bool process_events_until(Condition done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A worker that waits until the test lets it go.
class gate {
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class async_task : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "tarn_qt_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

TEST_F(async_task, work_runs_on_a_worker_and_the_result_arrives_on_the_context_thread)
{
    QObject context;
    Qt::HANDLE work_thread = nullptr;
    Qt::HANDLE callback_thread = nullptr;
    std::string result;
    tarn::qt::run_then_callback(
        &context,
        [&work_thread] {
            work_thread = QThread::currentThreadId();
            return std::string("fetched");
        },
        [&](const std::string& value) {
            callback_thread = QThread::currentThreadId();
            result = value;
        });
    ASSERT_TRUE(process_events_until([&] { return !result.empty(); }));
    EXPECT_EQ(result, "fetched");
    EXPECT_EQ(callback_thread, QThread::currentThreadId());
    EXPECT_NE(work_thread, QThread::currentThreadId());
    EXPECT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
    // The task leaves nothing behind on its context.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.children().isEmpty());
}

TEST_F(async_task, the_callback_never_runs_before_control_returns_to_the_event_loop)
{
    QObject context;
    std::atomic<bool> worked{false};
    bool called = false;
    tarn::qt::run_then_callback(
        &context, [&] { return worked = true; }, [&](bool) { called = true; });
    ASSERT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
    EXPECT_TRUE(worked);
    EXPECT_FALSE(called);
    ASSERT_TRUE(process_events_until([&] { return called; }));
}

TEST_F(async_task, a_context_destroyed_before_the_result_drops_it)
{
    gate held;
    auto calls = std::make_shared<std::atomic<int>>(0);
    {
        QObject context;
        for (int i = 0; i < 3; ++i) {
            tarn::qt::run_then_callback(
                &context,
                [&held, i] {
                    held.pass();
                    return i;
                },
                [calls](int) { ++*calls; });
        }
    }
    held.open();
    ASSERT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(*calls, 0);
}

TEST_F(async_task, a_context_destroyed_after_the_result_was_posted_drops_it)
{
    int calls = 0;
    {
        QObject context;
        tarn::qt::run_then_callback(
            &context, [] { return 1; }, [&calls](int) { ++calls; });
        ASSERT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
        // The result waits in the event queue when the context goes.
    }
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(calls, 0);
}

TEST_F(async_task, the_wait_for_workers_gives_up_at_its_bound)
{
    gate held;
    QObject context;
    tarn::qt::run_then_callback(
        &context,
        [&held] {
            held.pass();
            return 0;
        },
        [](int) {});
    EXPECT_FALSE(tarn::qt::wait_for_workers(std::chrono::milliseconds(50)));
    held.open();
    EXPECT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
}

} // namespace
