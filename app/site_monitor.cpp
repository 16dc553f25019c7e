// The site monitor: the registry's thread restarts a guarded site whose
// engine has gone although the site should run, within the restart limit,
// and marks failed a site whose engine is gone right after its start.

#include "app/website_manager.h"

#include "app/process_index.h"
#include "tarn/strings.h"

void website_manager::monitor_pass(const std::function<void()>& after_scan)
{
    // What the command line added or deleted meanwhile is watched, or no
    // longer, from this pass on. A table that cannot be read leaves the map
    // as it was.
    sync();
    // The records are shared: no registry lock is held while sites restart.
    const site_map_type watched = sites();
    // One look at the process table for every site, taken before any acts.
    process_scan_pass scan;
    scan.take();
    if (after_scan)
        after_scan();
    const auto now = entity::website::clock::now();
    for (const auto& entry : watched)
        entry.second->watch(now);
}

bool website_manager::run()
{
    monitor_pass();
    tarn::sleep_ms(1000);
    return true;
}
