#pragma once
// The site's log: rows of the log database `log.db` (table `log`, read and
// marked by the manager) and lines of the text log named by "log/name".
// Writing costs the caller a queue push: one writer thread stores the rows
// in transactions and flushes the text log at least once a second.
//
// Bounded everywhere: the queue (past it the oldest entries go, and a row
// says how many), log.db and the text log ("log/max_size_mb" each: the
// oldest rows are deleted in batches, a full text log starts anew beside
// its predecessor). A batch the database refuses (locked, disk full) is
// kept and tried again, and the failure is reported once in the text log
// and on stderr. Text lines escape control characters, so no content can
// forge a line.

#include "engine/contract.h"
#include "engine/site_config.h"

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// What a request's row holds besides its text.
struct request_facts {
    std::string method;
    std::string target;
    std::string client_addr;
    int status = 0;
    std::uint64_t bytes_sent = 0;
    long long duration_ms = 0;
};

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
    // A request's row, with its columns.
    void write(log_type type, std::string content, const request_facts& request);
    bool debug() const { return debug_; }

    // Blocks until everything queued so far is stored and flushed.
    void flush();

private:
    struct entry {
        log_type type;
        std::time_t when;
        std::string content;
        std::optional<request_facts> request;
    };
    void push(entry e);
    void run();
    // False when the database refused the batch (it is then kept to retry).
    bool store(const std::deque<entry>& batch);
    void keep_database_small();
    void write_text(std::time_t when, const std::string& lines);
    // "YYYY-MM-DD hh:mm:ss" for `when`, in local time; made once a second,
    // on the writer.
    const std::string& stamp(std::time_t when);

    const bool debug_;
    const bool enabled_;
    const std::filesystem::path dir_;
    const std::string name_pattern_;
    const std::uint64_t max_bytes_;
    std::uint64_t text_size_ = 0;
    std::uint64_t written_since_check_ = 0; // on the writer: bytes stored since log.db's size was looked at
    std::FILE* text_ = nullptr;
    std::string text_name_; // the file text_ is open on
    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    std::time_t stamped_ = -1; // the second stamp_ holds
    std::string stamp_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable stored_;
    std::deque<entry> queue_;
    unsigned long dropped_ = 0; // entries the full queue let go since the last store
    bool failing_ = false;      // on the writer: the database refuses rows
    unsigned long queued_ = 0, done_ = 0;
    bool flush_asked_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

} // namespace engine
