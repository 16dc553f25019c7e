#pragma once
// A TCP port the kernel gave out as free a moment ago, for a site or server a
// test starts: never a fixed one such as 8080, which another program on the
// machine may hold. Says on standard output which port went to what, so that
// a failure on a busy port can be traced to its test.
//
// Any thread. 0 when no socket could be bound.

#include <cstdint>
#include <string>
#include <utility>

namespace test_support {

// Free on every address of both families (the manager's own check before a
// start looks at all of them), as asked of a dual-stack wildcard socket; on a
// machine without IPv6, of an IPv4 one.
std::uint16_t free_port(const std::string& purpose);

// One free port for a fixture's sites: chosen when first asked, then the
// same for the fixture's life (a test's sites may share it, as the stand-in
// engine listens on nothing). A port that could not be had fails the test.
class fixture_port {
public:
    explicit fixture_port(std::string purpose) : purpose_(std::move(purpose)) {}
    std::uint16_t get();

private:
    std::string purpose_;
    std::uint16_t port_ = 0;
};

} // namespace test_support
