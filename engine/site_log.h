#pragma once
// The site's log: rows of the log database `log.db` (table `log`, read and
// marked by the manager) and lines of the text log named by "log/name".
// Writing costs the caller a queue push: one writer thread stores the rows
// in transactions and flushes the text log at least once a second.

#include "engine/contract.h"
#include "engine/site_config.h"

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class site_log {
public:
    // Creates the log directory and opens what "log/enable" and "log/sqlite"
    // ask for; a log that cannot be opened is reported on stderr and skipped.
    explicit site_log(const site_settings& site);
    // Writes what is queued and ends the writer.
    ~site_log();
    site_log(const site_log&) = delete;
    site_log& operator=(const site_log&) = delete;

    // Safe from any thread. Debug entries are dropped unless "website/debug"
    // is on; errors also go to stderr, so they are seen with logging off.
    void write(log_type type, std::string content);
    bool debug() const { return debug_; }

    // Blocks until everything queued so far is stored and flushed.
    void flush();

private:
    struct entry {
        log_type type;
        std::time_t when;
        std::string content;
    };
    void run();
    void store(const std::vector<entry>& batch);
    void write_text(std::time_t when, const std::string& lines);

    const bool debug_;
    const bool enabled_;
    const std::filesystem::path dir_;
    const std::string name_pattern_;
    std::FILE* text_ = nullptr;
    std::string text_name_; // the file text_ is open on
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stored_;
    std::vector<entry> queue_;
    unsigned long queued_ = 0, done_ = 0;
    bool flush_asked_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace engine
