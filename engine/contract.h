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
constexpr const char* log_table_schema =
    "CREATE TABLE IF NOT EXISTS log ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, flag INTEGER DEFAULT 0, "
    "content TEXT, create_at TEXT, client_addr TEXT, status INTEGER, bytes_sent INTEGER, duration_ms INTEGER)";

// The columns a request's row fills besides its text (the client's
// address, the status sent, the bytes sent with the head, the time from
// the request's head to its answer), added later: NULL in other rows,
// added by the engine with ALTER TABLE to a log.db made before them, and
// unknown to an older manager, which reads the table as before.
struct log_column {
    const char* name;
    const char* type;
};
constexpr log_column log_request_columns[] = {
    {"client_addr", "TEXT"}, {"status", "INTEGER"}, {"bytes_sent", "INTEGER"}, {"duration_ms", "INTEGER"}};
// Range queries go by the time; without it each one reads the whole table.
// The engine makes it when it opens the database.
constexpr const char* log_time_index = "CREATE INDEX IF NOT EXISTS log_create_at ON log (create_at)";

// The values of the `type` column.
enum class log_type { success = 1, info = 2, error = 3, warn = 4, debug = 5, lua = 6 };

} // namespace engine
