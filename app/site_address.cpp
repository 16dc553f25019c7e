/*
 * Derives how a site is addressed. site_label and access_url work from one site's name and config,
 * and first_free_port joins every other site's ports with find_port_holder's live check.
 * lowest_user_port and privileged_port_message read the kernel's unprivileged port floor.
 * resolves_to_loopback runs getaddrinfo on a detached thread bounded by a timeout, and
 * hosts_needing_lines filters domains through it.
 */
#include "app/site_address.h"

#include "app/config_keys.h"
#include "app/host_names.h"
#include "app/port_holder.h"
#include "app/website.h"
#include "app/website_manager.h"

#include <QFile>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <set>
#include <thread>

QString site_label(const QString& name, std::int32_t site_id)
{
    QString label;
    bool gap = false;
    // Example: "My  Site!!" gives "my-site": the spaces set gap, one hyphen goes in before "S",
    // and the trailing "!!" only sets gap. Non-ASCII letters count as gaps.
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!kept) {
            gap = true;
            continue;
        }
        if (gap && !label.isEmpty())
            label += QLatin1Char('-');
        gap = false;
        label += c.toLower();
    }
    // A label holds at most 63 characters, and ends on a letter or digit.
    label.truncate(63);
    while (label.endsWith(QLatin1Char('-')))
        label.chop(1);
    // A name of symbols alone, such as "!!!", leaves nothing and gives "site7" for id 7.
    return label.isEmpty() ? QStringLiteral("site%1").arg(site_id) : label;
}

std::uint16_t first_free_port(website_manager& registry, std::int32_t site_id)
{
    std::set<std::uint16_t> taken;
    for (const auto& [id, site] : registry.sites()) {
        // The site's own ports are not counted as taken, so it may keep the port it has.
        if (id == site_id)
            continue;
        for (std::uint16_t port : site->ports())
            taken.insert(port);
    }
    // A 32-bit counter, so the loop ends after 65535; a 16-bit one would wrap to 0 and never stop.
    for (std::uint32_t port = 8080; port <= 65535; ++port) {
        const auto candidate = static_cast<std::uint16_t>(port);
        // The set is tested first, so only ports no site claims are probed with find_port_holder.
        if (taken.count(candidate) == 0 && !find_port_holder(candidate).busy)
            return candidate;
    }
    return 0;
}

QString access_url(entity::website& site)
{
    // Splitting an empty value yields one empty string, so first() always has an element, and an
    // empty first domain means plain http.
    const QString first = site.config_value(config_key::domains).split(QLatin1Char(',')).first();
    const bool https = !first.isEmpty() && site.config_value(config_key::domain_https(first)) == config_key::on;
    return (https ? QStringLiteral("https://") : QStringLiteral("http://")) + site.access_address();
}

int lowest_user_port()
{
    // Root may listen on any port, so 0 makes every port pass the test in privileged_port_message.
    if (::geteuid() == 0)
        return 0;
    QFile file(QStringLiteral("/proc/sys/net/ipv4/ip_unprivileged_port_start"));
    bool ok = false;
    // A missing file or a non-numeric value leaves ok false, which gives 1024.
    const int lowest = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt(&ok) : 0;
    return ok ? lowest : 1024;
}

QString privileged_port_message(const std::vector<std::uint16_t>& ports)
{
    const int lowest = lowest_user_port();
    for (std::uint16_t port : ports) {
        // Example: for ports {8080, 80} and a floor of 1024, the message names 80.
        if (port < lowest)
            return QStringLiteral("端口 %1 需要管理员权限，请使用 %2 以上的端口").arg(port).arg(lowest);
    }
    return {};
}

namespace {

// One asynchronous look-up; its fields must outlive the resolver's work.
bool is_loopback(const addrinfo* list)
{
    for (const addrinfo* each = list; each; each = each->ai_next) {
        // The whole 127/8 block counts: the top byte of the address in host order must be 127.
        if (each->ai_family == AF_INET
            && (ntohl(reinterpret_cast<const sockaddr_in*>(each->ai_addr)->sin_addr.s_addr) >> 24) == 127)
            return true;
        if (each->ai_family == AF_INET6
            && IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(each->ai_addr)->sin6_addr))
            return true;
    }
    return false;
}

} // namespace

bool resolves_to_loopback(const QString& host, std::chrono::milliseconds timeout)
{
    // A resolver can take as long as its configuration lets it: the look-up
    // has a thread of its own, left to end by itself past the wait.
    auto answer = std::make_shared<std::promise<bool>>();
    // The promise is shared, so the detached thread can still set it after this function has
    // returned on timeout.
    std::future<bool> loopback = answer->get_future();
    std::thread([name = host.toStdString(), answer] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const bool found = ::getaddrinfo(name.c_str(), nullptr, &hints, &list) == 0;
        answer->set_value(found && is_loopback(list));
        if (found)
            ::freeaddrinfo(list);
    }).detach();
    // A look-up that misses the timeout answers false, and its thread goes on to finish alone.
    return loopback.wait_for(timeout) == std::future_status::ready && loopback.get();
}

QStringList hosts_needing_lines(const QStringList& domains)
{
    QStringList needing;
    for (const QString& domain : domains) {
        const std::string host = domain.toStdString();
        // Duplicates, self-resolving names and non-host names are skipped before the look-up; the
        // remaining domains are checked one after another, so three slow ones can wait up to 6
        // seconds.
        if (domain.isEmpty() || needing.contains(domain) || is_self_resolving(host) || !is_host_name(host))
            continue;
        if (!resolves_to_loopback(domain))
            needing.append(domain);
    }
    return needing;
}
