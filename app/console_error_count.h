#pragma once
// The dashboard's count of unseen errors (entries of type 3 with flag 0) over
// the sites' log databases. Counting a large log table takes far longer than
// the user-interface thread may block, so the counts run on a thread of their
// own, each over a read-only connection of that thread; the sum is handed
// back through a callback.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

    // Counts over these databases and delivers the sum. A request made while
    // a count runs is served when it ends; of several such requests only the
    // latest is.
    void request(std::vector<std::string> database_paths);

private:
    void run();

    std::function<void(int)> deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::vector<std::string>> waiting_;
    // Set under the mutex; read without it between two databases.
    std::atomic<bool> stopping_{false};
    // Last, so that it starts once everything it uses exists.
    std::thread thread_;
};
