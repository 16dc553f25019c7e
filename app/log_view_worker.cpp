#include "app/log_view_worker.h"

#include "app/log_table.h"
#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <utility>

namespace {

// The engine holds its write lock only for the moment of an insertion; the
// viewer waits that long rather than show nothing or leave entries unmarked.
const char* const busy_timeout = "PRAGMA busy_timeout = 1000";

std::vector<log_view_entry> entries_of(std::vector<tarn::sqlite::row>& rows)
{
    std::vector<log_view_entry> entries;
    entries.reserve(rows.size());
    for (tarn::sqlite::row& row : rows) {
        entries.push_back({tarn::to_int(row["id"]), tarn::to_int(row["type"]), std::move(row["create_at"]),
                           std::move(row["content"]), std::move(row["client_addr"]), std::move(row["status"]),
                           std::move(row["bytes_sent"]), std::move(row["duration_ms"])});
    }
    return entries;
}

} // namespace

struct log_view_worker::connection {
    std::string path;
    tarn::sqlite db;
};

log_view_worker::log_view_worker(std::function<void(std::shared_ptr<log_view_answer>)> deliver)
    : deliver_(std::move(deliver)), connection_(std::make_unique<connection>()), thread_(&log_view_worker::run, this)
{}

log_view_worker::~log_view_worker()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void log_view_worker::request(log_view_request request)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The user asked for that marking; a later query must not undo it.
        if (waiting_ && waiting_->mark_seen && waiting_->database_path == request.database_path)
            request.mark_seen = true;
        waiting_ = std::move(request);
    }
    wake_.notify_one();
}

void log_view_worker::run()
{
    for (;;) {
        log_view_request request;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            // When stopping, only a seen-marking the user asked for still runs.
            if (stopping_ && !(waiting_ && waiting_->mark_seen))
                return;
            request = std::move(*waiting_);
            waiting_.reset();
        }
        auto result = std::make_shared<log_view_answer>();
        result->sequence = request.sequence;
        result->kind = request.kind;
        result->entries = answer(request);
        if (!stopping_)
            deliver_(std::move(result));
    }
}

std::vector<log_view_entry> log_view_worker::answer(const log_view_request& request)
{
    connection& c = *connection_;
    if (c.path != request.database_path || !c.db.is_open()) {
        c.db.close();
        c.path = request.database_path;
        // A site without a log directory has no database to open.
        if (c.path.empty() || !c.db.open(c.path))
            return {};
        c.db.exec(busy_timeout);
    }
    // Checked on every request: the engine may add the columns while the
    // viewer is open.
    std::string condition;
    std::vector<std::string> params;
    if (!request.search.empty()) {
        const bool by_client = has_request_columns(c.db);
        condition = by_client ? " AND (instr(lower(content), lower(?)) > 0 OR instr(lower(client_addr), lower(?)) > 0)"
                              : " AND instr(lower(content), lower(?)) > 0";
        params.assign(by_client ? 2 : 1, request.search);
    }
    std::string sql;
    if (request.kind == log_view_request::poll) {
        std::string newest = "SELECT * FROM log WHERE 1=1 ";
        if (request.filter_type != -1)
            newest += " AND type = " + std::to_string(request.filter_type);
        if (request.last_id != 0)
            newest += " AND id > " + std::to_string(request.last_id);
        newest += condition + " ORDER BY id DESC LIMIT 100";
        sql = "SELECT * FROM (" + newest + ") sub ORDER BY id ASC;";
    } else {
        // Only a number and two formatted dates enter the statement; the
        // search text is bound. The order is the table's own (ascending id),
        // also when the index finds the rows.
        sql = "SELECT * FROM log WHERE 1=1";
        if (request.filter_type != -1)
            sql += " AND type = " + std::to_string(request.filter_type);
        sql += " AND create_at > '" + request.start + "' AND create_at < '" + request.end + "'" + condition
            + " ORDER BY id LIMIT 1000";
    }

    std::vector<tarn::sqlite::row> rows;
    if (!request.mark_seen) {
        c.db.query_bound(sql, params, rows);
        return entries_of(rows);
    }
    // Marked and read in one transaction: every entry shown is marked.
    const bool begun = c.db.exec("BEGIN IMMEDIATE");
    c.db.exec("UPDATE log SET flag = 1 WHERE flag = 0");
    if (!stopping_)
        c.db.query_bound(sql, params, rows);
    // A commit that still meets readers after the wait must not leave the
    // transaction open, holding off the engine's writes.
    if (begun && !c.db.exec("COMMIT"))
        c.db.exec("ROLLBACK");
    return entries_of(rows);
}
