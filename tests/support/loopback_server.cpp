#include "tests/support/loopback_server.h"

#include <chrono>

namespace test_support {

loopback_server::loopback_server() : server_(std::make_unique<httplib::Server>()) {}

loopback_server::loopback_server(const std::string& cert_file, const std::string& key_file)
    : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())), secure_(true)
{}

loopback_server::~loopback_server()
{
    // stop() makes listen_after_bind return, so the join that follows does not block.
    server_->stop();
    if (thread_.joinable())
        thread_.join();
}

bool loopback_server::serve_directory(const std::string& directory)
{
    return server_->set_mount_point("/", directory);
}

bool loopback_server::start()
{
    if (!server_->is_valid())
        return false;
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0)
        return false;
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The state is polled every 5 ms because the server counts as running only once its thread has
    // reached the listen loop.
    while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return server_->is_running();
}

std::string loopback_server::url(const std::string& path) const
{
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

} // namespace test_support
