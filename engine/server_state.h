#pragma once
// What the server's pieces share: the settings, the log, the event loops of
// the I/O threads, the Lua pool and the ports. Made and torn down on the
// main thread (http_server); connections read it from their I/O threads.

#include "engine/http_server.h"
#include "engine/lua_pool.h"
#include "engine/reply.h"
#include "engine/tls_ports.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace engine {

struct http_server::impl {
    impl(const site_settings& s, site_log& l, std::filesystem::path core_dir);

    const site_settings& site;
    site_log& log;
    const int io_threads;
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep_running;
    std::atomic<unsigned> next_timer{0};
    unsigned next_connection = 0; // on the first context's thread, where the acceptors are
    lua_pool pool;
    std::vector<std::unique_ptr<port_entry>> ports;
    std::vector<std::thread> threads;
    bool stopped = false;

    void accept(port_entry& port);
    void log_request(const std::string& method, const std::string& target, const reply& r);
};

// Serves one accepted connection on its socket's event loop; the server
// outlives it.
void start_connection(http_server::impl& server, const port_entry& port, boost::asio::ip::tcp::socket socket);

} // namespace engine
