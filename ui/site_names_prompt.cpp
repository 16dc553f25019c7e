/*
 * Asks the user about a site's ports and its hosts-file lines. Port lists with a privileged-port
 * message are refused with that message. Domains a site needs are offered one at a time,
 * remembered per site record so that each is asked once, and those agreed to are written in one
 * privileged edit. Domains found in the hosts block are offered for removal together. When an edit
 * fails, the dialog gives the lines to add or remove by hand.
 */
#include "ui/site_names_prompt.h"

#include "app/admin_helper.h"
#include "app/hosts_block.h"
#include "app/site_address.h"
#include "ui/dialog_messagebox.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <utility>

namespace {

// True only when the first button ("是") is chosen; any other way of closing the box counts as no.
bool ask(QWidget* center_on, const QString& content, const QString& description)
{
    dialog_messagebox question(center_on);
    return question.run(dialog_messagebox::alert, QStringLiteral("提示"), content, description, QStringLiteral("是"),
                        QStringLiteral("否"))
        == dialog_messagebox::first_button;
}

// The domains of `domains` that the hosts file's block lists.
QStringList in_hosts_block(const QStringList& domains)
{
    // An unreadable hosts file lists nothing, so no removal is offered.
    QFile file(hosts_file_path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList listed;
    for (const std::string& name : hosts_block::names_in(file.readAll().toStdString())) {
        const QString domain = QString::fromStdString(name);
        // Each domain appears once, in the block's order, and only if the caller asked about it.
        if (domains.contains(domain) && !listed.contains(domain))
            listed.append(domain);
    }
    return listed;
}

QString hand_lines(const QStringList& domains)
{
    QStringList lines;
    for (const QString& domain : domains)
        lines.append(QStringLiteral("127.0.0.1 ") + domain);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

bool confirm_user_ports(QWidget* center_on, const std::vector<std::uint16_t>& ports)
{
    // An empty message means every port may be used.
    const QString message = privileged_port_message(ports);
    if (message.isEmpty())
        return true;
    dialog_messagebox::show_error(center_on, message, QString());
    return false;
}

void offer_hosts_lines(QWidget* center_on, const std::shared_ptr<entity::website>& site, const QStringList& needing)
{
    // By the site's record, not its id: a deleted site's id may come back.
    static std::vector<std::pair<std::weak_ptr<entity::website>, QString>> asked;
    // Entries of sites that no longer exist are dropped on each call, so the list does not grow
    // with deleted sites.
    asked.erase(std::remove_if(asked.begin(), asked.end(), [](const auto& each) { return each.first.expired(); }),
                asked.end());
    const auto same_site = [&site](const std::weak_ptr<entity::website>& other) {
        // Ordering neither way by owner means both pointers share one control block, that is, the
        // same site record.
        return !other.owner_before(site) && !site.owner_before(other);
    };
    QStringList agreed;
    for (const QString& domain : needing) {
        if (std::any_of(asked.begin(), asked.end(),
                        [&](const auto& each) { return same_site(each.first) && each.second == domain; }))
            continue;
        // Recorded before the answer, so each domain is asked once per site whether it was agreed
        // to or declined.
        asked.emplace_back(site, domain);
        if (ask(center_on, QStringLiteral("域名 %1 尚未指向本机，是否写入 hosts 文件？").arg(domain), QString()))
            agreed.append(domain);
    }
    if (agreed.isEmpty())
        return;
    // One privileged edit adds every agreed domain; `true` selects adding.
    const admin_outcome outcome = edit_hosts_file(true, agreed);
    if (!outcome.done) {
        dialog_messagebox::show_error(center_on, QStringLiteral("未能写入 hosts 文件：") + outcome.reason,
                                      QStringLiteral("请以管理员身份在 /etc/hosts 中加入：\n") + hand_lines(agreed));
    }
}

void offer_hosts_removal(QWidget* center_on, const QStringList& domains)
{
    const QStringList listed = in_hosts_block(domains);
    // No prompt when none of the domains is listed; a "no" leaves the file alone.
    if (listed.isEmpty()
        || !ask(center_on, QStringLiteral("是否从 hosts 文件中删除 %1？").arg(listed.join(QStringLiteral("、"))),
                QString()))
        return;
    // `false` selects removal of the listed domains.
    const admin_outcome outcome = edit_hosts_file(false, listed);
    if (!outcome.done)
        dialog_messagebox::show_error(center_on, QStringLiteral("未能修改 hosts 文件：") + outcome.reason,
                                      QStringLiteral("请以管理员身份从 /etc/hosts 中删除：\n") + hand_lines(listed));
}
