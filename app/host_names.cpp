/*
 * Checks host names, IPv4 addresses and domain addresses byte by byte on string views, without
 * locale or allocation. is_domain_address strips an optional port and hands the rest to the
 * host-name and IPv4 checks, and is_self_resolving reuses the IPv4 check and the last-label
 * comparison.
 */
#include "app/host_names.h"

namespace {

// ASCII only, whatever the locale says of other bytes.
bool is_letter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_label(std::string_view label)
{
    // Over 63 characters fails, as does an empty label from ".com" or "a..com".
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
        return false;
    for (char c : label) {
        if (!is_letter(c) && !is_digit(c) && c != '-')
            return false;
    }
    return true;
}

bool equals_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

bool is_top_label(std::string_view label)
{
    if (equals_ignoring_case(label, "localhost"))
        return true;
    // Only letters, 2 to 6 of them: "com" passes, "c0m" and "x" fail.
    if (label.size() < 2 || label.size() > 6)
        return false;
    for (char c : label) {
        if (!is_letter(c))
            return false;
    }
    return true;
}

// 0 to 255 in one to three digits, leading zeros allowed.
bool is_octet(std::string_view text)
{
    if (text.empty() || text.size() > 3)
        return false;
    int value = 0;
    for (char c : text) {
        if (!is_digit(c))
            return false;
        // At most three digits are summed, so value stays at or below 999 and cannot overflow.
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

} // namespace

bool is_host_name(std::string_view text)
{
    const std::size_t last_dot = text.rfind('.');
    // At least one dot is needed, so a bare "localhost" is refused while "a.localhost" passes.
    if (last_dot == std::string_view::npos || !is_top_label(text.substr(last_dot + 1)))
        return false;
    std::string_view rest = text.substr(0, last_dot);
    for (;;) {
        const std::size_t dot = rest.find('.');
        // With no dot left, substr(0, npos) takes the whole remainder as the final label.
        if (!is_label(rest.substr(0, dot)))
            return false;
        if (dot == std::string_view::npos)
            return true;
        rest.remove_prefix(dot + 1);
    }
}

bool is_ipv4_address(std::string_view text)
{
    for (int part = 0; part < 4; ++part) {
        const std::size_t dot = text.find('.');
        // Parts 0 to 2 must end at a dot and part 3 must not: "1.2.3" fails at part 2 and
        // "1.2.3.4.5" at part 3.
        if ((part < 3) != (dot != std::string_view::npos) || !is_octet(text.substr(0, dot)))
            return false;
        text.remove_prefix(part < 3 ? dot + 1 : text.size());
    }
    return true;
}

bool is_domain_address(std::string_view text)
{
    // The first colon splits: "a.com:80:1" leaves the port "80:1", which fails the digit check.
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        for (char c : port) {
            if (!is_digit(c))
                return false;
        }
        text = text.substr(0, colon);
    }
    return is_host_name(text) || is_ipv4_address(text);
}

bool is_self_resolving(std::string_view host)
{
    const std::size_t last_dot = host.rfind('.');
    // A bare "localhost" has no dot and is not counted here.
    return is_ipv4_address(host)
        || (last_dot != std::string_view::npos && equals_ignoring_case(host.substr(last_dot + 1), "localhost"));
}
