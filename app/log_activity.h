#pragma once
// Requests and errors per hour over the last 24 hours, per log database, for
// the dashboard's chart. A request is an entry with a status (the engine
// writes one per request it answered); an error is an entry of type error,
// as the error count has it. Hours are the local hours of `create_at`.
//
// Incremental: each database's rows are read once. A look reads only the
// entries above the highest id the last look saw (and, on the first look,
// only those of the last 24 hours, through the engine's time index), and
// adds them to that database's hours.
//
// Threads: one object belongs to one thread (the dashboard's counting
// thread); it keeps no connection between looks. Failures: a database that
// is gone, or whose ids start below what was seen (made anew), starts over
// from nothing; one that cannot be read now (locked past a short wait, not a
// log) keeps what was counted and is looked at again next time.

#include <QDateTime>

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>

struct hour_counts {
    int requests = 0;
    int errors = 0;
    bool operator==(const hour_counts& other) const { return requests == other.requests && errors == other.errors; }
};

// The 24 hours ending with the hour of `now`, oldest first.
using day_counts = std::array<hour_counts, 24>;
// Their labels, as `create_at` begins: "yyyy-MM-dd HH". Made once for all
// databases: each local time costs a look at the time zone.
using day_hours = std::array<std::string, 24>;
day_hours hours_of_day(const QDateTime& now);

class log_activity {
public:
    // Adds the database's entries written since the last look. `now` bounds
    // the first look's reading and lets go of hours that left the day.
    void look(const std::string& database_path, const QDateTime& now);
    // The database's counts in those hours; zeros for one never looked at.
    day_counts day(const std::string& database_path, const day_hours& hours) const;
    // Forgets every database but these.
    void keep_only(const std::set<std::string>& database_paths);

private:
    struct seen {
        std::int64_t last_id = 0;
        // "yyyy-MM-dd HH" -> that hour's counts.
        std::map<std::string, hour_counts> hours;
    };
    std::map<std::string, seen> databases_;
};
