#pragma once
// A bare TCP listener on 127.0.0.1 for answers no HTTP library gives:
// malformed, stalled, cut short or hand-made. Every accepted connection runs
// the handler on a thread of its own; the connection is closed when the
// handler returns. Also a port that refuses every connection.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class loopback_tcp_server {
public:
    using handler = std::function<void(int fd, loopback_tcp_server& server)>;

    explicit loopback_tcp_server(handler on_connection);
    // Stops accepting, wakes stalled handlers and joins every thread.
    ~loopback_tcp_server();
    loopback_tcp_server(const loopback_tcp_server&) = delete;
    loopback_tcp_server& operator=(const loopback_tcp_server&) = delete;

    // Listens on a free port; false when that fails.
    bool start();
    int port() const { return port_; }
    // scheme://127.0.0.1:port followed by the path.
    std::string url(const std::string& path = "", const std::string& scheme = "http") const;

    bool stopping() const { return stopping_; }
    // For handlers that stall: returns at the server's stop, or after the
    // limit at the latest.
    void wait_for_stop(std::chrono::milliseconds limit) const;
    int accepted() const { return accepted_; }

private:
    void accept_loop();

    handler on_connection_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
};

// Reads up to and including the blank line that ends a request or response
// head; what it has when the peer closes or 5 s pass.
std::string read_head(int fd);
bool send_text(int fd, const std::string& text);

// A port of 127.0.0.1 that is bound but never listens, so every connection
// to it is refused, for as long as the object lives; or one that listens
// and never accepts.
class refusing_port {
public:
    // With `listening`, the port listens but never accepts: connections
    // complete in the kernel's backlog and are never answered, a black hole.
    explicit refusing_port(bool listening = false);
    ~refusing_port();
    refusing_port(const refusing_port&) = delete;
    refusing_port& operator=(const refusing_port&) = delete;
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace test_support
