#pragma once
// Splitting an http:// or https:// URL into what a connection needs.
// Pure functions; any thread.

#include <cstdint>
#include <string>

namespace tarn {

struct http_url {
    // A name or an address; an IPv6 address without its brackets.
    std::string host;
    std::uint16_t port = 0;
    bool secure = false;
    // From the first '/' after the host, query string included; "/" when
    // the URL has none.
    std::string path;
};

// A fragment ("#...") and then trailing '/' and '\' are dropped first; the
// scheme is case-sensitive. The host ends at the first '/', '?' or '#'; it
// may be an IPv6 address in brackets; it may not be empty or carry
// user-info ("name@"). A port must be all digits, 1-65535. On failure
// `error` holds the client's last-error text and `out` is untouched.
bool parse_http_url(const std::string& url, http_url& out, std::string& error);

// The host as it goes into a Host header or a CONNECT target: an IPv6
// address in brackets, anything else as it is.
std::string host_in_header(const std::string& host);

} // namespace tarn
