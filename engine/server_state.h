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

// One I/O thread's event loop, with its share of the connections: no
// thread wakes another to hand it a ready socket.
struct io_loop {
    boost::asio::io_context context{1};
    // A page runs on this loop's thread now: new connections go to other
    // loops meanwhile.
    std::atomic<bool> in_page{false};
    // False for the spare loop: its pages always go to the workers, so
    // that nothing a page does can hold it.
    bool runs_pages = true;
};

// Counts one open connection or one request in progress while it lives.
class counted {
public:
    explicit counted(std::atomic<int>& count) : count_(&count) { ++*count_; }
    counted(const counted&) = delete;
    counted& operator=(const counted&) = delete;
    ~counted() { --*count_; }

private:
    std::atomic<int>* count_;
};

struct http_server::impl {
    impl(const site_settings& s, site_log& l, std::filesystem::path core_dir);

    const site_settings& site;
    site_log& log;
    const int io_threads;
    std::vector<std::unique_ptr<io_loop>> loops;
    // Takes new connections while every loop's thread is inside a page.
    io_loop spare_loop;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep_running;
    std::atomic<unsigned> next_timer{0};
    lua_pool pool;
    // The acceptors have a thread of their own, which no page ever holds.
    boost::asio::io_context accept_context{1};
    std::thread accept_thread;
    unsigned next_loop = 0;    // on the accept thread
    int accept_backoff_ms = 0; // on the accept thread: while descriptors run out
    std::vector<std::unique_ptr<port_entry>> ports;
    std::vector<std::thread> threads;
    std::atomic<int> threads_ended{0};
    bool stopped = false;
    bool stopped_cleanly = true;
    std::atomic<int> connections{0};   // open
    std::atomic<int> requests{0};      // read and not yet answered
    std::atomic<bool> draining{false}; // stopping: answer what is in progress, then close
    int connection_cap = 0;

    void accept(port_entry& port);
    io_loop& loop_for_next_connection();
    // The request's row: "GET /a 200: detail" with its columns.
    void log_request(const request_facts& facts, const reply& r);
};

// Serves one accepted connection on its socket's event loop; the server
// outlives it.
void start_connection(http_server::impl& server, io_loop& loop, const port_entry& port,
                      boost::asio::ip::tcp::socket socket);

} // namespace engine
