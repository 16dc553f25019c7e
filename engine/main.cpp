// The engine: `velquin.exe start2 <config.ini>` serves the site that
// config.ini describes until it is terminated, and reports through the
// runtime file beside config.ini whether the site counts as started.

#include "engine/contract.h"
#include "engine/http_server.h"
#include "engine/site_config.h"
#include "engine/site_log.h"
#include "serving/stop_signals.h"
#include "tarn/file.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Replaced whole: the manager may read it at any moment.
void write_runtime_file(const fs::path& config_file, bool started)
{
    const fs::path file = config_file.parent_path() / engine::runtime_file_name;
    const std::string text =
        std::string("{\"") + engine::runtime_started_key + "\": " + (started ? "true" : "false") + "}";
    if (!tarn::write_all_atomic(file.string(), text))
        std::cerr << "velquin: cannot write " << file << "\n";
}

// The engine's installation directory, where its modules live.
fs::path core_dir()
{
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

// As many descriptors as the system lets this process have: each
// connection holds one.
void raise_descriptor_limit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Whatever holds the engine up, it ends soon after a stop signal, saying
// so in the runtime file.
void end_by(std::chrono::steady_clock::time_point deadline, fs::path config_file)
{
    std::thread([deadline, config_file = std::move(config_file)] {
        std::this_thread::sleep_until(deadline);
        write_runtime_file(config_file, false);
        std::_Exit(1);
    }).detach();
}

} // namespace

int main(int argc, char** argv)
{
    // Every thread inherits the mask: a stop signal waits for the main
    // thread instead of killing the process half-way through start-up.
    serving::block_stop_signals();
    std::signal(SIGPIPE, SIG_IGN);
    raise_descriptor_limit();
    if (argc != 3 || std::string(argv[1]) != engine::start_command) {
        std::cerr << "usage: velquin.exe " << engine::start_command << " <config.ini>\n";
        return 2;
    }
    const fs::path config_file = fs::absolute(argv[2]);

    std::string error;
    const auto site = engine::load_site_settings(config_file, error);
    if (!site) {
        std::cerr << "velquin: " << error << "\n";
        write_runtime_file(config_file, false);
        return 2;
    }

    engine::site_log log(*site);
    engine::http_server server(*site, log, core_dir());
    if (!server.open(error)) {
        log.write(engine::log_type::error, error);
        write_runtime_file(config_file, false);
        return 1;
    }
    server.start();
    write_runtime_file(config_file, true);
    std::string addresses;
    for (const auto& address : server.addresses())
        addresses += (addresses.empty() ? "" : ", ") + address;
    log.write(engine::log_type::success, "site started at " + addresses);

    serving::wait_for_stop_signal();
    end_by(std::chrono::steady_clock::now() + std::chrono::milliseconds(4700), config_file);
    const bool clean = server.stop(std::chrono::seconds(4));
    if (!clean)
        log.write(engine::log_type::error,
                  "a page did not stop (it waits inside a C function): the site stops without it");
    log.write(engine::log_type::info, "site stopped");
    log.flush();
    write_runtime_file(config_file, false);
    if (!clean)
        std::_Exit(1); // without destroying what the page's thread still uses
    return 0;
}
