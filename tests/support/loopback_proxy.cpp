/*
 * Serves each accepted connection on its own thread. It reads the request head and records it
 * under the mutex. It then sends the fixed refusal, answers 403 for anything but a loopback port,
 * or confirms the tunnel and relays bytes until an end closes or the server stops.
 */
#include "tests/support/loopback_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

namespace test_support {

namespace {

const char* const forbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";

// The port of a "CONNECT 127.0.0.1:<port> HTTP/1.1" or localhost request
// line; 0 for anything else, so that no other address is ever reached.
int loopback_target(const std::string& head)
{
    std::istringstream line(head.substr(0, head.find("\r\n")));
    std::string method, target, version;
    line >> method >> target >> version;
    const std::size_t colon = target.rfind(':');
    if (method != "CONNECT" || colon == std::string::npos)
        return 0;
    const std::string host = target.substr(0, colon);
    if (host != "127.0.0.1" && host != "localhost")
        return 0;
    const int port = std::atoi(target.c_str() + colon + 1);
    return port > 0 && port < 65536 ? port : 0;
}

int connect_loopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Copies bytes both ways until either side closes or the server stops.
void relay(int a, int b, const loopback_tcp_server& server)
{
    char chunk[65536];
    while (!server.stopping()) {
        pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        // The 20 ms timeout lets the loop notice the server stopping even when neither end is
        // sending.
        if (poll(ends, 2, 20) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to recv, and its 0 or error result ends the relay.
            if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = recv(ends[i].fd, chunk, sizeof chunk, 0);
            if (n <= 0 || !send_text(ends[1 - i].fd, std::string(chunk, static_cast<std::size_t>(n))))
                return;
        }
    }
}

} // namespace

loopback_proxy::loopback_proxy(std::string refusal)
    : refusal_(std::move(refusal)), server_([this](int fd, loopback_tcp_server&) { serve(fd); })
{}

std::vector<std::string> loopback_proxy::request_heads() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heads_;
}

void loopback_proxy::serve(int client)
{
    const std::string head = read_head(client);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The head is recorded before any answer is sent, so refused requests show up in
        // request_heads too.
        heads_.push_back(head);
    }
    if (!refusal_.empty()) {
        send_text(client, refusal_);
        return;
    }
    const int port = loopback_target(head);
    const int target = port ? connect_loopback(port) : -1;
    if (target < 0) {
        send_text(client, forbidden);
        return;
    }
    if (send_text(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
        relay(client, target, server_);
    // Only the target is closed here; the TCP server closes the client socket once serve returns.
    close(target);
}

} // namespace test_support
