#include "app/local_download_server.h"

#include "app/download_server.h"
#include "tools/download_server/tree_server.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

local_download_server::local_download_server() = default;

local_download_server::~local_download_server()
{
    stop();
}

std::string local_download_server::tree_beside(const std::string& executable_dir)
{
    return (fs::path(executable_dir) / ".." / "share" / "velquin" / "download").lexically_normal().string();
}

bool local_download_server::start(const std::string& executable_dir)
{
    const char* given = std::getenv(download_server::download_url_variable);
    if (server_ || (given && *given))
        return false;
    const std::string tree = tree_beside(executable_dir);
    std::error_code error;
    if (!fs::is_directory(tree, error)) {
        set_last_error("no download tree at " + tree);
        return false;
    }

    auto server = std::make_unique<download_server::tree_server>(tree, download_server::fault_rules());
    if (!server->bind(0)) {
        set_last_error("no free loopback port for the download tree");
        return false;
    }
    server_ = std::move(server);
    listened_ = false;
    listener_ = std::thread([this] {
        server_->http().listen_after_bind();
        listened_ = true;
    });
    // The library ignores a stop that comes before it runs.
    while (!server_->http().is_running() && !listened_)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    setenv(download_server::download_url_variable, url().c_str(), 1);
    return true;
}

void local_download_server::stop()
{
    if (!server_)
        return;
    unsetenv(download_server::download_url_variable);
    server_->end_delays();
    server_->http().stop();
    listener_.join();
    server_.reset();
}

std::string local_download_server::url() const
{
    return server_ ? "http://127.0.0.1:" + std::to_string(server_->port()) : std::string();
}
