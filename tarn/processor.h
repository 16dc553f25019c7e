#pragma once
// Which processor a thread runs on, and threads started off a busy one. A
// thread made while its maker is busy may be started on the maker's
// processor while another one idles; work meant to run beside the maker
// starts elsewhere. Linux layer: processor_linux.cpp.

#include <functional>
#include <memory>

namespace tarn {

// The processor the calling thread runs on now; -1 when unknown. Any
// thread; no locks.
int current_processor();

// A thread of its own for `work`, placed before it runs on a processor
// other than `processor` that the process may use; once running, it may
// use every processor its maker may (the scheduler leaves it where it
// is). Where there is no such processor, or the system refuses the
// placement, it starts where the system puts it. Throws std::system_error
// when no thread can be made, as std::thread does. The maker's thread owns
// it; the destructor joins.
class thread_elsewhere {
public:
    thread_elsewhere(int processor, std::function<void()> work);
    ~thread_elsewhere();
    thread_elsewhere(const thread_elsewhere&) = delete;
    thread_elsewhere& operator=(const thread_elsewhere&) = delete;

    // Waits for the work to end; at once when it has been waited for.
    void join();

private:
    struct state;
    std::unique_ptr<state> state_;
};

} // namespace tarn
