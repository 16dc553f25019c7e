/*
 * Holds a TCP listening socket on a loopback address of either family, so a test can occupy a
 * port. The constructor binds, listens and reads back the bound port, and it closes the socket on
 * any failure, so listening() tells whether it worked.
 */
#include "tests/support/port_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

port_listener::port_listener(int family, std::uint16_t port)
{
    fd_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    const int on = 1;
    // SO_REUSEADDR lets the bind succeed on a port still in TIME_WAIT.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t size;
    if (family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        v4->sin_port = htons(port);
        size = sizeof *v4;
    }
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd_, 4) != 0
        || getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close();
        return;
    }
    // Read back through getsockname, so asking for port 0 yields the port the kernel chose; on
    // failure port_ stays 0.
    port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                                     : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
}

port_listener::~port_listener()
{
    close();
}

void port_listener::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

} // namespace test_support
