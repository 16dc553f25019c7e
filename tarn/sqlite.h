#pragma once
// One SQLite connection; query rows come back as column name -> text maps.

#include "tarn/error.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace tarn {

class sqlite : public error_base {
public:
    using row = std::map<std::string, std::string>;

    sqlite() = default;
    ~sqlite() { close(); }
    sqlite(const sqlite&) = delete;
    sqlite& operator=(const sqlite&) = delete;

    // Path in the system code page; closes an open connection first.
    bool open(const std::string& path);
    // An existing database for reading only: a missing file is not created.
    // A statement waits up to `busy_timeout_ms` for another connection's
    // write lock before it fails.
    bool open_read_only(const std::string& path, int busy_timeout_ms);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    // False at once (last error untouched) when no connection is open.
    bool exec(const std::string& sql);
    // Appends one row per result row; NULL becomes the empty text.
    bool query(const std::string& sql, std::vector<row>& rows);
    // Runs one statement whose "?" placeholders take `params` as text, in
    // order. Outside input enters SQL only this way.
    bool exec_bound(const std::string& sql, const std::vector<std::string>& params);
    // The same for a query: appends its rows as `query` does.
    bool query_bound(const std::string& sql, const std::vector<std::string>& params, std::vector<row>& rows);
    std::int64_t last_insert_rowid() const;

private:
    bool open_with(const std::string& path, int flags);
    // `rows` null: the statement's rows are dropped.
    bool run_bound(const std::string& sql, const std::vector<std::string>& params, std::vector<row>* rows);

    sqlite3* handle_ = nullptr;
};

} // namespace tarn
