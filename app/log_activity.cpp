/*
 * Counts requests and errors per local hour for each log database, reading only the entries above
 * the last id seen for that path. look opens the database read-only, takes MAX(id), starts a path
 * over when that id went backwards, groups the new rows by the first 13 characters of create_at
 * and adds them to the path's hour map, then drops hours older than the first of the day. day
 * copies those counts into the caller's 24 labels, and keep_only forgets paths no longer wanted.
 */
#include "app/log_activity.h"

#include "app/log_table.h"
#include "engine/contract.h"
#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <cstdlib>
#include <vector>

namespace {

// The engine holds its write lock only for the moment of an insertion.
const int busy_timeout_ms = 1000;

std::string hour_key(const QDateTime& when)
{
    // The 13 fixed-width characters match substr(create_at, 1, 13) in look's query, and they sort
    // in time order as plain strings, which lower_bound relies on.
    return when.toString(QStringLiteral("yyyy-MM-dd HH")).toStdString();
}

} // namespace

day_hours hours_of_day(const QDateTime& now)
{
    day_hours hours;
    for (int i = 0; i < 24; ++i)
        hours[static_cast<std::size_t>(i)] = hour_key(now.addSecs((i - 23) * 3600));
    return hours;
}

void log_activity::look(const std::string& database_path, const QDateTime& now)
{
    tarn::sqlite db;
    if (!db.open_read_only(database_path, busy_timeout_ms)) {
        // A database that cannot be opened loses its counts, so the next successful look reads
        // from id 0 again.
        databases_.erase(database_path);
        return;
    }
    std::vector<tarn::sqlite::row> newest;
    if (!db.query("SELECT MAX(id) AS newest FROM log", newest) || newest.size() != 1)
        return;
    const std::int64_t newest_id = std::strtoll(newest.front()["newest"].c_str(), nullptr, 10);
    seen& site = databases_[database_path];
    // A newest id below the last one seen means the log was made anew: with last_id 500 and newest
    // 20, everything resets and ids 1 to 20 are read.
    if (newest_id < site.last_id)
        site = seen();
    if (newest_id == site.last_id)
        return;
    // An old log has no status: its entries count as errors only.
    const std::string is_request = has_request_columns(db) ? "status IS NOT NULL" : "0";
    // This bounds both the query's create_at filter and the pruning below.
    const std::string first_hour = hour_key(now.addSecs(-23 * 3600));
    std::vector<tarn::sqlite::row> rows;
    // Up to the newest id read above: an entry written meanwhile is left to
    // the next look.
    if (!db.query_bound("SELECT substr(create_at, 1, 13) AS hour, SUM(" + is_request
                            + ") AS requests, SUM(type = " + std::to_string(static_cast<int>(engine::log_type::error))
                            + ") AS errors FROM log WHERE id > ? AND id <= ? AND create_at >= ? GROUP BY hour",
                        {std::to_string(site.last_id), std::to_string(newest_id), first_hour}, rows))
        return;
    for (tarn::sqlite::row& row : rows) {
        // A first sighting of an hour creates zeroed counts through operator[].
        hour_counts& hour = site.hours[row["hour"]];
        hour.requests += tarn::to_int(row["requests"]);
        hour.errors += tarn::to_int(row["errors"]);
    }
    site.last_id = newest_id;
    // Erases every key before first_hour, so hours that left the 24-hour window are let go.
    site.hours.erase(site.hours.begin(), site.hours.lower_bound(first_hour));
}

day_counts log_activity::day(const std::string& database_path, const day_hours& hours) const
{
    day_counts day{};
    const auto site = databases_.find(database_path);
    if (site == databases_.end() || site->second.hours.empty())
        return day;
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const auto hour = site->second.hours.find(hours[i]);
        if (hour != site->second.hours.end())
            day[i] = hour->second;
    }
    return day;
}

void log_activity::keep_only(const std::set<std::string>& database_paths)
{
    for (auto entry = databases_.begin(); entry != databases_.end();) {
        // erase returns the next iterator, which keeps the loop valid while removing.
        if (database_paths.count(entry->first) == 0)
            entry = databases_.erase(entry);
        else
            ++entry;
    }
}
