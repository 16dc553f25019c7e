#include "app/process_index.h"

#include "tarn/file.h"
#include "tarn/process.h"
#include "tarn/strings.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

// Bounds how long a scan is trusted even when no process was created: a
// process that replaces its own program (exec without fork) does not change
// the newest process id.
constexpr std::chrono::milliseconds longest_reuse{100};
// A scan reads the executable of a process it has seen in the last two
// scans no more often than this. Reading every process's link each second
// was most of what an idle site list cost; a process's program changes only
// when it replaces it (exec), which a read right after its creation and this
// bound catch.
constexpr std::chrono::seconds longest_path_reuse{5};

struct known_process {
    std::string path; // as read, normalised
    // Scans in a row that found the process since its path was read first.
    int scans = 0;
};

struct process_index {
    std::mutex mutex;
    // Normalised executable path -> ids in process table order.
    std::unordered_map<std::string, std::vector<std::uint32_t>> ids_by_path;
    // Every process of the last scan.
    std::unordered_map<std::uint32_t, known_process> known;
    clock_type::time_point paths_read{};
    // The keys of every program asked about, and a number that changes when
    // a scan finds other processes for any of them.
    std::unordered_set<std::string> asked;
    std::uint64_t generation = 0;
    // Directory as asked -> the same with its links resolved, once per scan:
    // every site's engine copy lies in one directory.
    std::unordered_map<std::string, std::string> resolved_dirs;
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
    auto before = std::move(index.ids_by_path);
    index.ids_by_path.clear();
    index.resolved_dirs.clear();
    index.newest_id = newest_id;
    index.taken = clock_type::now();
    index.valid = true;
    const bool read_all = index.taken - index.paths_read >= longest_path_reuse;
    if (read_all)
        index.paths_read = index.taken;
    std::unordered_map<std::uint32_t, known_process> known;
    for (const auto id : tarn::process_ids()) {
        known_process& process = known[id];
        const auto before = index.known.find(id);
        // A process first seen may not have replaced its parent's program
        // yet: its path is read once more on the next scan.
        if (!read_all && before != index.known.end() && before->second.scans >= 2) {
            process = std::move(before->second);
        } else {
            // Processes that cannot be inspected have no path and match
            // nothing.
            process.path = normalised(tarn::process_path(id));
            process.scans = before == index.known.end() ? 0 : before->second.scans;
        }
        ++process.scans;
        if (!process.path.empty())
            index.ids_by_path[process.path].push_back(id);
    }
    index.known = std::move(known);
    for (const std::string& key : index.asked) {
        const auto was = before.find(key);
        const auto is = index.ids_by_path.find(key);
        const bool had = was != before.end();
        if (had != (is != index.ids_by_path.end()) || (had && was->second != is->second)) {
            ++index.generation;
            break;
        }
    }
}

// The key of `program` in ids_by_path: the kernel names executables by
// their resolved path.
std::string key_of(process_index& index, const std::string& program)
{
    const auto slash = program.find_last_of('/');
    if (slash == std::string::npos)
        return normalised(program);
    const std::string dir = program.substr(0, slash);
    auto resolved = index.resolved_dirs.find(dir);
    if (resolved == index.resolved_dirs.end()) {
        const std::string path = tarn::resolve_dir_links(program);
        resolved = index.resolved_dirs.emplace(dir, path.substr(0, path.find_last_of('/'))).first;
    }
    return normalised(resolved->second + program.substr(slash));
}

process_index& shared_index()
{
    static process_index index;
    return index;
}

// A scan fit for the calling thread's lookup, taken anew when needed; under
// the index's mutex.
void make_current(process_index& index)
{
    const bool taken_in_pass = pass_depth > 0 && index.valid && index.taken >= pass_begun;
    if (taken_in_pass)
        return;
    // Read before a scan, so that a process created during it invalidates it.
    const std::string newest_id = newest_process_id();
    if (!index.valid || newest_id.empty() || newest_id != index.newest_id
        || clock_type::now() - index.taken > longest_reuse)
        rescan(index, newest_id);
}

} // namespace

std::uint32_t find_process_of(const std::string& program, clock_type::time_point* scanned_at)
{
    process_index& index = shared_index();
    std::lock_guard<std::mutex> lock(index.mutex);
    make_current(index);
    if (scanned_at != nullptr)
        *scanned_at = index.taken;
    const std::string key = key_of(index, program);
    index.asked.insert(key);
    const auto found = index.ids_by_path.find(key);
    if (found == index.ids_by_path.end())
        return 0;
    const auto& ids = found->second;
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (tarn::is_alive(*id))
            return *id;
    }
    return 0;
}

std::uint64_t process_table_generation()
{
    process_index& index = shared_index();
    std::lock_guard<std::mutex> lock(index.mutex);
    // A process that ended leaves no mark a reused scan would show: the
    // scan is taken since the pass began (or now, outside one).
    const clock_type::time_point since = pass_depth > 0 ? pass_begun : clock_type::now();
    if (!index.valid || index.taken < since)
        rescan(index, newest_process_id());
    return index.generation;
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

void process_scan_pass::take()
{
    process_index& index = shared_index();
    std::lock_guard<std::mutex> lock(index.mutex);
    make_current(index);
}
