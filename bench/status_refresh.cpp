// Times the site list's one-second status refresh: one `is_running` per site,
// marking running sites `keep_running` as the list's rows do (the registry's
// running_count is that loop), over 200
// registered sites of which 100 run a stand-in engine, among the machine's
// other processes; then one site monitor pass over the same sites, in wall
// time and in processor time, against an anchor measured alongside: the
// monitor's pass as it was before the restart limit (per site the guard
// setting, `keep_running`, and `is_running`), with the ratio of the two.
// For comparison it times a process table scan per site
// (tarn::find_processes), the lookup a running check makes when it finds no
// live cached process. Runs are 200 ms apart, so every status pass scans the
// process table once, as the refresh of the list does every second. Prints
// median and worst.
//
// usage: bench_status_refresh [runs (default 20)]

#include "app/config_keys.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "bench/site_home.h"
#include "bench/timing.h"
#include "tarn/process.h"
#include "tarn/strings.h"
#include "tests/support/stand_in_engine.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int site_count = 200;

using bench::time_ms;

const bench::report report(46, 8);

bool register_sites(website_manager& registry, const QString& web_roots)
{
    for (int i = 1; i <= site_count; ++i) {
        const auto site = registry.add(QString("site %1").arg(i));
        if (!site)
            return false;
        const QString web_root = web_roots + "/" + QString::number(i);
        QDir().mkpath(web_root);
        site->save_config({{config_key::site_dir, web_root},
                           {config_key::domains, "demo.test"},
                           {config_key::domain_port("demo.test"), QString::number(8000 + i)},
                           {config_key::log_enable, "0"},
                           {config_key::log_name, "%Y%m%d.log"},
                           {config_key::watch_dog, "1"}});
    }
    return true;
}

// Starts every second site and waits until each one runs.
bool start_half(website_manager& registry)
{
    const auto sites = registry.sites();
    for (const auto& [id, site] : sites) {
        if (id % 2 == 0)
            continue;
        if (const auto started = site->start(); !started) {
            std::fprintf(stderr, "start of site %d failed: %s\n", id, started.reason.c_str());
            return false;
        }
    }
    const auto deadline = tarn::now_ms() + 30000;
    for (const auto& [id, site] : sites) {
        while (id % 2 == 1 && !site->is_running()) {
            if (tarn::now_ms() > deadline)
                return false;
            tarn::sleep_ms(10);
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    QTemporaryDir home;
    if (!bench::prepare_site_home(home))
        return 1;

    website_manager registry;
    const bool ready = register_sites(registry, home.path() + "/web") && start_half(registry);
    const auto sites = registry.sites();
    int running = 0;
    std::vector<double> cold, cold_cpu, steady, per_site_scan, monitor, monitor_cpu, anchor, anchor_cpu;
    // The anchor: the pass before the restart limit, which restarts nothing
    // here either.
    const auto plain_pass = [&sites] {
        for (const auto& entry : sites) {
            entity::website& site = *entry.second;
            if (site.config_value(config_key::watch_dog) != config_key::on || !site.keep_running)
                continue;
            if (site.is_running())
                site.keep_running = true;
        }
    };
    for (int run = 0; ready && run < runs; ++run) {
        tarn::sleep_ms(200);
        for (const auto& entry : sites)
            entry.second->cached_pid = 0;
        cold.push_back(time_ms([&] { running = registry.running_count(); }));
        tarn::sleep_ms(200);
        steady.push_back(time_ms([&] { running = registry.running_count(); }));
        tarn::sleep_ms(200);
        monitor.push_back(time_ms([&] { registry.monitor_pass(); }));
        anchor.push_back(time_ms(plain_pass));
        monitor_cpu.push_back(bench::cpu_ms([&] { registry.monitor_pass(); }));
        anchor_cpu.push_back(bench::cpu_ms(plain_pass));
        tarn::sleep_ms(200);
        for (const auto& entry : sites)
            entry.second->cached_pid = 0;
        cold_cpu.push_back(bench::cpu_ms([&] { running = registry.running_count(); }));
        per_site_scan.push_back(time_ms([&] {
            for (const auto& entry : sites)
                tarn::find_processes(entry.second->exe_path());
        }));
    }
    if (ready) {
        std::printf("%d sites, %d running, %zu processes on the machine, %d runs\n", site_count, running,
                    tarn::list_processes().size(), runs);
        report("status pass, no cached process ids", cold);
        report("status pass, cached process ids (steady)", steady);
        report("status pass, no cached process ids, CPU", cold_cpu);
        report("monitor pass", monitor);
        report("anchor: pass before the restart limit", anchor);
        report("monitor pass, CPU", monitor_cpu);
        report("anchor pass, CPU", anchor_cpu);
        std::printf("monitor pass / anchor: wall %.2f, CPU %.2f\n", bench::median(monitor) / bench::median(anchor),
                    bench::median(monitor_cpu) / bench::median(anchor_cpu));
        report("one process table scan per site (reference)", per_site_scan);
    } else {
        std::fprintf(stderr, "the sites could not be set up\n");
    }
    test_support::terminate_processes_under(home.path().toStdString());
    registry_database().close();
    return ready ? 0 : 1;
}
