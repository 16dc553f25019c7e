#pragma once
// How a site is reached: the name and port a new site gets without typing,
// the address "访问" opens, the ports a user's engine cannot open, and the
// names that need a line in the hosts file.
//
// User-interface thread (the registry's reads are made there); the name
// look-up waits at most a bounded time for the system's resolver.

#include "app/ini_file.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <vector>

class website_manager;

namespace entity {
class website;
}

// The site's name in lower-case ASCII letters, digits and hyphens (every
// run of other characters one hyphen, none at either end, at most 63), or
// "site<id>" when nothing of the name is left.
QString site_label(const QString& name, std::int32_t site_id);

// The first port from 8080 up that no other site's domain uses and nothing
// listens on; 0 when there is none.
std::uint16_t first_free_port(website_manager& registry, std::int32_t site_id);

// "https://" when the first domain has https on, else "http://", then the
// first domain and its port; "http://" alone for a site without a domain.
QString access_url(entity::website& site);

// The lowest port a user's program may listen on
// (/proc/sys/net/ipv4/ip_unprivileged_port_start, 1024 when unreadable);
// 0 for root.
int lowest_user_port();

// "端口 80 需要管理员权限，请使用 1024 以上的端口" for the first of `ports`
// below lowest_user_port(); empty when there is none.
QString privileged_port_message(const std::vector<std::uint16_t>& ports);

// Whether the system's resolver gives `host` a loopback address (127/8 or
// ::1) within `timeout`; false when it gives none, another one or takes
// longer.
bool resolves_to_loopback(const QString& host, std::chrono::milliseconds timeout = std::chrono::seconds(2));

// The hosts of `domains` that need a line in the hosts file: neither an
// address nor a *.localhost name, nor resolved to loopback already; each
// once, in order.
QStringList hosts_needing_lines(const QStringList& domains);
