#pragma once
// Splitting an http:// or https:// URL into what a connection needs.

#include <cstdint>
#include <string>

namespace tarn {

struct http_url {
    std::string host;
    std::uint16_t port = 0;
    bool secure = false;
    // From the first '/' after the host, query string included; "/" when
    // the URL has none.
    std::string path;
};

// Trailing '/' and '\' are dropped first; the scheme is case-sensitive and
// an unreadable port reads as 0. On failure `error` holds the client's
// last-error text and `out` is untouched.
bool parse_http_url(const std::string& url, http_url& out, std::string& error);

} // namespace tarn
