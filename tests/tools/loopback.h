#pragma once
// Small helpers for talking to the tools over 127.0.0.1.

#include "tests/support/wait_until.h"

#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <string>

namespace tools_test {

// 127.0.0.1:port as the socket calls take it.
sockaddr_in loopback_address(int port);
// A TCP socket connected to 127.0.0.1:port; -1 when that failed. The caller
// closes it.
int connect_loopback(int port);

// Makes the socket's close send a reset instead of a FIN (SO_LINGER 0), as
// when a client's program dies or its network goes: to the server, a
// connection cut off, not one whose client has only finished sending.
void reset_on_close(int sock);

// Sends `request_head` (request line and headers, without the closing blank
// line; "Connection: close" is added) and returns everything the server
// sends until it closes, giving up after `timeout`. The target travels
// exactly as written, unlike with a client library that normalises it.
std::string raw_exchange(int port, const std::string& request_head,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Sends `bytes` exactly as given (a whole request, body included) and
// returns everything the server sends until it closes or `timeout` passes.
std::string raw_request(int port, const std::string& bytes,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The body of a whole answer: what follows the blank line after the head.
std::string body_of(const std::string& answer);

using test_support::wait_until;

} // namespace tools_test
