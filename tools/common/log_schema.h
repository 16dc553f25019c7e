#pragma once
// The engine's log table, as the engine creates it in each site's log.db.
// The engine makes it, and what fills a log database in tests,
// benchmarks and snapshots makes the same table.

namespace tools {

constexpr const char* log_table_schema = "CREATE TABLE IF NOT EXISTS log ("
                                         "id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, flag INTEGER DEFAULT 0, "
                                         "content TEXT, create_at TEXT)";

} // namespace tools
