#pragma once
// Faults the local download server injects into its answers, chosen per
// request path, so that tests can see how the manager copes with a failing
// server.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace download_server {

// What happens to the answer for one path. Several rules may apply to one
// request; later ones override earlier ones.
struct fault {
    std::optional<int> status;              // replaces 200; the body stays
    std::optional<std::size_t> truncate_at; // bytes sent before the connection closes
    bool corrupt = false;                   // the second half of the body inverted
    std::optional<int> delay_ms;            // wait before answering
    bool chunked = false;                   // chunked transfer encoding
    std::optional<std::uint64_t> announce;  // Content-Length claimed; the body as far as it goes, then close
    bool endless = false;                   // chunked, the body repeated until the client leaves
    // The body in this many pieces (at least 1), with this many
    // milliseconds before each piece after the first: a slow link.
    std::optional<std::pair<std::size_t, int>> drip;
    std::vector<std::pair<std::string, std::string>> headers; // extra headers
};

class fault_rules {
public:
    // Adds a rule from a command-line switch: the switch name without "--"
    // and its argument, "PATH" or "PATH=VALUE" ("*" matches every path).
    // False with `error` set when the switch is unknown or malformed.
    bool add(const std::string& name, const std::string& argument, std::string& error);

    // The faults for one request path.
    fault for_path(const std::string& path) const;

private:
    struct rule {
        std::string path;
        std::string kind;
        std::string value;
    };
    std::vector<rule> rules_;
};

} // namespace download_server
