/*
 * Owns the worker pool, counts the jobs it runs so that shutdown can wait for them, and marks the
 * handover for the thread sanitizer. start_worker raises the count before the pool gets a job, and
 * the wrapper lowers it after the job. wait_for_workers sleeps on the condition variable until the
 * count reaches zero. The first job started under each application object registers the shutdown
 * wait with it.
 */
#include "tarn/qt/async_task.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <condition_variable>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace tarn::qt {
namespace {

struct worker_count {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
    // The application object the shutdown wait is registered with.
    const QCoreApplication* wait_registered_with = nullptr;
};

// Never destroyed: a worker may still finish while the process ends, and a
// pool's destruction would wait for it.
worker_count& workers = *new worker_count;

QThreadPool& pool()
{
    // Made on the heap at first use and never deleted, for the same reason as workers.
    static QThreadPool& made = []() -> QThreadPool& {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(max_workers);
        return *threads;
    }();
    return made;
}

void wait_at_shutdown()
{
    wait_for_workers(shutdown_grace);
}

} // namespace

bool wait_for_workers(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(workers.mutex);
    // The predicate is checked under the lock, so a notify between check and sleep is not lost; at
    // timeout it answers the predicate's value.
    return workers.idle.wait_for(lock, timeout, [] { return workers.running == 0; });
}

namespace detail {

task_receiver::task_receiver(QObject* context, std::shared_ptr<task_link> link)
    : QObject(context), link_(std::move(link))
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    link_->receiver = this;
}

task_receiver::~task_receiver()
{
    std::lock_guard<std::mutex> lock(link_->mutex);
    link_->receiver = nullptr;
}

namespace {

void worker_started()
{
    const QCoreApplication* application = QCoreApplication::instance();
    bool register_wait = false;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        ++workers.running;
        // Compared by pointer, so a later application object registers again; qAddPostRoutine is
        // called once the lock is released.
        register_wait = application && workers.wait_registered_with != application;
        if (register_wait)
            workers.wait_registered_with = application;
    }
    if (register_wait)
        qAddPostRoutine(wait_at_shutdown);
}

void worker_finished()
{
    std::lock_guard<std::mutex> lock(workers.mutex);
    if (--workers.running == 0)
        workers.idle.notify_all();
}

} // namespace

void start_worker(std::function<void()> job)
{
    // Counted before the pool takes the job, so the count is not zero while a job waits in the
    // queue.
    worker_started();
    std::function<void()> run = [job = std::move(job)] {
        taken_over();
        job();
        worker_finished();
    };
    handover_begins();
    pool().start(std::move(run));
    handover_ends();
}

#if defined(__SANITIZE_THREAD__)
namespace {
char handed_over;
}

void handover_begins()
{
    // Pairs with the acquire in taken_over on the same address.
    __tsan_release(&handed_over);
    __tsan_ignore_thread_begin();
}

void handover_ends()
{
    __tsan_ignore_thread_end();
}

void taken_over()
{
    __tsan_acquire(&handed_over);
}
#else
void handover_begins() {}
void handover_ends() {}
void taken_over() {}
#endif

} // namespace detail
} // namespace tarn::qt
