#pragma once
// Base of an object that owns one detached worker thread repeating a pass.
// A stop request takes effect between two passes; `wait` polls until the
// worker has left its loop. The destructor does nothing to the thread: the
// owner must have stopped it.

#include <atomic>
#include <cstdint>

namespace tarn {

class ithread {
public:
    ithread() = default;
    ithread(const ithread&) = delete;
    ithread& operator=(const ithread&) = delete;

    // False (and nothing happens) unless the state is stopped.
    bool start();
    // Asks for the end after the current pass; does not wait.
    bool request_stop();
    // Returns once the worker has left its loop; state becomes stopped.
    void wait();

    std::int32_t state() const { return state_.load(); }

protected:
    ~ithread() = default;
    // One pass; true asks for another.
    virtual bool run() = 0;

private:
    void loop();

    // 0 running, 1 stop requested, 2 stopped.
    std::atomic<std::int32_t> state_{2};
    std::atomic<std::int32_t> busy_{0};
};

} // namespace tarn
