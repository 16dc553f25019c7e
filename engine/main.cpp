// The engine: `velquin.exe start2 <config.ini>` serves the site that
// config.ini describes until it is terminated, and reports through the
// runtime file beside config.ini whether the site counts as started.

#include "engine/contract.h"
#include "engine/http_server.h"
#include "engine/site_config.h"
#include "engine/site_log.h"
#include "serving/stop_signals.h"
#include "tarn/file.h"

#include <csignal>
#include <filesystem>
#include <iostream>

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

} // namespace

int main(int argc, char** argv)
{
    // Every thread inherits the mask: a stop signal waits for the main
    // thread instead of killing the process half-way through start-up.
    serving::block_stop_signals();
    std::signal(SIGPIPE, SIG_IGN);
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
    server.stop();
    log.write(engine::log_type::info, "site stopped");
    log.flush();
    write_runtime_file(config_file, false);
    return 0;
}
