#pragma once
// SIGTERM and SIGINT, the signals that end a server, taken by one thread.

namespace serving {

// Blocks SIGTERM and SIGINT in the calling thread. Call it first thing in
// main, before any other thread starts, so that every thread inherits the
// mask and a signal waits for wait_for_stop_signal instead of killing the
// process half-way through start-up.
void block_stop_signals();

// Waits for SIGTERM or SIGINT (blocked beforehand) and returns its number.
int wait_for_stop_signal();

} // namespace serving
