#include "engine/site_log.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string local_time(std::time_t when, const char* pattern)
{
    std::tm parts{};
    localtime_r(&when, &parts);
    char text[512];
    return std::string(text, std::strftime(text, sizeof text, pattern, &parts));
}

// The labels the manager's log viewer shows for the same types.
const char* label(log_type type)
{
    switch (type) {
    case log_type::success:
        return "[SUCC ] ";
    case log_type::info:
        return "[INFO ] ";
    case log_type::error:
        return "[ERROR] ";
    case log_type::warn:
        return "[WARN ] ";
    case log_type::debug:
        return "[DEBUG] ";
    case log_type::lua:
        return "[LUA  ] ";
    }
    return "[NONE ] ";
}

// A text line holds one entry: control characters are written escaped.
std::string one_line(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n') {
            out += "\\n";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u == '\\') {
            out += "\\\\";
        } else if ((u < 0x20 && u != '\t') || u == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            out += "\\x";
            out += digits[u >> 4];
            out += digits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

bool exec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A log.db made before the request columns gets them.
bool add_request_columns(sqlite3* db)
{
    std::set<std::string> present;
    sqlite3_stmt* info = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(log)", -1, &info, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(info) == SQLITE_ROW)
        present.insert(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
    sqlite3_finalize(info);
    for (const auto& column : log_request_columns)
        if (!present.count(column.name)
            && !exec(db, (std::string("ALTER TABLE log ADD COLUMN ") + column.name + " " + column.type).c_str()))
            return false;
    return true;
}

// Past this many entries waiting, the oldest go.
constexpr std::size_t queue_limit = 100000;
// What log.db may take between two looks at its size, and the most one
// round of the writer takes from the queue.
constexpr std::uint64_t size_check_bytes = 256 * 1024;

} // namespace

site_log::site_log(const site_settings& site)
    : debug_(site.debug), enabled_(site.log_enable), dir_(site.log_dir), name_pattern_(site.log_name),
      max_bytes_(site.log_max_bytes)
{
    if (enabled_) {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (!fs::is_directory(dir_))
            std::cerr << "velquin: cannot create the log directory " << dir_ << "\n";
        else if (site.log_sqlite) {
            const fs::path file = dir_ / log_database_name;
            // WAL with NORMAL sync: a row survives the process being killed,
            // and the manager reads and marks rows while the site runs. A
            // short busy wait: a refused batch is tried again anyway.
            const bool ready = sqlite3_open(file.c_str(), &db_) == SQLITE_OK
                && sqlite3_busy_timeout(db_, 1000) == SQLITE_OK
                && exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL") && exec(db_, log_table_schema)
                && add_request_columns(db_) && exec(db_, log_time_index)
                && sqlite3_prepare_v2(db_,
                                      "INSERT INTO log (type, flag, content, create_at, client_addr, status, "
                                      "bytes_sent, duration_ms) VALUES (?, 0, ?, ?, ?, ?, ?, ?)",
                                      -1, &insert_, nullptr)
                    == SQLITE_OK;
            if (!ready) {
                std::cerr << "velquin: cannot open the log database " << file << ": " << sqlite3_errmsg(db_) << "\n";
                sqlite3_finalize(insert_);
                sqlite3_close(db_);
                insert_ = nullptr;
                db_ = nullptr;
            } else {
                keep_database_small();
            }
        }
    }
    writer_ = std::thread([this] { run(); });
}

site_log::~site_log()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    if (text_)
        std::fclose(text_);
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void site_log::write(log_type type, std::string content)
{
    push({type, std::time(nullptr), std::move(content), std::nullopt});
}

void site_log::write(log_type type, std::string content, const request_facts& request)
{
    push({type, std::time(nullptr), std::move(content), request});
}

void site_log::push(entry e)
{
    if (e.type == log_type::debug && !debug_)
        return;
    if (e.type == log_type::error)
        std::cerr << "velquin: " + one_line(e.content) + "\n";
    if (!enabled_)
        return;
    bool was_empty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        was_empty = queue_.empty();
        if (queue_.size() >= queue_limit && queue_.front().when != 0) {
            queue_.pop_front();
            ++dropped_;
            ++done_;
        }
        queue_.push_back(std::move(e));
        ++queued_;
    }
    // The writer takes everything queued at once: only the first entry of a
    // batch needs to wake it.
    if (was_empty)
        wake_.notify_one();
}

void site_log::flush()
{
    std::unique_lock<std::mutex> lock(mutex_);
    const unsigned long target = queued_ + 1;
    // An empty entry-less round still flushes the text lines held back.
    flush_asked_ = true;
    ++queued_;
    queue_.push_back({log_type::debug, 0, std::string(), std::nullopt});
    wake_.notify_one();
    stored_.wait(lock, [&] { return done_ >= target; });
}

