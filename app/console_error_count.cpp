#include "app/console_error_count.h"

#include "engine/contract.h"
#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <QDateTime>

#include <algorithm>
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
        || !db.query("SELECT COUNT(*) FROM log WHERE type = "
                         + std::to_string(static_cast<int>(engine::log_type::error)) + " AND flag = 0",
                     rows)
        || rows.size() != 1)
        return 0;
    return tarn::to_int(rows.front()["COUNT(*)"]);
}

console_error_count::console_error_count(std::function<void(int)> deliver)
    : deliver_(std::move(deliver)), thread_(&console_error_count::run, this)
{}

console_error_count::~console_error_count()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void console_error_count::request(std::function<std::vector<std::string>()> list_databases)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(list_databases);
    }
    wake_.notify_one();
}

int console_error_count::count_of(const std::string& database_path)
{
    const long long now_ms = QDateTime::currentMSecsSinceEpoch();
    std::vector<file_look> look;
    bool rested = true;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        look.push_back(look_at(QString::fromLocal8Bit((database_path + suffix).c_str())));
        rested = rested && look.back().rested(now_ms);
    }
    const auto last = last_counts_.find(database_path);
    if (last != last_counts_.end() && last->second.rested && last->second.look == look)
        return last->second.count;
    const int count = count_unseen_errors(database_path);
    last_counts_[database_path] = counted{std::move(look), count, rested};
    return count;
}

void console_error_count::run()
{
    for (;;) {
        std::function<std::vector<std::string>()> list_databases;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_)
                return;
            list_databases = std::move(waiting_);
            waiting_ = nullptr;
        }
        const std::vector<std::string> paths = list_databases();
        int sum = 0;
        for (const std::string& path : paths) {
            if (stopping_)
                return;
            sum += count_of(path);
        }
        // Sites that are gone, or no longer log, are forgotten.
        for (auto entry = last_counts_.begin(); entry != last_counts_.end();) {
            if (std::find(paths.begin(), paths.end(), entry->first) == paths.end())
                entry = last_counts_.erase(entry);
            else
                ++entry;
        }
        deliver_(sum);
    }
}
