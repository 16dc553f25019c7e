#pragma once
// An HTTP proxy on 127.0.0.1 that answers CONNECT with a tunnel to a port of
// 127.0.0.1 (any other target is refused with 403), or refuses every
// request with a given answer. It keeps the request heads it received.

#include "tests/support/loopback_tcp.h"

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

class loopback_proxy {
public:
    // refusal: a complete response to give instead of a tunnel; empty to
    // tunnel.
    explicit loopback_proxy(std::string refusal = "");

    bool start() { return server_.start(); }
    int port() const { return server_.port(); }
    std::vector<std::string> request_heads() const;

private:
    void serve(int client);

    std::string refusal_;
    mutable std::mutex mutex_;
    std::vector<std::string> heads_;
    loopback_tcp_server server_;
};

} // namespace test_support
