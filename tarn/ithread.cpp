#include "tarn/ithread.h"

#include <chrono>
#include <thread>

namespace tarn {

bool ithread::start()
{
    if (state_.load() < 2)
        return false;
    // A worker that has just set "stopped" may still be leaving its loop; a
    // second worker must not start before it is gone.
    std::int32_t idle = 0;
    if (!busy_.compare_exchange_strong(idle, 1))
        return false;
    // Running before the worker exists, so a pass that ends the loop at once
    // cannot be overwritten by a late "running".
    state_.store(0);
    try {
        std::thread(&ithread::loop, this).detach();
    } catch (...) {
        state_.store(2);
        busy_.store(0);
        throw;
    }
    return true;
}

bool ithread::request_stop()
{
    state_.store(1);
    return true;
}

void ithread::wait()
{
    while (busy_.load() == 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    state_.store(2);
}

void ithread::loop()
{
    // busy_ was set by start, before this thread existed.
    const std::int32_t first = state_.load();
    if (first != 1) {
        while (run() && state_.load() != 1) {}
    }
    state_.store(2);
    busy_.store(0);
}

} // namespace tarn
