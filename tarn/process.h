#pragma once
// Launching, enumerating, finding and terminating processes. Strings are
// narrow in the system code page. Nothing throws; failures answer false, 0 or
// an empty result.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct process_entry {
    std::string full_path; // filled on demand by path_of
    std::string exe_name;
    std::uint32_t parent_id = 0;
    std::uint32_t id = 0;
};

using process_snapshot = std::vector<process_entry>;

// Starts `program` with `args` as its argv (after argv[0]) in `work_dir`
// (inherited when empty). Without waiting the child is detached: it outlives
// this process and never becomes its zombie. With waiting, the exit code is
// stored in `exit_code`. With `output_fd` (open, close-on-exec in this
// process) the program's standard input is /dev/null and its standard output
// and error go to `output_fd`; without it (-1) it shares this process's
// streams. False when the program cannot be executed.
bool launch(const std::string& program, const std::string& work_dir, const std::vector<std::string>& args, bool wait,
            bool show_window, std::uint32_t* exit_code = nullptr, std::uint64_t* process_id = nullptr,
            int output_fd = -1);

// Ids of the processes in process table order, read from the table alone.
std::vector<std::uint32_t> process_ids();
process_snapshot list_processes();
// The executable's path; empty for a process that cannot be inspected.
std::string process_path(std::uint32_t id);
const std::string& path_of(process_entry& entry);
// Ids of the processes started from `program`, compared case-insensitively
// with "\" and "/" alike, after the links in its directory are resolved.
std::vector<std::uint32_t> find_processes(const std::string& program);
bool is_alive(std::uint32_t id);
// Asks a live process to end (SIGTERM); it may finish its work first, or
// ignore the request.
bool ask_to_end(std::uint32_t id);
// Ends a live process at once (SIGKILL).
bool terminate(std::uint32_t id);

} // namespace tarn
