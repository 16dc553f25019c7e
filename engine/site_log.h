#pragma once
// The site's log: rows of the log database `log.db` (table `log`, read and
// marked by the manager) and lines of the text log named by "log/name".

#include "engine/site_config.h"

#include <fstream>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The values of the `type` column.
enum class log_type { success = 1, info = 2, error = 3, warn = 4, debug = 5, lua = 6 };

class site_log {
public:
    // Creates the log directory and opens what "log/enable" and "log/sqlite"
    // ask for; a log that cannot be opened is reported on stderr and skipped.
    explicit site_log(const site_settings& site);
    ~site_log();
    site_log(const site_log&) = delete;
    site_log& operator=(const site_log&) = delete;

    // Safe from any thread. Debug entries are dropped unless "website/debug"
    // is on; errors also go to stderr, so they are seen with logging off.
    void write(log_type type, const std::string& content);

private:
    void open_database(const std::filesystem::path& file);
    void write_text(const std::string& line);

    std::mutex mutex_;
    bool debug_ = false;
    bool text_enabled_ = false;
    std::filesystem::path dir_;
    std::string name_pattern_;
    std::string text_name_; // the file text_ is open on
    std::ofstream text_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

} // namespace engine
