#pragma once
// Runs a bound HTTP server until SIGTERM or SIGINT asks it to end.

#include <functional>

namespace httplib {
class Server;
}

namespace tools {

// Blocks SIGTERM and SIGINT in the calling thread. Call it first thing in
// main, before any other thread starts, so that every thread inherits the
// mask and a signal waits for serve_until_signal instead of killing the
// process half-way through start-up.
void block_stop_signals();

// Runs `server.listen_after_bind()` on a thread, waits for SIGTERM or SIGINT
// (blocked beforehand with block_stop_signals), calls `before_stop` (to wake
// handlers that wait) and stops the server. Returns the signal number, or 0
// when the server ended on its own.
int serve_until_signal(httplib::Server& server, const std::function<void()>& before_stop = {});

} // namespace tools
