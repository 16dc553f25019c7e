/*
 * Counts run on one worker thread, started in the constructor. request stores only the latest
 * list-making function under the mutex and wakes the thread. The thread takes that function,
 * builds the list, sums unseen errors and collects each site's hours, then delivers the figures.
 * count_of skips the query when a database and its -journal and -wal files look unchanged and had
 * rested at their last count. After each pass, paths missing from the list are dropped from both
 * caches.
 */
#include "app/console_error_count.h"

#include "engine/contract.h"
#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <QDateTime>

#include <set>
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
    // Any failure (no file, busy beyond the timeout, no log table, not exactly one row) counts as
    // 0 rather than stopping the pass.
    if (!db.open_read_only(database_path, busy_timeout_ms)
        || !db.query("SELECT COUNT(*) FROM log WHERE type = "
                         + std::to_string(static_cast<int>(engine::log_type::error)) + " AND flag = 0",
                     rows)
        || rows.size() != 1)
        return 0;
    return tarn::to_int(rows.front()["COUNT(*)"]);
}

console_error_count::console_error_count(std::function<void(const dashboard_figures&)> deliver)
    : deliver_(std::move(deliver)), thread_(&console_error_count::run, this)
{}

console_error_count::~console_error_count()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Setting it under the mutex keeps the wait from missing the wake between testing its
        // predicate and sleeping.
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void console_error_count::request(std::function<std::vector<log_source>()> list_logs)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(list_logs);
    }
    wake_.notify_one();
}

int console_error_count::count_of(const std::string& database_path, const QDateTime& now, long long now_ms)
{
    std::vector<file_look> look;
    bool rested = true;
    for (const char* suffix : {"", "-journal", "-wal"}) {
        look.push_back(look_at(QString::fromLocal8Bit((database_path + suffix).c_str())));
        // A count is marked rested only when all three files are.
        rested = rested && look.back().rested(now_ms);
    }
    const auto last = last_counts_.find(database_path);
    // Reuse needs the rested flag and an identical look of all three files.
    if (last != last_counts_.end() && last->second.rested && last->second.look == look)
        return last->second.count;
    const int count = count_unseen_errors(database_path);
    // Hours are refreshed only together with a fresh count, so a reused count also keeps its old
    // hours.
    activity_.look(database_path, now);
    last_counts_[database_path] = counted{std::move(look), count, rested};
    return count;
}

void console_error_count::run()
{
    for (;;) {
        std::function<std::vector<log_source>()> list_logs;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || waiting_; });
            if (stopping_)
                return;
            list_logs = std::move(waiting_);
            // A moved-from std::function is left unspecified; setting it to null keeps the
            // predicate false until the next request.
            waiting_ = nullptr;
        }
        const std::vector<log_source> logs = list_logs();
        dashboard_figures figures;
        figures.as_of = QDateTime::currentDateTime();
        // Once for all databases: each local time looks at the time zone.
        const long long now_ms = figures.as_of.toMSecsSinceEpoch();
        const day_hours hours = hours_of_day(figures.as_of);
        std::set<std::string> paths;
        for (const log_source& log : logs) {
            // Checked between databases, so shutdown waits for at most one count.
            if (stopping_)
                return;
            figures.unseen_errors += count_of(log.database_path, figures.as_of, now_ms);
            figures.days[log.site_id] = activity_.day(log.database_path, hours);
            paths.insert(log.database_path);
        }
        // Sites that are gone, or no longer log, are forgotten.
        for (auto entry = last_counts_.begin(); entry != last_counts_.end();) {
            if (paths.count(entry->first) == 0)
                entry = last_counts_.erase(entry);
            else
                ++entry;
        }
        activity_.keep_only(paths);
        deliver_(figures);
    }
}
