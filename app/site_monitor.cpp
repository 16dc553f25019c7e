// The site monitor: the registry's thread restarts a guarded site whose
// engine has gone although the site should run, within the restart limit,
// and marks failed a site whose engine is gone right after its start.

#include "app/website_manager.h"

#include "app/config_keys.h"
#include "app/process_index.h"
#include "engine/contract.h"
#include "tarn/json.h"
#include "tarn/strings.h"

namespace {

// The engine's own view: its runtime file's member "started" is the boolean
// true. A missing file, bad JSON or another type count as not started.
bool engine_says_started(const tarn::json& info)
{
    const auto& members = info.members();
    const auto started = members.find(engine::runtime_started_key);
    return started != members.end() && started->second->is_bool() && started->second->as_bool();
}

} // namespace

void website_manager::monitor_pass()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Sites whose engine is gone would each scan the process table.
    const process_scan_pass scan;
    const auto now = entity::website::clock::now();
    for (const auto& entry : site_map) {
        entity::website& site = *entry.second;
        // A site the user stopped, or one given up, is left alone.
        if (!site.keep_running)
            continue;
        const bool guarded = site.config_value(config_key::watch_dog) == config_key::on;
        const bool fresh = site.just_started(now);
        if ((!guarded && !fresh) || site.is_running())
            continue;
        if (guarded && engine_says_started(site.runtime_info()))
            site.revive(now);
        else if (fresh)
            site.fail_start();
    }
}

bool website_manager::run()
{
    monitor_pass();
    tarn::sleep_ms(1000);
    return true;
}
