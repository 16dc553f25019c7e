#pragma once
// The parsed form in which every request and response header value is held:
// the value split at ';' into key=value attributes and bare flags.

#include <map>
#include <string>
#include <vector>

namespace tarn {

struct header_value {
    // Parts of the form key=value, a later key replacing an earlier one.
    std::map<std::string, std::string> attributes;
    // Parts without a usable '=', in arrival order.
    std::vector<std::string> flags;

    static header_value parse(const std::string& text);
    // Flags first, each followed by "; ", then key=value; for each
    // attribute, with trailing spaces and ';' removed.
    std::string to_string() const;
};

// Header name -> value, in byte-wise name order; names are case-sensitive.
using header_map = std::map<std::string, header_value>;

// The text without its trailing spaces and ';' characters.
std::string trim_value_tail(const std::string& text);

} // namespace tarn
