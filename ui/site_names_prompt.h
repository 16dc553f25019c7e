#pragma once
// What the user is told or asked about a site's names and ports around a
// save, a start or a removal: a port the user's engine cannot open, and a
// domain that does not reach this machine yet, for which the hosts file may
// get a line (through the privileged helper, app/admin_helper.h).
//
// User-interface thread; every question is a message box centred on
// `center_on`.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;

namespace entity {
class website;
}

// Shows why a port below the user's lowest cannot be opened; false then.
bool confirm_user_ports(QWidget* center_on, const std::vector<std::uint16_t>& ports);

// Asks whether each of `needing` (hosts_needing_lines(), which may wait on
// the resolver: a caller on this thread bounds it) may get its line in the
// hosts file, and writes the lines agreed to. A site is asked about a domain
// once while the manager runs, whatever the answer, so that a start after a
// save does not ask again (a new site is another site, even under a deleted
// one's id). A refused password, a missing pkexec or a failure is shown with
// the line to add by hand.
void offer_hosts_lines(QWidget* center_on, const std::shared_ptr<entity::website>& site, const QStringList& needing);

// Offers to take the lines of `domains` that the hosts file's block holds
// out of it again.
void offer_hosts_removal(QWidget* center_on, const QStringList& domains);
