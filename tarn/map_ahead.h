#pragma once
// Library code mapped in ahead of its first run. The first run of each page
// of a library's code costs a page fault, tens of microseconds on some
// virtual machines; a thread about to run much code it never ran (the GUI
// thread building its first window) is spared those faults when another
// thread maps that code in first, on another processor. Any thread; no
// locks. Linux layer: map_ahead_linux.cpp.

#include <cstddef>
#include <initializer_list>

namespace tarn {

// Maps into the process the code (executable segments) of the loaded
// libraries whose file name contains one of `libraries`, without running
// it. Returns the bytes mapped in; 0 when none of them is loaded or the
// system cannot do it (Linux before 5.14), which costs nothing but the
// faults it would have spared.
std::size_t map_ahead(std::initializer_list<const char*> libraries);

} // namespace tarn
