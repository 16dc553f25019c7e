#pragma once
// The dashboard's count of unseen errors (entries of type 3 with flag 0) over
// the sites' log databases. Counting a large log table takes far longer than
// the user-interface thread may block, so the counts run on a thread of their
// own, each over a read-only connection of that thread; the sum is handed
// back through a callback.
//
// The dashboard asks every 3 seconds, and most logs have not changed since:
// a database whose file and journals look as they did at its last count
// (file_look) keeps that count, as long as they had rested when it was
// taken. Any write since then shows in their times, so no new or seen error
// is missed.

#include "app/file_look.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Unseen errors in one log database (path in the system code page); 0 when
// the database cannot be opened or has no table `log`.
int count_unseen_errors(const std::string& database_path);

class console_error_count {
public:
    // `deliver` runs on the counting thread, once per finished count.
    explicit console_error_count(std::function<void(int)> deliver);
    // Waits for the thread, which ends after the database being counted; a
    // count that has finished may still be delivered meanwhile.
    ~console_error_count();
    console_error_count(const console_error_count&) = delete;
    console_error_count& operator=(const console_error_count&) = delete;

    // Counts over the databases that `list_databases` names and delivers the
    // sum. The list is made on the counting thread: the paths come from the
    // sites' configuration files, whose first reading is too slow for the
    // user-interface thread with many sites. A request made while a count
    // runs is served when it ends; of several such requests only the latest
    // is.
    void request(std::function<std::vector<std::string>()> list_databases);

private:
    struct counted {
        // The database file and the journals SQLite keeps beside it.
        std::vector<file_look> look;
        int count = 0;
        // The files had rested when they were counted.
        bool rested = false;
    };

    void run();
    // The count of one database, from `last_counts_` when it still holds.
    int count_of(const std::string& database_path);

    std::function<void(int)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<std::vector<std::string>()> waiting_;
    // Set under the mutex; read without it between two databases.
    std::atomic<bool> stopping_{false};
    // Path -> its last count; the counting thread's own.
    std::map<std::string, counted> last_counts_;
    // Last, so that it starts once everything it uses exists.
    std::thread thread_;
};
