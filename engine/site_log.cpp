#include "engine/site_log.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <iostream>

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

} // namespace

site_log::site_log(const site_settings& site)
    : debug_(site.debug), enabled_(site.log_enable), dir_(site.log_dir), name_pattern_(site.log_name)
{
    if (enabled_) {
        std::error_code ec;
        fs::create_directories(dir_, ec);
        if (!fs::is_directory(dir_))
            std::cerr << "velquin: cannot create the log directory " << dir_ << "\n";
        else if (site.log_sqlite) {
            const fs::path file = dir_ / log_database_name;
            // WAL with NORMAL sync: a row survives the process being killed,
            // and the manager reads and marks rows while the site runs.
            const bool ready = sqlite3_open(file.c_str(), &db_) == SQLITE_OK
                && sqlite3_busy_timeout(db_, 5000) == SQLITE_OK
                && sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)
                    == SQLITE_OK
                && sqlite3_exec(db_, log_table_schema, nullptr, nullptr, nullptr) == SQLITE_OK
                && sqlite3_prepare_v2(db_, "INSERT INTO log (type, flag, content, create_at) VALUES (?, 0, ?, ?)", -1,
                                      &insert_, nullptr)
                    == SQLITE_OK;
            if (!ready) {
                std::cerr << "velquin: cannot open the log database " << file << ": " << sqlite3_errmsg(db_) << "\n";
                sqlite3_finalize(insert_);
                sqlite3_close(db_);
                insert_ = nullptr;
                db_ = nullptr;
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
    if (type == log_type::debug && !debug_)
        return;
    if (type == log_type::error)
        std::cerr << "velquin: " + content + "\n";
    if (!enabled_)
        return;
    bool was_empty = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        was_empty = queue_.empty();
        queue_.push_back({type, std::time(nullptr), std::move(content)});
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
    queue_.push_back({log_type::debug, 0, std::string()});
    wake_.notify_one();
    stored_.wait(lock, [&] { return done_ >= target; });
}

void site_log::run()
{
    std::vector<entry> batch;
    std::string text; // lines not yet in the text file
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
        batch.swap(queue_);
        const bool stopping = stopping_;
        lock.unlock();

        if (!batch.empty())
            store(batch);
        std::time_t last = 0;
        for (const auto& e : batch) {
            if (e.when == 0)
                continue; // a flush marker
            text += local_time(e.when, "%Y-%m-%d %H:%M:%S ") + label(e.type) + e.content + "\n";
            last = e.when;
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
        done_ += batch.size();
        batch.clear();
        stored_.notify_all();
        if (stopping && queue_.empty())
            break;
    }
}

void site_log::store(const std::vector<entry>& batch)
{
    if (!insert_)
        return;
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& e : batch) {
        if (e.when == 0)
            continue;
        const std::string stamp = local_time(e.when, "%Y-%m-%d %H:%M:%S");
        sqlite3_bind_int(insert_, 1, static_cast<int>(e.type));
        sqlite3_bind_text(insert_, 2, e.content.data(), static_cast<int>(e.content.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert_, 3, stamp.data(), static_cast<int>(stamp.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            std::cerr << "velquin: cannot write the log database: " << sqlite3_errmsg(db_) << "\n";
        sqlite3_reset(insert_);
    }
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void site_log::write_text(std::time_t when, const std::string& lines)
{
    if (name_pattern_.empty())
        return;
    // The pattern usually holds the date: a new day starts a new file.
    const std::string name = local_time(when, name_pattern_.c_str());
    if (name.empty())
        return;
    if (name != text_name_ || !text_) {
        if (text_)
            std::fclose(text_);
        text_ = std::fopen((dir_ / name).c_str(), "ab");
        text_name_ = name;
    }
    if (text_) {
        std::fwrite(lines.data(), 1, lines.size(), text_);
        std::fflush(text_);
    }
}

} // namespace engine
