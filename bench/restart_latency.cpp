// Times the guard's restart: a guarded site's stand-in engine is killed and
// the monitor thread, running as in the program, brings up a new one; the
// time from the kill to the new engine's own record of its start. Kills are
// spread over the monitor's one-second cycle. The anchor, measured in the
// same run, is a start by the user of the same site (stop, copy, checks,
// launch, up to the engine's record). Prints median and worst, and the ratio
// of the medians.
//
// usage: bench_restart_latency [runs (default 10)]

#include "app/config_keys.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "bench/timing.h"
#include "tarn/process.h"
#include "tarn/strings.h"
#include "tests/support/stand_in_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

const bench::report report(40, 8);

// Waits until the stand-in has recorded more than `count` starts; the time
// it took, or a negative value after 10 s.
double until_launches_exceed(entity::website& site, std::size_t count, std::uint64_t since_ms)
{
    while (test_support::stand_in_launches(site.config_dir()).size() <= count) {
        if (tarn::now_ms() - since_ms > 10000)
            return -1;
        tarn::sleep_ms(1);
    }
    return static_cast<double>(tarn::now_ms() - since_ms);
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir home;
    if (!bench::prepare_site_home(home))
        return 1;

    website_manager registry;
    const auto site = registry.add("guarded");
    const QString web_root = home.path() + "/web";
    QDir().mkpath(web_root);
    site->save_config({{config_key::site_dir, web_root},
                       {config_key::domains, "demo.test"},
                       {config_key::domain_port("demo.test"), "8001"},
                       {config_key::log_enable, config_key::off},
                       {config_key::log_name, "%Y%m%d.log"},
                       {config_key::watch_dog, config_key::on}});

    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 999);
    std::vector<double> starts, restarts;
    bool ok = true;
    std::string reason;
    for (int run = 0; ok && run < runs; ++run) {
        const auto before = test_support::stand_in_launches(site->config_dir()).size();
        const auto began = tarn::now_ms();
        const auto outcome = site->start();
        reason = outcome.reason;
        ok = outcome.ok;
        const double started = ok ? until_launches_exceed(*site, before, began) : -1;
        ok = started >= 0;
        if (ok)
            starts.push_back(started);
    }
    // The monitor thread as start-up runs it; the site is known already.
    ok = ok && registry.load();
    for (int run = 0; ok && run < runs; ++run) {
        tarn::sleep_ms(static_cast<unsigned>(1000 + phase(random)));
        const auto launches = test_support::stand_in_launches(site->config_dir());
        const auto killed_at = tarn::now_ms();
        tarn::terminate(launches.back().pid);
        const double latency = until_launches_exceed(*site, launches.size(), killed_at);
        ok = latency >= 0;
        if (ok)
            restarts.push_back(latency);
        // The restart limit is not what is measured here.
        site->start();
    }
    registry.request_stop();
    registry.wait();
    if (ok) {
        std::printf("%d runs, monitor pass every 1000 ms\n", runs);
        report("anchor: start by the user", starts);
        report("restart by the guard after a kill", restarts);
        std::printf("restart / start (medians): %.1f\n", bench::median(restarts) / bench::median(starts));
    } else {
        std::fprintf(stderr, "a start or a restart did not happen within 10 s: %s\n", reason.c_str());
    }
    test_support::terminate_processes_under(home.path().toStdString());
    registry_database().close();
    return ok ? 0 : 1;
}
