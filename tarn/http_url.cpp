/*
 * Splits an http or https URL into host, port, secure flag and path, and puts brackets around IPv6
 * hosts for headers. parse_http_url strips the fragment and trailing slashes, reads the scheme and
 * cuts the path at the first '/' or '?'. It then lets split_authority check the host and fill in
 * the port, and out receives the result only when every step passes.
 */
#include "tarn/http_url.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace tarn {

namespace {

const char* const bad_host = "parseurl failed 0x01";
const char* const bad_port = "parseurl failed 0x02";
const char* const user_info = "parseurl failed 0x03";

bool is_ipv6(const std::string& text)
{
    unsigned char address[16];
    return inet_pton(AF_INET6, text.c_str(), address) == 1;
}

// Names go to the resolver and into the Host header: no blanks, controls or
// characters that end or re-frame an authority.
bool is_host_name(const std::string& text)
{
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f || std::string("[]\\\"<>^`{|}").find(c) != std::string::npos;
    });
}

// At most five digits keep stoul from overflowing, and the digit test rejects the signs and blanks
// that stoul would accept; the range check then refuses "0" and "99999".
bool read_port(const std::string& text, std::uint16_t& port)
{
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        return false;
    const unsigned long value = std::stoul(text);
    if (value < 1 || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// Host and port of the authority part (between "//" and the path).
const char* split_authority(const std::string& authority, http_url& url)
{
    // Any '@' fails, so "user@host" and "@host" both return the user-info text.
    if (authority.find('@') != std::string::npos)
        return user_info;
    std::string port_text;
    bool has_port = false;
    // For "[::1]:8080" the host is "::1" and the port text "8080"; "[::1]x" fails because only ':'
    // may follow the bracket.
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string::npos)
            return bad_host;
        url.host = authority.substr(1, close - 1);
        if (!is_ipv6(url.host))
            return bad_host;
        const std::string after = authority.substr(close + 1);
        if (!after.empty() && after[0] != ':')
            return bad_host;
        has_port = !after.empty();
        port_text = has_port ? after.substr(1) : std::string();
    } else {
        // The first colon splits host from port, so an unbracketed "::1" leaves an empty host and
        // fails.
        const std::size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (!is_host_name(url.host))
            return bad_host;
        has_port = colon != std::string::npos;
        port_text = has_port ? authority.substr(colon + 1) : std::string();
    }
    // The default depends on secure, which parse_http_url sets before calling here.
    if (!has_port)
        url.port = url.secure ? 443 : 80;
    else if (!read_port(port_text, url.port))
        return bad_port;
    return nullptr;
}

} // namespace

bool parse_http_url(const std::string& url, http_url& out, std::string& error)
{
    const std::string whole = url.substr(0, url.find('#'));
    const std::size_t end = whole.find_last_not_of("/\\");
    const std::string text = end == std::string::npos ? std::string() : whole.substr(0, end + 1);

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

    const std::size_t host_end = rest.find_first_of("/?");
    if (host_end == std::string::npos)
        parsed.path = "/";
    else if (rest[host_end] == '/')
        parsed.path = rest.substr(host_end);
    else
        // A query right after the host still belongs to the path.
        parsed.path = "/" + rest.substr(host_end);

    // parsed is copied to out only after success.
    if (const char* failure = split_authority(rest.substr(0, host_end), parsed)) {
        error = failure;
        return false;
    }
    out = parsed;
    return true;
}

std::string host_in_header(const std::string& host)
{
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

} // namespace tarn
