#include "tests/tools/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace tools_test {

sockaddr_in loopback_address(int port)
{
    // Value-initialised so sin_zero and any field not set below stay zero; port and address go in
    // network byte order, so port 8080 is stored as the bytes 0x1F 0x90.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int connect_loopback(int port)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback_address(port);
    if (sock >= 0 && connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return sock;
    // A failed connect still closes the socket so no descriptor is left open; a failed socket()
    // leaves nothing to close.
    if (sock >= 0)
        close(sock);
    return -1;
}

void reset_on_close(int sock)
{
    // l_onoff 1 with l_linger 0 is the combination that makes close discard unsent data and reset.
    const linger abort{1, 0};
    setsockopt(sock, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

std::string body_of(const std::string& answer)
{
    const auto end = answer.find("\r\n\r\n");
    // Adding 4 skips the separator itself: "HTTP/1.1 200 OK\r\n\r\nhi" gives "hi"; an answer with
    // no blank line, an empty one included, gives an empty string.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string raw_exchange(int port, const std::string& request_head, std::chrono::milliseconds timeout)
{
    return raw_request(port, request_head + "\r\nConnection: close\r\n\r\n", timeout);
}

std::string raw_request(int port, const std::string& bytes, std::chrono::milliseconds timeout)
{
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    // Splits the milliseconds into seconds and microseconds: 2500 ms becomes 2 s and 500000 µs.
    timeval limit{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_in address = loopback_address(port);
    std::string answer;
    if (connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        // A server may answer (413) and stop reading before all is sent:
        // what it answered is read all the same.
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = send(sock, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A send timeout or a closed peer ends the loop; MSG_NOSIGNAL keeps the latter from
            // raising SIGPIPE.
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        char buffer[16384];
        ssize_t got = 0;
        // Stops on the server's close (0) or on an error, the receive timeout included, so a slow
        // server yields a partial answer.
        while ((got = recv(sock, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(sock);
    return answer;
}

} // namespace tools_test
