/*
 * Runs a raw TCP listener on a kernel-chosen port of 127.0.0.1. start() binds the socket and
 * spawns an accept loop, and each accepted socket gets its own thread that runs the handler and
 * then closes the socket. The destructor sets stopping_ and joins the acceptor and every
 * connection thread. The loops poll in 20 ms steps so they notice stopping_, and read_head and
 * send_text are the socket helpers the handlers use.
 */
#include "tests/support/loopback_tcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

namespace {

// A TCP socket bound to a free port of 127.0.0.1; -1 on failure.
int bind_loopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The port is left at 0 so the kernel picks one, which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

loopback_tcp_server::loopback_tcp_server(handler on_connection) : on_connection_(std::move(on_connection)) {}

loopback_tcp_server::~loopback_tcp_server()
{
    // A handler that loops must watch stopping() to return, because the destructor waits for every
    // connection thread.
    stopping_ = true;
    if (acceptor_.joinable())
        acceptor_.join();
    // The threads are swapped out under the lock only after the acceptor has ended, so none is
    // added while they are being joined.
    std::vector<std::thread> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connections.swap(connections_);
    }
    for (std::thread& connection : connections)
        connection.join();
    if (listener_ >= 0)
        close(listener_);
}

bool loopback_tcp_server::start()
{
    listener_ = bind_loopback(port_);
    if (listener_ < 0 || listen(listener_, 16) != 0)
        return false;
    acceptor_ = std::thread([this] { accept_loop(); });
    return true;
}

std::string loopback_tcp_server::url(const std::string& path, const std::string& scheme) const
{
    return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void loopback_tcp_server::wait_for_stop(std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!stopping_ && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void loopback_tcp_server::accept_loop()
{
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted_;
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.emplace_back([this, fd] {
            on_connection_(fd, *this);
            close(fd);
        });
    }
}

std::string read_head(int fd)
{
    std::string head;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Reading ends at the blank line, after 5 s, or when the peer closes or errors; in the last
    // two cases the head may lack its final CR LF CR LF.
    while (head.find("\r\n\r\n") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 20) <= 0)
            continue;
        // One byte at a time, so nothing after the head is taken.
        char c = 0;
        if (recv(fd, &c, 1, 0) != 1)
            break;
        head += c;
    }
    return head;
}

bool send_text(int fd, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE; a
        // partial send is continued from where it stopped.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// In the body: a member initialiser would run before port_ gets its default
// and the default would then overwrite the bound port.
refusing_port::refusing_port(bool listening)
{
    fd_ = bind_loopback(port_);
    // While the port is bound but not listening, connections to it are refused; once it listens,
    // they queue up with nothing to accept them.
    if (listening && fd_ >= 0)
        listen(fd_, 16);
}

refusing_port::~refusing_port()
{
    if (fd_ >= 0)
        close(fd_);
}

} // namespace test_support
