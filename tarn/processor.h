#pragma once
// Which processor a thread runs on. A thread made while its maker is busy
// may be started on the maker's processor while another one idles; work
// meant to run beside the maker moves itself off first. Any thread; no
// locks. Linux layer: processor_linux.cpp.

namespace tarn {

// The processor the calling thread runs on now; -1 when unknown.
int current_processor();

// Moves the calling thread off `processor` to another one the process may
// use, then allows it every processor it had again (the scheduler leaves
// it where it went; should the system refuse that, it keeps to the
// others). False, and the thread stays, when there is no other processor
// to go to or the system refuses the move.
bool leave_processor(int processor);

} // namespace tarn
