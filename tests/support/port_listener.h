#pragma once
// A listening TCP socket of the test process on a loopback address, for
// tests of what a busy port does to a start.

#include <cstdint>

namespace test_support {

class port_listener {
public:
    // Listens on `port` of 127.0.0.1 (AF_INET) or ::1 (AF_INET6); 0 picks a
    // free port.
    port_listener(int family, std::uint16_t port);
    ~port_listener();
    port_listener(const port_listener&) = delete;
    port_listener& operator=(const port_listener&) = delete;

    bool listening() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    // Stops listening; the port is free again.
    void close();

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace test_support
