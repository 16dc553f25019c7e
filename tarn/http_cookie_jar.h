#pragma once
// The client's cookies: every name=value part of the responses' Set-Cookie
// values, attribute parts such as Path included, sent back as one Cookie
// value. Not locked: it belongs to one client and is used on its calls.

#include <map>
#include <string>

namespace tarn {

class http_cookie_jar {
public:
    // Takes the name=value parts of a serialised Set-Cookie value, each
    // split at its first '=' (values may hold '=' and may be empty); parts
    // without '=' are ignored.
    void update(const std::string& set_cookie);
    // name=value pairs of the named entries in name order joined by "; ";
    // empty for no cookies.
    std::string text() const;

    const std::map<std::string, std::string>& entries() const { return entries_; }

private:
    std::map<std::string, std::string> entries_;
};

} // namespace tarn
