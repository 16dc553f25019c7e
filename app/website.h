#pragma once
// One site: its registry row (id, name), the cache of its config.ini, the
// paths derived from its id, its log database connection and the control of
// its engine process. Always held through std::shared_ptr; the registry, the
// pages and the site monitor share one record.
//
// Threads: the user-interface thread, the workers that start and stop sites
// for it, the command line's callers and the site monitor thread use one
// record at the same time; the dashboard's counting thread reads its
// configuration.
// - One owner at a time for the engine process: start, stop, restart, the
//   registry's removal and the monitor's restart of one site each claim the
//   site for their whole duration, and a claim made meanwhile waits for it
//   (on a condition variable: no mutex is held while a process is awaited).
//   The monitor never waits: it leaves a claimed site to its next pass. These
//   calls may take seconds (a stop gives the engine up to stop_grace), so the
//   user-interface thread never makes them itself.
// - `keep_running` and `cached_pid` are atomics.
// - The user's decision whether the site runs, and the reason a guarded site
//   was given up, are shared with every process on the same data root (the
//   window, the command line) through two small files in the site config
//   directory, each replaced whole; each process takes in the other's
//   decisions on its monitor's pass.
// - The configuration cache is guarded by its own mutex: every read of a
//   value, every reload and every replacement takes it; readers work on a
//   copy (QMap shares its data, so a copy is cheap).
// - The log connection is guarded by a second mutex, held by the object that
//   `log_db` returns for as long as that object lives, so that `stop` on the
//   other thread cannot close the connection under a running query. Keep that
//   object only for the queries at hand: a stop waits for it to close the
//   connection.
// - `name` is written by the registry's `rename` under the registry's mutex
//   and read on the user-interface thread only.
// - The guard's state (restart count, start time, failure reason) and the
//   claim (its phase, the claims waiting, the time of the last change) are
//   guarded by a third mutex, held only inside the calls that read or change
//   them.
// No two of these mutexes are ever held at the same time.

#include "app/file_look.h"
#include "app/ini_file.h"
#include "app/restart_limit.h"
#include "app/site_outcome.h"
#include "tarn/json.h"
#include "tarn/sqlite.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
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
    // The monitor may restart this site; set by `start` and by `adopt`,
    // cleared by `stop` as soon as it is asked for. Mirrors the shared
    // decision (`wanted_running`): written with it, and set from it when
    // another process decided last.
    std::atomic<bool> keep_running{false};
    // The engine process last launched or found for this site, 0 for none.
    std::atomic<std::int64_t> cached_pid{0};

    using clock = restart_limit::clock;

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
    // The names in "website/domain", in order, empty entries left out.
    QStringList domains();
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

    // Whether a process started from `exe_path` exists: the launched or last
    // found process when it lives, else a lookup in the shared process scan
    // (app/process_index.h). `as_of`, when given, receives the time the
    // answer holds for: the scan's, which may be older than the call.
    bool is_running(clock::time_point* as_of = nullptr);
    // An engine found running as of `as_of` (started by hand, or by an
    // earlier manager) is kept running from now on: `keep_running` is set,
    // unless a claim is under way or waiting, or the site changed after
    // `as_of`: then the answer may predate a stop.
    void adopt(clock::time_point as_of);

    // What the site's owner does now.
    enum class phase { idle, watching, starting, stopping };
    // The current claim's phase; `watching` while the monitor looks at the
    // site without acting yet.
    phase current_phase();

    // The user's operations (the site list, the command line), on any
    // thread but the user interface's. Each waits for the claim under way,
    // returns its own outcome (a failure's reason is meant for the user) and
    // never holds a lock while it waits for a process.
    // start: forgets an earlier failure and the guard's restart count, then
    // launches (below); `keep_running` is set once the engine is launched,
    // and a launch that fails becomes the site's failure.
    site_outcome start();
    // Clears `keep_running` at once, so that a restart by the monitor under
    // way launches nothing, then ends every process of the engine copy:
    // SIGTERM, up to stop_grace for them to end (the engine finishes its
    // requests and writes {"started": false}), then SIGKILL. Fails only when
    // a process outlives SIGKILL by stop_grace.
    site_outcome stop();
    static constexpr std::chrono::seconds stop_grace{5};
    // The same as start: a running engine is replaced, a stopped one started.
    site_outcome restart();
    // The registry's removal: stops the site for good. Every later start or
    // restart fails ("网站已删除").
    site_outcome retire();

    // The site monitor's side, on its thread.
    // How long after a start an engine that is gone counts as one that could
    // not start.
    static constexpr std::chrono::seconds start_window{5};
    // Whether `now` lies within start_window of the last start or restart.
    bool just_started(clock::time_point now);
    // The last decision of any process: the site should run (started, or
    // found running and adopted) and not stopped or given up since.
    bool wanted_running() const;
    // A decision another process made since this record last looked is taken
    // in: `keep_running` follows it, and a start counts from now for
    // start_window. `watch` and `adopt` call it first.
    void take_in_decision();
    // One look of a monitor pass, at `now`: when the site should run
    // (`keep_running`), is not claimed, and a lookup newer than its last
    // change finds no engine, a guarded site ("mgr/watch_dog" "1") whose
    // runtime file says "started" true is revived, and any other site gone
    // within start_window of its start is marked failed.
    void watch(clock::time_point now);
    // Why the engine could not be kept running or the user's last start
    // failed, in whichever process; empty otherwise.
    std::string failure();
    // The newest of: the engine's last line in engine.log, the newest ERROR
    // entry of its log database; a plain notice when neither exists.
    std::string exit_reason();

