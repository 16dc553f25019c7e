/*
 * Finds a port the kernel treats as free by binding a throwaway socket to port 0 on the wildcard
 * address, reading back the port it chose and closing the socket again. IPv6 is tried first, with
 * IPv4 as the fallback, and fixture_port keeps the first port that works.
 */
#include "tests/support/free_port.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace test_support {

namespace {

std::uint16_t bound_port(int family)
{
    const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_storage address{};
    socklen_t size;
    if (family == AF_INET6) {
        const int off = 0;
        // With v6-only off, the IPv6 wildcard bind also covers the IPv4 addresses, so the port is
        // free in both families.
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        address.ss_family = AF_INET6;
        size = sizeof(sockaddr_in6);
    } else {
        address.ss_family = AF_INET;
        size = sizeof(sockaddr_in);
    }
    std::uint16_t port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                        : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    close(fd);
    return port;
}

} // namespace

std::uint16_t free_port(const std::string& purpose)
{
    std::uint16_t port = bound_port(AF_INET6);
    if (port == 0)
        port = bound_port(AF_INET);
    std::printf("[ port     ] %u for %s\n", static_cast<unsigned>(port), purpose.c_str());
    std::fflush(stdout);
    return port;
}

std::uint16_t fixture_port::get()
{
    // A 0 is never cached, so a later call tries again after the failure has been reported.
    if (port_ == 0) {
        port_ = free_port(purpose_);
        EXPECT_NE(port_, 0) << "no free port for " << purpose_;
    }
    return port_;
}

} // namespace test_support
