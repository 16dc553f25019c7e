// The site monitor: the registry's thread restarts a guarded site whose
// engine has gone although the site should run.

#include "app/website_manager.h"

#include "app/config_keys.h"
#include "tarn/json.h"
#include "tarn/strings.h"

namespace {

// The engine's own view: its runtime file's member "started" is the boolean
// true. A missing file, bad JSON or another type count as not started.
bool engine_says_started(const tarn::json& info)
{
    const auto& members = info.members();
    const auto started = members.find("started");
    return started != members.end() && started->second->is_bool() && started->second->as_bool();
}

} // namespace

void website_manager::monitor_pass()
{
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto& entry : site_map) {
        entity::website& site = *entry.second;
        if (site.config_value(config_key::watch_dog) != config_key::on || !site.keep_running)
            continue;
        if (site.is_running()) {
            site.keep_running = true;
            continue;
        }
        // A failed start leaves its reason in the record and, through the
        // stop it begins with, clears keep_running: it is not repeated.
        if (engine_says_started(site.runtime_info()))
            site.start();
    }
}

bool website_manager::run()
{
    monitor_pass();
    tarn::sleep_ms(1000);
    return true;
}
