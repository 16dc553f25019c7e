// The stand-in engine: `velquin.exe start2 <config.ini>` serves the site that
// config.ini describes until it is terminated, and reports through the
// runtime file beside config.ini whether the site counts as started.

#include "tools/common/serve_until_signal.h"
#include "tools/common/whole_file.h"
#include "engine/lua_runtime.h"
#include "engine/site_config.h"
#include "engine/site_log.h"
#include "engine/site_server.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

// Replaced whole: the manager may read it at any moment.
void write_runtime_file(const fs::path& config_file, bool started)
{
    const fs::path file = config_file.parent_path() / ".velquin_runtime";
    if (!tools::replace_file(file, std::string("{\"started\": ") + (started ? "true" : "false") + "}"))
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
    tools::block_stop_signals();
    if (argc != 3 || std::string(argv[1]) != "start2") {
        std::cerr << "usage: velquin.exe start2 <config.ini>\n";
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
    engine::lua_runtime lua(*site, log, core_dir());
    engine::site_server server(*site, log, lua);
    const std::string address = "127.0.0.1:" + std::to_string(site->port);
    if (!server.bind()) {
        const int cause = errno;
        log.write(engine::log_type::error, "cannot listen on " + address + ": "
                      + (cause ? std::strerror(cause) : "the port is in use"));
        write_runtime_file(config_file, false);
        return 1;
    }

    lua.run_init_script();
    write_runtime_file(config_file, true);
    log.write(engine::log_type::success, "site started at http://" + address + "/");

    tools::serve_until_signal(server.http());

    log.write(engine::log_type::info, "site stopped");
    write_runtime_file(config_file, false);
    return 0;
}
