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
#include <vector>

class QWidget;

// Shows why a port below the user's lowest cannot be opened; false then.
bool confirm_user_ports(QWidget* center_on, const std::vector<std::uint16_t>& ports);

// Asks, once for each of `domains` that needs a line in the hosts file,
// whether it may be written, and writes the lines agreed to. A refused
// password, a missing pkexec or a failure is shown with the line to add by
// hand.
void offer_hosts_lines(QWidget* center_on, const QStringList& domains);

// Offers to take the lines of `domains` that the hosts file's block holds
// out of it again.
void offer_hosts_removal(QWidget* center_on, const QStringList& domains);
