#pragma once
// Runs a bound HTTP server until SIGTERM or SIGINT asks it to end.

#include "serving/stop_signals.h"

#include <functional>

namespace httplib {
class Server;
}

namespace serving {

// Runs `server.listen_after_bind()` on a thread, waits for SIGTERM or SIGINT
// (blocked beforehand with block_stop_signals), calls `before_stop` (to wake
// handlers that wait) and stops the server. Returns the signal number, or 0
// when the server ended on its own.
int serve_until_signal(httplib::Server& server, const std::function<void()>& before_stop = {});

} // namespace serving