private:
    // The site's claim for as long as it lives; at its end the phase is idle
    // again and the site's last change is the end's time.
    class claim {
    public:
        explicit claim(website& site) : site_(&site) {}
        claim(claim&& other) noexcept : site_(other.site_) { other.site_ = nullptr; }
        claim(const claim&) = delete;
        claim& operator=(const claim&) = delete;
        claim& operator=(claim&&) = delete;
        ~claim();
        void become(phase what);

    private:
        website* site_;
    };
    // Waits until no claim is under way, then claims. A stop clears
    // `keep_running` as it queues.
    claim wait_claim(phase what);
    // Claims at once, or none while a claim is under way or waiting.
    std::optional<claim> try_claim(phase what);
    // Under the monitor's claim. Restarts an engine that has gone while the site should run, counted
    // against the restart limit. Past the limit, or when the launch fails
    // for good (no engine, no web root), the site is given up: failed with
    // the reason, `keep_running` cleared. A busy port counts as a failed
    // restart and is tried again on the next pass. Every restart and the
    // give-up are written to engine.log. A stop asked for meanwhile wins:
    // nothing is launched.
    void revive(clock::time_point now);
    // Marks the site failed with the reason its logs give, clears
    // `keep_running`.
    void fail_start();
    // Whether the site was retired (for start and restart) under its claim.
    bool retired();
    // Ends every process of the engine copy (see stop) and closes the log
    // connection once they are gone.
    site_outcome end_engine();
    // With the engine ended: checks the engine file, the web root and the
    // ports, copies the current engine over the engine copy and launches it
    // with "start2" and the config path in the web root, its output going to
    // engine.log; its process id becomes `cached_pid`.
    site_outcome launch();
    void fail(const std::string& reason);
    // Under guard_mutex_: sets `keep_running` and shares the decision.
    void decide_locked(bool run);
    void take_in_decision_locked(clock::time_point now);
    std::string decision_path() const;
    std::string failure_path() const;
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
    // The token of the shared decision this record made or took in last.
    std::string decision_token_;
    // Another process's stop taken in: an engine found running before this
    // time is one still ending, not one to adopt.
    clock::time_point foreign_stop_until_{};
    std::condition_variable claim_free_;
    phase phase_ = phase::idle;
    int claims_waiting_ = 0;
    bool retired_ = false;
    clock::time_point changed_at_{};
};

} // namespace entity
