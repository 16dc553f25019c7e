#pragma once
// The one way the forms do slow work: run_then_callback runs `work` on a
// worker of a pool of at most max_workers threads (tasks beyond wait their
// turn) and hands the result to `callback` on the thread of `context`,
// through that thread's event loop. When `context` is destroyed first, the
// result is dropped and `callback` never runs; no form ever waits for a
// worker. An exception thrown by `work` becomes a failed result: the result
// type's `failed(message)` when it has one, else its default value (which
// every result type the forms use reads as a failure).
// post_call hands a call to a form's thread from any other thread (a
// form's own worker thread, a counter's).
//
// Threads: call from the thread `context` lives in. `work` runs on the
// worker and must not touch `context`; `callback` runs on the context's
// thread. Both are copied.
// Shutdown: when the application object is destroyed, it waits up to
// shutdown_grace for workers still running, so that none is cut off in the
// middle of a download by the end of the process; a worker that takes longer
// is left to the end of the process, its result dropped.

#include <QMetaObject>
#include <QObject>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

namespace tarn::qt {

constexpr std::chrono::milliseconds shutdown_grace{500};
// Downloads of a page's icons, a site's start and stop: enough for a few at
// once, without a thread for each of a hundred icons.
constexpr int max_workers = 4;

// Waits until no worker is running or `timeout` has passed; true when none
// is left. Never from a worker.
bool wait_for_workers(std::chrono::milliseconds timeout);

namespace detail {

// The bond between one task and its context. The receiver is a child of the
// context, so it goes with it; its destructor cuts the bond under the mutex,
// and the worker posts to it only under the same mutex.
struct task_link {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

class task_receiver : public QObject {
public:
    task_receiver(QObject* context, std::shared_ptr<task_link> link);
    ~task_receiver() override;

private:
    std::shared_ptr<task_link> link_;
};

// Hands `job` to the pool and counts it for wait_for_workers until it has
// run; the first job under an application object registers the wait at its
// destruction.
void start_worker(std::function<void()> job);

// Qt hands a call to another thread (a posted event, the pool's queue)
// under locks of its own, which the thread sanitizer cannot see (Qt is not
// built with it). These state that order where it can: what the handing
// thread did before handover_begins() happens before what the receiving
// thread does after taken_over(), and what Qt writes in between is out of
// its view. Annotations under the thread sanitizer; nothing otherwise.
void handover_begins();
void handover_ends();
void taken_over();

template <typename T, typename = void>
struct has_failed : std::false_type {};
template <typename T>
struct has_failed<T, std::void_t<decltype(T::failed(std::string()))>> : std::true_type {};

// The result standing for work that threw `message`.
template <typename T>
T failed_result(const std::string& message)
{
    if constexpr (has_failed<T>::value)
        return T::failed(message);
    else
        return T{};
}

// `work(args...)`, or the failed result of what it threw.
template <typename T, typename Work, typename... Args>
T run_caught(Work& work, Args&&... args)
{
    try {
        return work(std::forward<Args>(args)...);
    } catch (const std::exception& error) {
        return failed_result<T>(std::string("内部错误：") + error.what());
    } catch (...) {
        return failed_result<T>("内部错误");
    }
}

} // namespace detail

// Runs `call` on the thread of `receiver`, through its event loop; from any
// thread. Dropped when `receiver` is destroyed first.
template <typename Call>
void post_call(QObject* receiver, Call call)
{
    detail::handover_begins();
    QMetaObject::invokeMethod(
        receiver,
        [call = std::move(call)]() mutable {
            detail::taken_over();
            call();
        },
        Qt::QueuedConnection);
    detail::handover_ends();
}

// As run_then_callback, with a channel for values the work reports on its
// way: `work` is called with a function `report(values...)`, callable from
// any thread, that hands the values to `on_progress` on the context's thread,
// in order and before the result; dropped like the result once the context
// is gone.
template <typename Work, typename Progress, typename Callback>
void run_with_progress(QObject* context, Work work, Progress on_progress, Callback callback)
{
    auto link = std::make_shared<detail::task_link>();
    new detail::task_receiver(context, link);
    const auto report = [link, on_progress](auto... values) {
        std::lock_guard<std::mutex> lock(link->mutex);
        if (QObject* receiver = link->receiver)
            post_call(receiver, [on_progress, values...]() mutable { on_progress(values...); });
    };
    using result_type = std::decay_t<std::invoke_result_t<Work&, decltype(report)>>;
    detail::start_worker([link, work, report, callback]() mutable {
        auto result = std::make_shared<result_type>(detail::run_caught<result_type>(work, report));
        {
            std::lock_guard<std::mutex> lock(link->mutex);
            // The result goes with the call: only the context's thread
            // touches it from here.
            if (QObject* receiver = link->receiver) {
                post_call(receiver, [receiver, callback, result = std::move(result)]() mutable {
                    receiver->deleteLater();
                    callback(std::move(*result));
                });
            }
        }
    });
}

template <typename Work, typename Callback>
void run_then_callback(QObject* context, Work work, Callback callback)
{
    run_with_progress(
        context, [work](const auto&) mutable { return work(); }, [] {}, callback);
}

} // namespace tarn::qt
