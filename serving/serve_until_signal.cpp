#include "serving/serve_until_signal.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <pthread.h>
#include <unistd.h>

namespace serving {

int serve_until_signal(httplib::Server& server, const std::function<void()>& before_stop)
{
    // Whoever sets it first decides how the server ended.
    std::atomic<bool> stopping{false};
    std::atomic<bool> listened{false};
    std::thread listener([&] {
        server.listen_after_bind();
        listened = true;
        if (!stopping.exchange(true))
            kill(getpid(), SIGTERM); // wakes the wait below
    });

    const int signal_number = wait_for_stop_signal();
    const bool by_signal = !stopping.exchange(true);
    if (before_stop)
        before_stop();
    // A stop before the server runs is ignored by the library, and the
    // signal may have been waiting since start-up.
    while (!server.is_running() && !listened)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server.stop();
    listener.join();
    return by_signal ? signal_number : 0;
}

} // namespace serving
