// run_then_callback: the result reaches the context on its own thread, work
// runs elsewhere, a context destroyed first drops the result, and the wait
// for workers is bounded; run_with_progress: reports on the way arrive the
// same way, in order and before the result.

#include "tarn/qt/async_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// Values reported on the way arrive on the context's thread, in order and
// before the result; from another thread too (a download's network thread).
TEST_F(async_task, progress_arrives_in_order_on_the_context_thread_before_the_result)
{
    QObject context;
    std::vector<std::pair<int, bool>> reports; // value, on the context thread
    std::vector<std::string> events;
    tarn::qt::run_with_progress(
        &context,
        [](const auto& report) {
            for (int i = 1; i <= 50; ++i)
                report(i);
            std::thread([report] { report(51); }).join();
            return std::string("done");
        },
        [&](int value) {
            reports.emplace_back(value, QThread::currentThread() == QCoreApplication::instance()->thread());
            events.push_back("progress");
        },
        [&](const std::string& value) { events.push_back(value); });
    ASSERT_TRUE(process_events_until([&] { return !events.empty() && events.back() == "done"; }));
    ASSERT_EQ(reports.size(), 51u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].first, static_cast<int>(i) + 1);
        EXPECT_TRUE(reports[i].second);
    }
    EXPECT_EQ(events.size(), 52u);
    EXPECT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
}

TEST_F(async_task, progress_for_a_context_that_is_gone_is_dropped)
{
    gate reported;
    std::atomic<int> delivered{0};
    {
        QObject context;
        tarn::qt::run_with_progress(
            &context,
            [&reported](const auto& report) {
                reported.pass();
                report(1);
                return 0;
            },
            [&](int) { ++delivered; }, [&](int) { ++delivered; });
    }
    reported.open();
    ASSERT_TRUE(tarn::qt::wait_for_workers(std::chrono::seconds(10)));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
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

namespace {

struct with_failed {
    std::string error;
    static with_failed failed(std::string message) { return {std::move(message)}; }
};

} // namespace

// The process goes on; the callback gets the result type's failure.
TEST_F(async_task, an_exception_thrown_by_the_work_becomes_a_failed_result)
{
    QObject context;
    std::optional<with_failed> told;
    std::optional<std::string> plain;
    tarn::qt::run_then_callback(
        &context, []() -> with_failed { throw std::runtime_error("disk gone"); },
        [&](const with_failed& result) { told = result; });
    tarn::qt::run_then_callback(
        &context, []() -> std::string { throw 42; }, [&](const std::string& result) { plain = result; });
    ASSERT_TRUE(process_events_until([&] { return told && plain; }));
    EXPECT_EQ(told->error, "内部错误：disk gone");
    EXPECT_EQ(*plain, "");
}

// A hundred tasks share a few threads; the rest wait their turn and all end.
TEST_F(async_task, at_most_max_workers_tasks_run_at_once)
{
    QObject context;
    std::mutex mutex;
    int running = 0;
    int most = 0;
    int finished = 0;
    for (int i = 0; i < 100; ++i) {
        tarn::qt::run_then_callback(
            &context,
            [&] {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    most = std::max(most, ++running);
                }
                QThread::msleep(2);
                std::lock_guard<std::mutex> lock(mutex);
                --running;
                return 0;
            },
            [&](int) { ++finished; });
    }
    ASSERT_TRUE(process_events_until([&] { return finished == 100; }));
    EXPECT_LE(most, tarn::qt::max_workers);
    EXPECT_GE(most, 1);
}
