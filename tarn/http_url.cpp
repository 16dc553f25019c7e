#include "tarn/http_url.h"

#include "tarn/strings.h"

#include <vector>

namespace tarn {

bool parse_http_url(const std::string& url, http_url& out, std::string& error)
{
    const std::size_t end = url.find_last_not_of("/\\");
    const std::string text = end == std::string::npos ? std::string() : url.substr(0, end + 1);

    http_url parsed;
    std::string rest;
    if (text.compare(0, 7, "http://") == 0) {
        rest = text.substr(7);
    } else if (text.compare(0, 8, "https://") == 0) {
        parsed.secure = true;
        rest = text.substr(8);
    } else {
        error = "Only https and http protocols are supported,Bad address:" + text;
        return false;
    }

    std::string host_part = rest;
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        parsed.path = rest.substr(slash);
        const std::vector<std::string> pieces = split(rest, '/');
        if (pieces.size() < 2) {
            error = "parseurl failed 0x01";
            return false;
        }
        host_part = pieces[0];
    } else if (const std::size_t query = rest.find('?'); query != std::string::npos) {
        // A query right after the host still belongs to the path.
        parsed.path = "/" + rest.substr(query);
        host_part = rest.substr(0, query);
    } else {
        parsed.path = "/";
    }

    if (host_part.find(':') != std::string::npos) {
        const std::vector<std::string> pieces = split(host_part, ':');
        if (pieces.size() != 2) {
            error = "parseurl failed 0x02";
            return false;
        }
        parsed.host = pieces[0];
        const std::int32_t port = to_int(pieces[1]);
        parsed.port = port > 0 && port <= 65535 ? static_cast<std::uint16_t>(port) : 0;
    } else {
        parsed.host = host_part;
        parsed.port = parsed.secure ? 443 : 80;
    }
    out = parsed;
    return true;
}

} // namespace tarn
