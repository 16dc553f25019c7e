#pragma once
// A site's engine.log in its site config directory: the engine's standard
// output and error, and the manager's own lines about the site's engine
// (started, restarted, given up), each with a timestamp. Kept small: at a
// launch, a file past 1 MiB is moved to engine.log.1, replacing the older one.
//
// Any thread; each call opens the file itself and appends with O_APPEND, so
// the engine's writes and the manager's lines never overwrite each other.
// Failures are silent: a log that cannot be written never stops a site.

#include <cstdint>
#include <ctime>
#include <string>

constexpr std::uint64_t engine_log_limit = 1024 * 1024;

// config_dir + "/engine.log"
std::string engine_log_path(const std::string& config_dir);

// The descriptor an engine writes to: rotated first when past the limit,
// opened for appending, close-on-exec. -1 when it cannot be opened; the
// caller closes it.
int open_engine_log(const std::string& config_dir);

// Appends "<yyyy-MM-dd HH:mm:ss> [velquin] <text>" (local time) as one line.
void append_manager_line(const std::string& config_dir, const std::string& text);

// The last non-empty line the engine wrote (the manager's own lines are
// skipped), searched in the file's last 64 KiB, and when the file was last
// written. Empty text when there is none.
struct engine_line {
    std::string text;
    std::time_t written = 0;
};
engine_line last_engine_line(const std::string& config_dir);
