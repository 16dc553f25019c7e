#pragma once
// What the manager and the engine agree on, written once for both: the
// command that starts the engine, the runtime file in which it reports
// whether the site started, and the log database it writes and the manager
// reads and marks. The engine and the manager's core include this header
// and nothing else of the other side. Constants only: any thread, no locks,
// nothing fails.

namespace engine {

// `velquin.exe start2 <config.ini>` serves the site config.ini describes,
// from the web root as the working directory.
constexpr const char* start_command = "start2";

// Beside config.ini, replaced whole whenever the engine's state changes:
// a JSON object whose member "started" is true while the site serves.
constexpr const char* runtime_file_name = ".velquin_runtime";
constexpr const char* runtime_started_key = "started";

// In the site's log directory. Its table `log`: `type` a log_type value,
// `flag` 0 until the manager's log viewer marks the entry seen (1),
// `create_at` the local time as "YYYY-MM-DD hh:mm:ss".
constexpr const char* log_database_name = "log.db";
constexpr const char* log_table_schema = "CREATE TABLE IF NOT EXISTS log ("
                                         "id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, flag INTEGER DEFAULT 0, "
                                         "content TEXT, create_at TEXT)";
// Range queries go by the time; without it each one reads the whole table.
constexpr const char* log_time_index = "CREATE INDEX IF NOT EXISTS log_create_at ON log (create_at)";

// The values of the `type` column.
enum class log_type { success = 1, info = 2, error = 3, warn = 4, debug = 5, lua = 6 };

} // namespace engine
