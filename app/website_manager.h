#pragma once
// The site registry: the table `websites` of data.db mirrored in memory as
// one shared record per site, keyed by id. Its thread is the site monitor,
// which restarts guarded sites whose engine has ended, and on each pass takes
// in what another process (the command line) changed in the table.
//
// `mutex` guards `site_map` and the registry database, held only while they
// are read or changed, never while a site starts or stops: a monitor pass
// and `remove` work on the shared records (their own claims, see
// app/website.h) outside it, so `sites()` on the user-interface thread never
// waits for an engine. It is not recursive, so operations that need
// `name_exists` or `find` call them before taking it.

#include "app/website.h"
#include "tarn/error.h"
#include "tarn/ithread.h"
#include "tarn/singleton.h"

#include <QString>

#include <atomic>
#include <string>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class website_manager final : private tarn::ithread, public tarn::singleton<website_manager>, public tarn::error_base {
public:
    using site_map_type = std::map<std::int32_t, std::shared_ptr<entity::website>>;

    // The program uses the one object of instance(); tests make their own.
    // The owner must have stopped the thread before destruction.
    website_manager() = default;
    ~website_manager() = default;

    // Drops abandoned creations (rows with an empty name), reads the table
    // and starts the monitor thread. False, with SQLite's message, when the
    // table cannot be read. Runs once, before any other thread uses the
    // registry.
    bool load();
    // Takes in the table as other processes left it, when it changed since
    // the last look (SQLite's data_version): their named sites are added
    // to or dropped from the map (a dropped record stays valid for whoever
    // holds it); their provisional rows are left out. The command line reads
    // the registry with it alone, running no monitor. False, with SQLite's
    // message, when the table cannot be read.
    bool sync();
    // Changes whenever the map gains or loses a site or this process
    // renames one, so that a page can tell when to list the sites again. Any
    // thread.
    unsigned generation() const { return generation_; }
    // Inserts a site; null when the name is taken ("已存在同名网站") or the
    // insertion fails (SQLite's message). The name may be empty: a
    // provisional site that the editor names later.
    std::shared_ptr<entity::website> add(const QString& name);
    // Renames in the table and in the record; false when any site (this one
    // included) has the name, or the id is unknown.
    bool rename(std::int32_t id, const QString& name);
    // Stops the site for good (entity::website::retire, which may take
    // seconds: not on the user-interface thread), then deletes its site
    // config directory, its engine copy and its row. The web root is never
    // touched. An unknown id does nothing. Fails, removing nothing, when the
    // engine cannot be ended.
    entity::site_outcome remove(std::int32_t id);
    // Null when the id is not in the registry.
    std::shared_ptr<entity::website> find(std::int32_t id);
    // A copy of the map; the records themselves are shared.
    site_map_type sites();
    // Whether a site other than `except_id` has exactly this name.
    bool name_exists(const QString& name, std::int32_t except_id);
    // Sites whose engine runs; each of them is adopted (kept running).
    int running_count();

    // One pass of the site monitor, without the pause between passes: sync,
    // one process scan for all sites, then entity::website::watch for each:
    // every guarded site ("mgr/watch_dog" "1") that should run
    // (`keep_running`) but whose engine is gone is restarted (within the
    // restart limit), provided the engine's runtime file says "started"
    // true; any other site that should run and whose engine is gone within
    // the first seconds after its start is marked failed and left down. A
    // site claimed by a user's operation, or changed after the scan, is left
    // to the next pass. `after_scan` runs between the scan and the first
    // look (tests pause the pass there).
    void monitor_pass(const std::function<void()>& after_scan = nullptr);

    // The monitor thread's control, for start-up's shutdown: request_stop,
    // then wait, which returns after the current pass and its pause.
    using tarn::ithread::request_stop;
    using tarn::ithread::state;
    using tarn::ithread::wait;

private:
    // monitor_pass, then a pause of one second.
    bool run() override;

    site_map_type site_map;
    std::mutex mutex;
    // SQLite's data_version when the table was last read; empty before.
    std::string seen_data_version;
    std::atomic<unsigned> generation_{0};
};
