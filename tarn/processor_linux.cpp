/*
 * Starts a thread that begins on some processor other than a given one, then widens to its maker's
 * processors. The constructor reads the calling thread's affinity into the shared state, clears
 * the avoided processor in a copy, sets that copy on the thread attributes and passes the state to
 * run. Once running, run restores the saved set before calling the work. A refused placement is
 * retried without attributes. join runs at most once, and the destructor calls it.
 */
#include "tarn/processor.h"

#include <pthread.h>
#include <sched.h>

#include <cerrno>
#include <system_error>

namespace tarn {

int current_processor()
{
    // sched_getcpu answers -1 when it fails, which is the unknown answer.
    return ::sched_getcpu();
}

struct thread_elsewhere::state {
    std::function<void()> work;
    // The maker's affinity at construction; run puts it back on the new thread.
    cpu_set_t allowed;
    bool placed = false;
    pthread_t thread;
    bool joinable = false;

    static void* run(void* data)
    {
        auto* self = static_cast<state*>(data);
        // Placed, it may now go wherever its maker may; being on one of
        // those processors already, it is not moved.
        if (self->placed)
            ::sched_setaffinity(0, sizeof self->allowed, &self->allowed);
        self->work();
        return nullptr;
    }
};

thread_elsewhere::thread_elsewhere(int processor, std::function<void()> work) : state_(std::make_unique<state>())
{
    state_->work = std::move(work);
    CPU_ZERO(&state_->allowed);
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    // Placed only when the processor is in the allowed set and another remains: allowed {0,1,2}
    // and processor 1 give {0,2}; allowed {3} alone, or processor 5, leaves no placement.
    const bool known = ::sched_getaffinity(0, sizeof state_->allowed, &state_->allowed) == 0;
    cpu_set_t elsewhere = state_->allowed;
    if (known && processor >= 0 && processor < CPU_SETSIZE && CPU_ISSET(processor, &elsewhere)
        && CPU_COUNT(&elsewhere) > 1) {
        CPU_CLR(processor, &elsewhere);
        // Set by the system before the thread runs: no move once running.
        state_->placed = ::pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
    }
    int failed = ::pthread_create(&state_->thread, &attributes, &state::run, state_.get());
    if (failed == EINVAL && state_->placed) { // a placement the system refuses
        state_->placed = false;
        // Null attributes start the thread where the system puts it, with placed cleared so run
        // leaves the affinity alone.
        failed = ::pthread_create(&state_->thread, nullptr, &state::run, state_.get());
    }
    ::pthread_attr_destroy(&attributes);
    if (failed != 0)
        throw std::system_error(failed, std::generic_category());
    // Set only after a successful create, so join on a thread never made returns at once.
    state_->joinable = true;
}

thread_elsewhere::~thread_elsewhere()
{
    join();
}

void thread_elsewhere::join()
{
    if (!state_->joinable)
        return;
    ::pthread_join(state_->thread, nullptr);
    state_->joinable = false;
}

} // namespace tarn
