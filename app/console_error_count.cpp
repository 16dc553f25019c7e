#include "app/console_error_count.h"

#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <utility>

namespace {

// The engine holds its write lock only for the moment of an insertion; a
// count waits that long rather than miss the site.
const int busy_timeout_ms = 1000;

} // namespace

int count_unseen_errors(const std::string& database_path)
{
    tarn::sqlite db;
    std::vector<tarn::sqlite::row> rows;
    if (!db.open_read_only(database_path, busy_timeout_ms)
        || !db.query("SELECT COUNT(*) FROM log WHERE type = 3 AND flag = 0", rows) || rows.size() != 1)
        return 0;
    return tarn::to_int(rows.front()["COUNT(*)"]);
}

console_error_count::console_error_count(std::function<void(int)> deliver)
    : deliver_(std::move(deliver)), thread_(&console_error_count::run, this)
{
}

console_error_count::~console_error_count()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void console_error_count::request(std::vector<std::string> database_paths)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(database_paths);
    }
    wake_.notify_one();
}

void console_error_count::run()
{
    for (;;) {
        std::vector<std::string> paths;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_)
                return;
            paths = std::move(*waiting_);
            waiting_.reset();
        }
        int sum = 0;
        for (const std::string& path : paths) {
            if (stopping_)
                return;
            sum += count_unseen_errors(path);
        }
        deliver_(sum);
    }
}
