#pragma once
// One site: its registry row (id, name), the cache of its config.ini, the
// paths derived from its id, its log database connection and the control of
// its engine process. Always held through std::shared_ptr; the registry, the
// pages and the site monitor share one record.
//
// Threads: the user-interface thread and the site monitor thread use one
// record at the same time; the dashboard's counting thread reads its
// configuration.
// - `keep_running` and `cached_pid` are atomics.
// - The configuration cache is guarded by its own mutex: every read of a
//   value, every reload and every replacement takes it; readers work on a
//   copy (QMap shares its data, so a copy is cheap).
// - The log connection is guarded by a second mutex, held by the object that
//   `log_db` returns for as long as that object lives, so that `stop` on the
//   other thread cannot close the connection under a running query. Keep that
//   object only for the queries at hand, never across a call into the
//   registry: the monitor holds the registry's mutex while it may stop a site.
// - `name` is written by the registry's `rename` under the registry's mutex
//   and read on the user-interface thread only.
// - The guard's state (restart count, start time, failure reason) is guarded
//   by a third mutex, held only inside the calls that read or change it.
// No two of these mutexes are ever held at the same time.

#include "app/file_look.h"
#include "app/ini_file.h"
#include "app/restart_limit.h"
#include "app/site_outcome.h"
#include "tarn/json.h"
#include "tarn/sqlite.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace entity {

class website {
public:
    website(std::int32_t id, const QString& name);
    website(const website&) = delete;
    website& operator=(const website&) = delete;

    const std::int32_t id;
    QString name;
    // The monitor may restart this site; set by `start` and by every caller
    // that finds the site running, cleared by `stop`.
    std::atomic<bool> keep_running{false};
    // The engine process last found for this site, 0 for none.
    std::atomic<std::int64_t> cached_pid{0};

    // Configuration. Readers below reload the file first whenever the cache
    // holds fewer than 5 entries and the file may have changed since it was
    // read (file_look); otherwise the file is read again only by
    // `load_config`.
    config_map load_config();
    // Creates the site config directory when missing, writes the file and
    // then replaces the cache; false when the file could not be written,
    // the cache then keeping what it held.
    bool save_config(const config_map& map);
    // One value; empty when missing.
    QString config_value(const QString& key);

    // data root + "/site/<id>/config.ini"
    QString config_path() const;
    // data root + "/site/<id>", the site config directory, system code page
    std::string config_dir() const;
    // data root + "/core/velquin_<id>.exe", system code page
    std::string exe_path() const;
    // data root + "/site/<id>/.velquin_runtime", system code page
    std::string runtime_path() const;

    // "website/dir": the web root.
    QString site_dir();
    // The ports of every domain in "website/domain", each once, in order;
    // a missing or invalid port is left out.
    std::vector<std::uint16_t> ports();
    // First domain + ":" + its port; empty when the domain list is empty or
    // begins with an empty entry.
    QString access_address();
    // "log/dir" when "log/enable" is "1", else empty.
    QString log_dir();
    // The engine's log database in the log directory, as a local path;
    // empty while logging is off.
    std::string log_db_path();
    // The text log of the day `when` falls on (local time): log directory +
    // "/" + the "log/name" pattern expanded by strftime. Empty while logging
    // is off.
    QString text_log_path(std::time_t when = std::time(nullptr));

    // The log connection, locked while this object lives.
    class log_connection {
    public:
        tarn::sqlite* operator->() const { return &db_; }
        tarn::sqlite& operator*() const { return db_; }

    private:
        friend class website;
        log_connection(std::mutex& mutex, tarn::sqlite& db) : lock_(mutex), db_(db) {}

        std::unique_lock<std::mutex> lock_;
        tarn::sqlite& db_;
    };
    // The engine's log database "log.db" in the log directory, opened on first
    // use (a failed open is tried again on the next call). While logging is
    // off nothing is opened: queries then fail and count as no data.
    log_connection log_db();

    // The runtime file the engine writes, parsed; empty when missing or not
    // JSON.
    tarn::json runtime_info() const;

    // Whether a process started from `exe_path` exists. Does not touch
    // `keep_running`: callers that get true set it.
    bool is_running();
    // The user's operations (the site list, the command line). Each returns
    // its own outcome; a failure's reason is meant for the user.
    // start: forgets an earlier failure and the guard's restart count, then
    // launches (below).
    site_outcome start();
    // Terminates every process of the engine copy and waits up to 15 s for
    // them to vanish. Clears `keep_running`.
    site_outcome stop();
    // The same as start: a running engine is replaced, a stopped one started.
    site_outcome restart();

    // The site monitor's side, on its thread.
    using clock = restart_limit::clock;
    // How long after a start an engine that is gone counts as one that could
    // not start.
    static constexpr std::chrono::seconds start_window{5};
    // Whether `now` lies within start_window of the last start or restart.
    bool just_started(clock::time_point now);
    // Restarts an engine that has gone while the site should run, counted
    // against the restart limit. Past the limit, or when the launch fails
    // for good (no engine, no web root), the site is given up: failed with
    // the reason, `keep_running` cleared. A busy port counts as a failed
    // restart and is tried again on the next pass. Every restart and the
    // give-up are written to engine.log.
    void revive(clock::time_point now);
    // Marks the site failed with the reason its logs give, clears
    // `keep_running`.
    void fail_start();
    // Why the engine could not be kept running; empty when it has not
    // failed since the user's last start.
    std::string failure();
    // The newest of: the engine's last line in engine.log, the newest ERROR
    // entry of its log database; a plain notice when neither exists.
    std::string exit_reason();

private:
    // Stops the site, checks the engine, the web root and the ports, copies
    // the current engine over the engine copy and launches it with "start2"
    // and the config path in the web root, its output going to engine.log.
    site_outcome launch();
    void fail(const std::string& reason);
    // The cache, reloaded first when it holds fewer than 5 entries and the
    // file may have changed.
    config_map cached_config();

    std::mutex config_mutex_;
    config_map config_;
    // How the file looked when the cache was read from it; compared only
    // when the file had rested then.
    file_look config_look_;
    bool config_look_rested_ = false;
    std::mutex log_mutex_;
    tarn::sqlite log_db_;
    std::mutex guard_mutex_;
    restart_limit restarts_;
    clock::time_point started_at_{};
    std::string failure_;
};

} // namespace entity
