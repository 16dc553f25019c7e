#pragma once
// Which process runs which executable, for the running check of every site.
//
// The check asks, site by site, for the process started from the site's
// engine copy. A snapshot of every process per site would make the
// one-second status refresh of a few hundred sites cost the user-interface
// thread a noticeable pause, so one scan of the executable paths is shared:
// it is reused while no process has been created since it was taken (the
// newest process id that the kernel reports in /proc/loadavg is unchanged)
// and for at most 100 ms. A process that ended after the scan is skipped by
// a liveness check, so an answer is what a fresh scan would give.
//
// A scan lists the processes anew, but reads the executable only of those
// it has not seen in the two scans before, and of all at most every 5
// seconds: a process's program changes only when it replaces it (exec), so
// an answer may miss such a change (and only that) for up to 5 seconds.
//
// On a machine that starts processes all the time the newest id changes
// between any two lookups, and each of a hundred rows would scan again.
// Callers that ask about many sites at once (the status refresh of the rows,
// a monitor pass) therefore hold a process_scan_pass: within it, every lookup
// of that thread uses one scan taken since the pass began, so the answers
// are as fresh as the pass itself.
//
// Threads: any; lookups take the index's mutex, a pass belongs to the thread
// that made it.

#include <chrono>
#include <cstdint>
#include <string>

// Id of a live process whose executable path equals `program` (case-insensitive,
// "\" and "/" alike) once the links in its directory are resolved, as the
// kernel reports executables by their resolved path; of several, the last in
// process table order. 0 for none. `scanned_at`, when given, receives when
// the scan the answer comes from began.
std::uint32_t find_process_of(const std::string& program, std::chrono::steady_clock::time_point* scanned_at = nullptr);

// A number that stays the same while the scans find the same processes for
// every program asked about so far (none started, ended or replaced), so
// that the answers of find_process_of for those would be the same; it
// changes otherwise. Takes a scan made since the pass began (outside a pass:
// now) unless there is one.
std::uint64_t process_table_generation();

// While one lives, lookups on this thread share a scan taken since it was
// made. Passes nest; the outermost decides.
class process_scan_pass {
public:
    process_scan_pass();
    ~process_scan_pass();
    process_scan_pass(const process_scan_pass&) = delete;
    process_scan_pass& operator=(const process_scan_pass&) = delete;
    // Takes the pass's scan now, unless it has one: the answers of the pass
    // then all hold for this moment.
    void take();
};
