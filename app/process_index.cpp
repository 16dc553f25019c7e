#include "app/process_index.h"

#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Bounds how long a scan is trusted even when no process was created: a
// process that replaces its own program (exec without fork) does not change
// the newest process id.
constexpr std::chrono::milliseconds longest_reuse{100};

struct process_index {
    std::mutex mutex;
    // Normalised executable path -> ids in process table order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> ids_by_path;
    // Program as asked -> its key in ids_by_path, links resolved once per scan.
    std::unordered_map<std::string, std::string> keys_by_program;
    std::string newest_id;
    clock_type::time_point taken;
    bool valid = false;
};

std::string normalised(const std::string& path)
{
    return tarn::replace_char(tarn::to_lower(path), '\\', '/');
}

// The last field of /proc/loadavg: the id the kernel handed out last, to a
// process or a thread. Empty when unknown, which is never trusted.
std::string newest_process_id()
{
    std::ifstream in("/proc/loadavg");
    std::string field;
    std::string last;
    while (in >> field)
        last = field;
    return last;
}

// The pass this thread is in: how deep, and since when.
thread_local int pass_depth = 0;
thread_local clock_type::time_point pass_begun;

void rescan(process_index& index, const std::string& newest_id)
{
    index.ids_by_path.clear();
    index.keys_by_program.clear();
    index.newest_id = newest_id;
    index.taken = clock_type::now();
    index.valid = true;
    for (const auto id : tarn::process_ids()) {
        // Processes that cannot be inspected have no path and match nothing.
        const std::string path = tarn::process_path(id);
        if (!path.empty())
            index.ids_by_path[normalised(path)].push_back(id);
    }
}

} // namespace

std::uint32_t find_process_of(const std::string& program)
{
    static process_index index;
    std::lock_guard<std::mutex> lock(index.mutex);
    const bool taken_in_pass = pass_depth > 0 && index.valid && index.taken >= pass_begun;
    if (!taken_in_pass) {
        // Read before a scan, so that a process created during it invalidates it.
        const std::string newest_id = newest_process_id();
        if (!index.valid || newest_id.empty() || newest_id != index.newest_id
            || clock_type::now() - index.taken > longest_reuse)
            rescan(index, newest_id);
    }
    auto key = index.keys_by_program.find(program);
    if (key == index.keys_by_program.end())
        key = index.keys_by_program.emplace(program, normalised(tarn::resolve_dir_links(program))).first;
    const auto found = index.ids_by_path.find(key->second);
    if (found == index.ids_by_path.end())
        return 0;
    const auto& ids = found->second;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (tarn::is_alive(*id))
            return *id;
    }
    return 0;
}

process_scan_pass::process_scan_pass()
{
    if (pass_depth++ == 0)
        pass_begun = clock_type::now();
}

process_scan_pass::~process_scan_pass()
{
    --pass_depth;
}
