#pragma once
// The one way the forms do slow work: run_then_callback runs `work` on a
// worker thread of its own and hands the result to `callback` on the thread
// of `context`, through that thread's event loop. When `context` is
// destroyed first, the result is dropped and `callback` never runs; no form
// ever waits for a worker.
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
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

namespace tarn::qt {

constexpr std::chrono::milliseconds shutdown_grace{500};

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

// Count the workers for wait_for_workers; the first start under an
// application object registers the wait at its destruction.
void worker_started();
void worker_finished();

} // namespace detail

template <typename Work, typename Callback>
void run_then_callback(QObject* context, Work work, Callback callback)
{
    using result_type = std::decay_t<std::invoke_result_t<Work&>>;
    auto link = std::make_shared<detail::task_link>();
    new detail::task_receiver(context, link);
    detail::worker_started();
    std::thread([link, work, callback]() mutable {
        auto result = std::make_shared<result_type>(work());
        {
            std::lock_guard<std::mutex> lock(link->mutex);
            if (QObject* receiver = link->receiver) {
                QMetaObject::invokeMethod(
                    receiver,
                    [receiver, callback, result]() mutable {
                        receiver->deleteLater();
                        callback(std::move(*result));
                    },
                    Qt::QueuedConnection);
            }
        }
        detail::worker_finished();
    }).detach();
}

} // namespace tarn::qt
