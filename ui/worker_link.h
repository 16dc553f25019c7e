#pragma once
// The bond between a widget and the detached worker threads fetching for it.
// The widget cuts it in its destructor; a worker that finds it cut drops its
// result, so no worker ever reaches a freed widget. Workers hold the link by
// shared pointer, so it outlives whichever side ends last.

#include <atomic>
#include <mutex>

template <typename Target>
class worker_link {
public:
    explicit worker_link(Target* target) : target_(target) {}
    worker_link(const worker_link&) = delete;
    worker_link& operator=(const worker_link&) = delete;

    // Calls hand_over(target) unless the link is cut; the target cannot be
    // destroyed while it runs. hand_over only emits a queued signal.
    template <typename Hand_over>
    void deliver(Hand_over&& hand_over)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (target_)
            hand_over(*target_);
    }

    // A worker counts as running from its start (on the user-interface
    // thread) until it has handed over its result, so the target can tell
    // whether anything is still on its way.
    void worker_started() { ++running_; }
    void worker_finished() { --running_; }
    bool idle() const { return running_ == 0; }

    // From the target's destructor, on the user-interface thread.
    void cut()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        target_ = nullptr;
    }

private:
    std::mutex mutex_;
    Target* target_;
    std::atomic<int> running_{0};
};