void site_log::run()
{
    std::deque<entry> batch;
    std::deque<entry> unstored; // refused by the database, tried again
    std::string text;           // lines not yet in the text file
    auto flushed_at = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopping_ || !queue_.empty(); });
        if (!stopping_ && !flush_asked_ && !queue_.empty()) {
            // A few milliseconds more make a busy site's rows one
            // transaction instead of one each, and rows still land at once
            // as far as anyone reading the log can tell.
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            lock.lock();
        }
        // At most a quarter MB at a time, so that one transaction and one
        // text write stay small beside the size limits.
        std::size_t taken_bytes = 0;
        while (!queue_.empty() && (batch.empty() || taken_bytes < size_check_bytes)) {
            taken_bytes += queue_.front().content.size();
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        const bool stopping = stopping_;
        const unsigned long dropped = std::exchange(dropped_, 0);
        lock.unlock();

        if (dropped > 0)
            batch.push_front(
                {log_type::warn, std::time(nullptr),
                 std::to_string(dropped) + " log entries were dropped: they came faster than they could be written",
                 std::nullopt});
        std::time_t last = 0;
        for (const auto& e : batch) {
            if (e.when == 0)
                continue; // a flush marker
            text += stamp(e.when) + " " + label(e.type) + one_line(e.content) + "\n";
            last = e.when;
            if (insert_)
                unstored.push_back(e);
        }
        while (unstored.size() > queue_limit)
            unstored.pop_front();
        if (!unstored.empty()) {
            const bool failed = !store(unstored);
            if (!failed)
                unstored.clear();
            if (failed != failing_) {
                failing_ = failed;
                const std::string note = failed
                    ? "[ERROR] cannot write the log database (" + std::string(sqlite3_errmsg(db_))
                        + "): " + std::to_string(unstored.size()) + " rows wait to be written"
                    : "[INFO ] the log database takes rows again";
                if (failed)
                    std::cerr << "velquin: " << note << "\n";
                text += stamp(std::time(nullptr)) + " " + note + "\n";
            }
        }
        const auto now = std::chrono::steady_clock::now();
        // Lines go out in bulk, but never more than a second late; the
        // writer also drains on a flush request and at the end.
        const bool due = now - flushed_at >= std::chrono::seconds(1) || text.size() > 64 * 1024 || stopping;
        lock.lock();
        const bool asked = flush_asked_;
        flush_asked_ = false;
        lock.unlock();
        if (!text.empty() && (due || asked)) {
            write_text(last ? last : std::time(nullptr), text);
            text.clear();
            flushed_at = now;
        }
        lock.lock();
        done_ += batch.size() - (dropped > 0 ? 1 : 0);
        batch.clear();
        stored_.notify_all();
        if (stopping && queue_.empty())
            break;
    }
}

bool site_log::store(const std::deque<entry>& batch)
{
    if (!exec(db_, "BEGIN"))
        return false;
    std::uint64_t bytes = 0;
    bool stored = true;
    for (const auto& e : batch) {
        const std::string& at = stamp(e.when);
        sqlite3_bind_int(insert_, 1, static_cast<int>(e.type));
        sqlite3_bind_text(insert_, 2, e.content.data(), static_cast<int>(e.content.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 3, at.data(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
        if (e.request) {
            const auto& r = *e.request;
            sqlite3_bind_text(insert_, 4, r.client_addr.data(), static_cast<int>(r.client_addr.size()), SQLITE_STATIC);
            sqlite3_bind_int(insert_, 5, r.status);
            sqlite3_bind_int64(insert_, 6, static_cast<sqlite3_int64>(r.bytes_sent));
            sqlite3_bind_int64(insert_, 7, r.duration_ms);
        } else {
            for (int column = 4; column <= 7; ++column)
                sqlite3_bind_null(insert_, column);
        }
        stored = sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        if (!stored)
            break;
        bytes += e.content.size() + 64;
    }
    if (!stored || !exec(db_, "COMMIT")) {
        exec(db_, "ROLLBACK");
        return false;
    }
    written_since_check_ += bytes;
    if (written_since_check_ >= size_check_bytes)
        keep_database_small();
    return true;
}

void site_log::keep_database_small()
{
    written_since_check_ = 0;
    const auto pragma = [this](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_int64 value = 0;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    const auto used = [&] {
        return static_cast<std::uint64_t>(pragma("PRAGMA page_count") - pragma("PRAGMA freelist_count"))
            * static_cast<std::uint64_t>(pragma("PRAGMA page_size"));
    };
    // The oldest tenth at a time, down to nine tenths of the limit, so that
    // a full database is not trimmed at every batch.
    for (int round = 0; round < 20 && used() > max_bytes_ / 10 * 9; ++round) {
        const sqlite3_int64 rows = pragma("SELECT count(*) FROM log");
        if (rows == 0)
            break;
        const std::string sql = "DELETE FROM log WHERE id IN (SELECT id FROM log ORDER BY id LIMIT "
            + std::to_string(std::max<sqlite3_int64>(100, rows / 10)) + ")";
        if (!exec(db_, sql.c_str()))
            break;
    }
}

const std::string& site_log::stamp(std::time_t when)
{
    if (when != stamped_) {
        stamp_ = local_time(when, "%Y-%m-%d %H:%M:%S");
        stamped_ = when;
    }
    return stamp_;
}

void site_log::write_text(std::time_t when, const std::string& lines)
{
    if (name_pattern_.empty())
        return;
    // The pattern usually holds the date: a new day starts a new file.
    const std::string name = local_time(when, name_pattern_.c_str());
    if (name.empty())
        return;
    const fs::path file = dir_ / name;
    if (text_ && (name != text_name_ || text_size_ + lines.size() > max_bytes_)) {
        std::fclose(text_);
        text_ = nullptr;
        // A full file makes way for a new one; the one before it is kept.
        if (name == text_name_) {
            std::error_code ec;
            fs::rename(file, fs::path(file.string() + ".1"), ec);
        }
    }
    if (!text_) {
        text_ = std::fopen(file.c_str(), "ab");
        text_name_ = name;
        std::error_code ec;
        const auto size = fs::file_size(file, ec);
        text_size_ = ec ? 0 : size;
    }
    if (text_) {
        std::fwrite(lines.data(), 1, lines.size(), text_);
        std::fflush(text_);
        text_size_ += lines.size();
    }
}

} // namespace engine
