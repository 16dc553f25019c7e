#pragma once
// A bare HTTP server on 127.0.0.1 that keeps the head of every request it
// receives, byte for byte, and answers each connection's first request with
// the raw response set last. For checking what a client puts on the wire.

#include "tests/support/loopback_tcp.h"

#include <mutex>
#include <string>
#include <vector>

namespace test_support {

class loopback_recorder {
public:
    loopback_recorder();

    bool start() { return server_.start(); }
    int port() const { return server_.port(); }
    std::string url(const std::string& path = "") const { return server_.url(path); }

    // A complete response, head and body; by default 200 with body "ok".
    void set_answer(const std::string& response);
    std::vector<std::string> heads() const;
    std::string last_head() const;

    // The first line of a head, without its CR LF.
    static std::string request_line(const std::string& head);
    // The value of the first "name: value" line, "" when there is none;
    // `found` tells them apart.
    static std::string header(const std::string& head, const std::string& name, bool* found = nullptr);
    // The header names in the order they were sent.
    static std::vector<std::string> header_names(const std::string& head);

private:
    mutable std::mutex mutex_;
    std::string answer_;
    std::vector<std::string> heads_;
    loopback_tcp_server server_;
};

} // namespace test_support
