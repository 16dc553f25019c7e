/*
 * Wraps one SQLite connection held in handle_. Unbound SQL runs through sqlite3_exec in run, with
 * append_row collecting rows; bound SQL is prepared, bound as text and stepped in run_bound, with
 * row_of reading each row. Every runner returns false at once without a handle, and a failure
 * leaves SQLite's message as the last error.
 */
#include "tarn/sqlite.h"

#include "tarn/code_page.h"

#include <sqlite3.h>

namespace tarn {
namespace {

// The sqlite3_exec row callback: one map per result row, keyed by column name, so a repeated
// column name keeps only the later column's text.
int append_row(void* target, int count, char** values, char** names)
{
    auto& rows = *static_cast<std::vector<sqlite::row>*>(target);
    // An exception must not cross SQLite's C frames; a non-zero answer ends
    // the statement with an error instead.
    try {
        sqlite::row row;
        // SQLite passes a NULL value as a null pointer; it is stored as empty text, so NULL and
        // empty text read the same.
        for (int i = 0; i < count; ++i)
            row[names[i]] = values[i] != nullptr ? values[i] : "";
        rows.push_back(std::move(row));
        return 0;
    } catch (...) {
        return 1;
    }
}

// The current result row of a statement, as query gives it.
sqlite::row row_of(sqlite3_stmt* statement)
{
    sqlite::row row;
    // The column count is read once; NULL becomes empty text here too.
    for (int i = 0, count = sqlite3_column_count(statement); i < count; ++i) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        row[sqlite3_column_name(statement, i)] = text != nullptr ? text : "";
    }
    return row;
}

using row_callback = int (*)(void*, int, char**, char**);

// sqlite3_exec with its message, if any, as the last error.
bool run(sqlite3* handle, const std::string& sql, row_callback callback, void* target, error_base& errors)
{
    char* message = nullptr;
    if (sqlite3_exec(handle, sql.c_str(), callback, target, &message) == SQLITE_OK)
        return true;
    // Without a message from sqlite3_exec, the connection's own error text is used; sqlite3_free
    // ignores a null message.
    errors.set_last_error(message != nullptr ? message : sqlite3_errmsg(handle));
    sqlite3_free(message);
    return false;
}

} // namespace

bool sqlite::open(const std::string& path)
{
    return open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

bool sqlite::open_read_only(const std::string& path, int busy_timeout_ms)
{
    if (!open_with(path, SQLITE_OPEN_READONLY))
        return false;
    sqlite3_busy_timeout(handle_, busy_timeout_ms);
    return true;
}

bool sqlite::open_with(const std::string& path, int flags)
{
    // Any earlier connection is closed first, so a failed open leaves the object closed.
    close();
    sqlite3* handle = nullptr;
    // SQLite takes UTF-8 file names, hence the conversion from the system code page.
    if (sqlite3_open_v2(local_to_utf8(path).c_str(), &handle, flags, nullptr) == SQLITE_OK) {
        handle_ = handle;
        return true;
    }
    // On failure SQLite may still hand back a handle that carries the error text; it must be
    // closed too.
    if (handle != nullptr) {
        set_last_error(sqlite3_errmsg(handle));
        sqlite3_close(handle);
    }
    return false;
}

void sqlite::close()
{
    if (handle_ != nullptr)
        sqlite3_close(handle_);
    handle_ = nullptr;
}

bool sqlite::exec(const std::string& sql)
{
    return handle_ != nullptr && run(handle_, sql, nullptr, nullptr, *this);
}

bool sqlite::query(const std::string& sql, std::vector<row>& rows)
{
    return handle_ != nullptr && run(handle_, sql, append_row, &rows, *this);
}

bool sqlite::exec_bound(const std::string& sql, const std::vector<std::string>& params)
{
    return run_bound(sql, params, nullptr);
}

bool sqlite::query_bound(const std::string& sql, const std::vector<std::string>& params, std::vector<row>& rows)
{
    return run_bound(sql, params, &rows);
}

bool sqlite::run_bound(const std::string& sql, const std::vector<std::string>& params, std::vector<row>* rows)
{
    if (handle_ == nullptr)
        return false;
    sqlite3_stmt* statement = nullptr;
    // Only the first statement of the text runs; the parameters are values
    // and never become SQL.
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        set_last_error(sqlite3_errmsg(handle_));
        return false;
    }
    if (statement == nullptr)
        return true; // nothing but blanks or comments
    // Refused before binding, since an unbound placeholder would run as NULL; e.g. "SELECT ?, ?"
    // with one value reports statement has 2, given 1.
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(params.size())) {
        set_last_error("bind parameter count mismatch: statement has "
                       + std::to_string(sqlite3_bind_parameter_count(statement)) + ", given "
                       + std::to_string(params.size()));
        sqlite3_finalize(statement);
        return false;
    }
    int result = SQLITE_OK;
    // Placeholders count from 1, so params[0] binds to 1; SQLITE_TRANSIENT makes SQLite copy the
    // bytes, and the loop stops at the first failing bind.
    for (std::size_t i = 0; i < params.size() && result == SQLITE_OK; ++i)
        result = sqlite3_bind_text(statement, static_cast<int>(i + 1), params[i].data(),
                                   static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
    if (result == SQLITE_OK) {
        while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
            if (rows != nullptr)
                rows->push_back(row_of(statement));
        }
    }
    // Success is SQLITE_DONE only: a failed bind or step reports the connection's message, and the
    // statement is finalized either way.
    const bool done = result == SQLITE_DONE;
    if (!done)
        set_last_error(sqlite3_errmsg(handle_));
    sqlite3_finalize(statement);
    return done;
}

std::int64_t sqlite::last_insert_rowid() const
{
    return handle_ != nullptr ? sqlite3_last_insert_rowid(handle_) : 0;
}

} // namespace tarn
