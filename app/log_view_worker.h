#pragma once
// The log viewer's database work, on a thread of its own: the range query of
// a span and type (which with all types first marks every entry seen) and the
// poll for entries above the last one shown. On a log of a million entries
// these take from tens to hundreds of milliseconds, far longer than the
// user-interface thread may block.
//
// Threads: `request` from one owner thread; the queries, and `deliver` with
// their answers, on the worker's thread. The worker keeps one read-write
// connection of its own, opened on the first request for a database and kept
// while the requests name the same file. A request made while another waits
// replaces it: only the newest waiting request runs, taking over the replaced
// one's seen-marking. The destructor lets the request in progress finish and
// still runs the seen-marking of a waiting one (a marking the user asked for
// is never lost), skips the reading that would follow a marking, delivers
// nothing more and joins.
//
// Failures: a database that cannot be opened, lacks the table `log` or stays
// locked past a short wait answers with no entries, as the viewer always
// showed such a log. A log made before the request columns answers with
// those fields empty.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// One entry of table `log`, as the viewer shows it.
struct log_view_entry {
    std::int32_t id = 0;   // a text that is no number counts as 0
    std::int32_t type = 0; // likewise
    std::string create_at;
    std::string content;
    // A request's facts as the engine wrote them (text, as stored); empty
    // in other entries and in a log made before them.
    std::string client_addr;
    std::string status;
    std::string bytes_sent;
    std::string duration_ms;
};

struct log_view_request {
    enum kind_type { range, poll };

    // Told back with the answer, so that the owner can drop a superseded one.
    std::uint64_t sequence = 0;
    kind_type kind = range;
    std::string database_path; // system code page
    // The type shown; -1 for all types.
    std::int32_t filter_type = -1;
    // range: the span, exclusive, as "yyyy-MM-dd HH:mm:ss". At most 1000
    // entries in the order the table stores them (ascending id).
    std::string start;
    std::string end;
    // poll: the newest 100 entries above this id (all when 0), oldest first.
    std::int32_t last_id = 0;
    // range: first mark every entry of the log seen, in the same transaction.
    bool mark_seen = false;
    // Both kinds: only entries whose content or client address holds this
    // text (ASCII letters in any case); empty for all.
    std::string search;
};

struct log_view_answer {
    std::uint64_t sequence = 0;
    log_view_request::kind_type kind = log_view_request::range;
    std::vector<log_view_entry> entries;
};

class log_view_worker {
public:
    // `deliver` runs on the worker's thread, once per request that ran.
    explicit log_view_worker(std::function<void(std::shared_ptr<log_view_answer>)> deliver);
    ~log_view_worker();
    log_view_worker(const log_view_worker&) = delete;
    log_view_worker& operator=(const log_view_worker&) = delete;

    void request(log_view_request request);

private:
    void run();
    std::vector<log_view_entry> answer(const log_view_request& request);

    std::function<void(std::shared_ptr<log_view_answer>)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<log_view_request> waiting_;
    // Set under the mutex; read without it between marking and reading.
    std::atomic<bool> stopping_{false};
    // Used on the worker's thread only.
    struct connection;
    std::unique_ptr<connection> connection_;
    // Last, so that it starts once everything it uses exists.
    std::thread thread_;
};
