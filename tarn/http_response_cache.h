#pragma once
// The HTTP client's response cache on disk: per URL a body file named by the
// URL's MD5 digest and a stamp file holding the Last-Modified value the body
// was stored with, revalidated through If-Modified-Since.

#include "tarn/buffer.h"
#include "tarn/http_header_value.h"

#include <string>

namespace tarn {

class http_response_cache {
public:
    explicit http_response_cache(std::string directory);

    const std::string& directory() const { return directory_; }

    // The MD5 digest of the URL's bytes as 32 lower-case hexadecimal digits.
    static std::string key(const std::string& url);
    std::string body_path(const std::string& url) const;
    std::string stamp_path(const std::string& url) const;

    // The stamp to send as If-Modified-Since; false unless both files exist.
    bool stamp(const std::string& url, std::string& out) const;
    // For a 304: when both files exist and the stamp equals the response's
    // serialised Last-Modified value, the stored body replaces `body`.
    bool revalidate(const std::string& url, const header_map& response_headers, buffer& body) const;
    // Keeps a response whose Cache-Control holds "no-cache", unless the
    // same Last-Modified value is stored already.
    void store(const std::string& url, const header_map& response_headers, const buffer& body) const;

private:
    std::string directory_;
};

} // namespace tarn
