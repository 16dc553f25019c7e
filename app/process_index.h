#pragma once
// Which process runs which executable, for the running check of every site.
//
// The check asks, site by site, for the process started from the site's
// engine copy. With one process snapshot per site (every process listed with
// its status and executable path), the one-second status refresh of 200
// sites among 200 processes took 250 to 500 ms on the user-interface thread.
// One scan of the executable paths is therefore shared: it is reused while no
// process has been created since it was taken (the newest process id that
// the kernel reports in /proc/loadavg is unchanged) and for at most 100 ms.
// A process that ended after the scan is skipped by a liveness check, so an
// answer is what a fresh scan would give.

#include <cstdint>
#include <string>

// Id of a live process whose executable path equals `program` (case-insensitive,
// "\" and "/" alike) once the links in its directory are resolved, as the
// kernel reports executables by their resolved path; of several, the last in
// process table order. 0 for none.
std::uint32_t find_process_of(const std::string& program);
