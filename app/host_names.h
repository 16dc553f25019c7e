#pragma once
// Which texts name a site's host: the rule of the site editor's domain rows,
// of the hosts block and of the privileged helper, in one place and without
// Qt, so that the helper (privileged/) links nothing else.
//
// A host name is one or more labels of 1 to 63 letters, digits and hyphens,
// none starting or ending with a hyphen, each followed by a dot, then a last
// label of 2 to 6 letters or "localhost" (which browsers and curl send to
// the loopback address themselves). An IPv4 address is four dotted numbers
// 0 to 255, leading zeros allowed. Letters in either case.
//
// Pure functions; any thread.

#include <string_view>

bool is_host_name(std::string_view text);
bool is_ipv4_address(std::string_view text);

// A host name or an IPv4 address, optionally followed by ":" and 1 to 5
// digits (the port is not checked against 65535).
bool is_domain_address(std::string_view text);

// A name that reaches this machine without the hosts file: an IPv4 address
// or a *.localhost name.
bool is_self_resolving(std::string_view host);
