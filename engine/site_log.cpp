#include "engine/site_log.h"

#include "tools/common/log_schema.h"

#include <sqlite3.h>

#include <ctime>
#include <iostream>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string local_time(const char* pattern)
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    char text[512];
    const std::size_t length = std::strftime(text, sizeof text, pattern, &parts);
    return std::string(text, length);
}

// The labels the manager's log viewer shows for the same types.
const char* label(log_type type)
{
    switch (type) {
    case log_type::success: return "[SUCC ] ";
    case log_type::info: return "[INFO ] ";
    case log_type::error: return "[ERROR] ";
    case log_type::warn: return "[WARN ] ";
    case log_type::debug: return "[DEBUG] ";
    case log_type::lua: return "[LUA  ] ";
    }
    return "[NONE ] ";
}

} // namespace

site_log::site_log(const site_settings& site)
    : debug_(site.debug)
    , dir_(site.log_dir)
    , name_pattern_(site.log_name)
{
    if (!site.log_enable)
        return;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    if (!fs::is_directory(dir_)) {
        std::cerr << "velquin: cannot create the log directory " << dir_ << "\n";
        return;
    }
    text_enabled_ = !name_pattern_.empty();
    if (site.log_sqlite)
        open_database(dir_ / "log.db");
}

site_log::~site_log()
{
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
}

void site_log::open_database(const fs::path& file)
{
    const bool ready = sqlite3_open(file.c_str(), &db_) == SQLITE_OK
        // The manager reads and marks rows while the site runs.
        && sqlite3_busy_timeout(db_, 5000) == SQLITE_OK
        && sqlite3_exec(db_, tools::log_table_schema, nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db_, "INSERT INTO log (type, flag, content, create_at) VALUES (?, 0, ?, ?)",
                              -1, &insert_, nullptr) == SQLITE_OK;
    if (ready)
        return;
    std::cerr << "velquin: cannot open the log database " << file << ": " << sqlite3_errmsg(db_) << "\n";
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    insert_ = nullptr;
    db_ = nullptr;
}

void site_log::write(log_type type, const std::string& content)
{
    if (type == log_type::debug && !debug_)
        return;
    const std::string stamp = local_time("%Y-%m-%d %H:%M:%S");
    if (type == log_type::error)
        std::cerr << "velquin: " << content << "\n";

    std::lock_guard<std::mutex> lock(mutex_);
    if (insert_) {
        sqlite3_bind_int(insert_, 1, static_cast<int>(type));
        sqlite3_bind_text(insert_, 2, content.data(), static_cast<int>(content.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert_, 3, stamp.data(), static_cast<int>(stamp.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            std::cerr << "velquin: cannot write the log database: " << sqlite3_errmsg(db_) << "\n";
        sqlite3_reset(insert_);
        sqlite3_clear_bindings(insert_);
    }
    if (text_enabled_)
        write_text(stamp + " " + label(type) + content + "\n");
}

void site_log::write_text(const std::string& line)
{
    // The pattern usually holds the date: a new day starts a new file.
    const std::string name = local_time(name_pattern_.c_str());
    if (name.empty())
        return;
    if (name != text_name_) {
        text_.close();
        text_.clear();
        text_.open(dir_ / name, std::ios::binary | std::ios::app);
        text_name_ = name;
    }
    text_ << line << std::flush;
}

} // namespace engine
