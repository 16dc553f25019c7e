#pragma once
// The dashboard's count of unseen errors (entries of type 3 with flag 0) over
// the sites' log databases, and each site's requests and errors per hour
// over the last 24 hours (log_activity). Counting a large log table takes
// far longer than the user-interface thread may block, so the counts run on
// a thread of their own, each over a read-only connection of that thread;
// the figures are handed back through a callback.
//
// The dashboard asks every 3 seconds, and most logs have not changed since:
// a database whose file and journals look as they did at its last count
// (file_look) keeps that count and its hours, as long as they had rested
// when it was taken. Any write since then shows in their times, so no new or
// seen error, and no request, is missed.

#include "app/file_look.h"
#include "app/log_activity.h"

#include <QDateTime>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Unseen errors in one log database (path in the system code page); 0 when
// the database cannot be opened or has no table `log`.
int count_unseen_errors(const std::string& database_path);

// A site that logs into a database.
struct log_source {
    std::int32_t site_id = 0;
    std::string database_path; // system code page
};

// What one count found.
struct dashboard_figures {
    int unseen_errors = 0;
    // The day ending with the hour of `as_of`, of each site that logs.
    std::map<std::int32_t, day_counts> days;
    QDateTime as_of;
};

class console_error_count {
public:
    // `deliver` runs on the counting thread, once per finished count.
    explicit console_error_count(std::function<void(const dashboard_figures&)> deliver);
    // Waits for the thread, which ends after the database being counted; a
    // count that has finished may still be delivered meanwhile.
    ~console_error_count();
    console_error_count(const console_error_count&) = delete;
    console_error_count& operator=(const console_error_count&) = delete;

    // Counts over the databases that `list_logs` names and delivers the
    // figures. The list is made on the counting thread: the paths come from
    // the sites' configuration files, whose first reading is too slow for the
    // user-interface thread with many sites. A request made while a count
    // runs is served when it ends; of several such requests only the latest
    // is.
    void request(std::function<std::vector<log_source>()> list_logs);

private:
    struct counted {
        // The database file and the journals SQLite keeps beside it.
        std::vector<file_look> look;
        int count = 0;
        // The files had rested when they were counted.
        bool rested = false;
    };

    void run();
    // The count of one database, from `last_counts_` when it still holds;
    // its hours are brought up to date along with it.
    int count_of(const std::string& database_path, const QDateTime& now, long long now_ms);

    std::function<void(const dashboard_figures&)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<std::vector<log_source>()> waiting_;
    // Set under the mutex; read without it between two databases.
    std::atomic<bool> stopping_{false};
    // Path -> its last count, and the hours; the counting thread's own.
    std::map<std::string, counted> last_counts_;
    log_activity activity_;
    // Last, so that it starts once everything it uses exists.
    std::thread thread_;
};
