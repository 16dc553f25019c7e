// The site monitor's side of a site: the restart limit, the give-up and the
// reason shown with "启动失败".

#include "app/website.h"

#include "app/config_keys.h"
#include "app/engine_log.h"
#include "app/port_holder.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/json.h"
#include "tarn/sqlite.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace entity {

namespace {

// The newest ERROR entry of a log database and when it was written; empty
// text when there is none or the database cannot be read.
engine_line newest_error_entry(const std::string& path)
{
    engine_line entry;
    if (path.empty() || !tarn::file_exists(path))
        return entry;
    tarn::sqlite db;
    std::vector<tarn::sqlite::row> rows;
    if (!db.open_read_only(path, 200)
        || !db.query("SELECT content, create_at FROM log WHERE type = "
                         + std::to_string(static_cast<int>(engine::log_type::error)) + " ORDER BY id DESC LIMIT 1",
                     rows)
        || rows.empty())
        return entry;
    entry.text = rows.front()["content"];
    const QDateTime at =
        QDateTime::fromString(QString::fromStdString(rows.front()["create_at"]), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    entry.written = at.isValid() ? static_cast<std::time_t>(at.toSecsSinceEpoch()) : 0;
    return entry;
}

// The engine's own view: its runtime file's member "started" is the boolean
// true. A missing file, bad JSON or another type count as not started.
bool engine_says_started(const tarn::json& info)
{
    const auto& members = info.members();
    const auto started = members.find(engine::runtime_started_key);
    return started != members.end() && started->second->is_bool() && started->second->as_bool();
}

} // namespace

void website::watch(clock::time_point now)
{
    take_in_decision();
    // A site the user stopped, or one given up, is left alone.
    if (!keep_running)
        return;
    // A user's operation under way or waiting goes first; the next pass
    // looks again.
    std::optional<claim> owned = try_claim(phase::watching);
    if (!owned || !keep_running)
        return;
    const bool guarded = config_value(config_key::watch_dog) == config_key::on;
    const bool fresh = just_started(now);
    if (!guarded && !fresh)
        return;
    clock::time_point as_of;
    if (is_running(&as_of))
        return;
    {
        // A scan taken before the last start or stop does not show what it did.
        std::lock_guard<std::mutex> lock(guard_mutex_);
        if (changed_at_ >= as_of)
            return;
    }
    owned->become(phase::starting);
    if (guarded && engine_says_started(runtime_info()))
        revive(now);
    else if (fresh)
        fail_start();
}

bool website::just_started(clock::time_point now)
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    return now - started_at_ < start_window;
}

void website::revive(clock::time_point now)
{
    bool allowed;
    {
        std::lock_guard<std::mutex> lock(guard_mutex_);
        allowed = restarts_.take(now);
    }
    if (!allowed) {
        // A port taken meanwhile is the reason, rather than the last thing
        // the engine printed before.
        std::string reason;
        for (const auto port : ports()) {
            const port_holder holder = find_port_holder(port);
            if (holder.busy && reason.empty())
                reason = busy_port_text(port, holder);
        }
        if (reason.empty())
            reason = exit_reason();
        append_manager_line(config_dir(),
                            "gave up after " + std::to_string(restart_limit::default_burst) + " restarts in "
                                + std::to_string(restart_limit::default_interval.count()) + " s");
        fail(reason);
        return;
    }
    // Whatever is left of the engine goes before a new one starts.
    site_outcome launched = end_engine();
    // The user's stop asked for meanwhile, here or in another process, wins.
    take_in_decision();
    if (!keep_running)
        return;
    append_manager_line(config_dir(), "restarted after exit");
    if (launched)
        launched = launch();
    if (launched)
        return;
    append_manager_line(config_dir(), "restart failed: " + launched.reason);
    if (launched.port_busy) {
        // Still the user's decision: the next pass tries again.
        keep_running = true;
    } else
        fail(launched.reason);
}

void website::fail_start()
{
    append_manager_line(config_dir(), "exited within " + std::to_string(start_window.count()) + " s of its start");
    fail(exit_reason());
}

std::string website::exit_reason()
{
    const engine_line printed = last_engine_line(config_dir());
    const engine_line logged = newest_error_entry(log_db_path());
    if (!logged.text.empty() && (printed.text.empty() || logged.written >= printed.written))
        return logged.text;
    if (!printed.text.empty())
        return printed.text;
    return "进程已退出，未留下任何输出";
}

} // namespace entity
