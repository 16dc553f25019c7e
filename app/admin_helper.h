#pragma once
// Running the privileged helper velquin-admin (privileged/) for the hosts
// file and the system's store of authorities: through pkexec, which asks
// for an administrator's password under the polkit action
// org.velquin.manager.admin, or directly when the manager runs as root.
//
// Arguments go to the helper as arguments, never through a shell. The
// helper is looked for beside the manager: ../libexec/velquin/velquin-admin
// from the program's directory (installed and in the build tree alike).
//
// User-interface thread: the call runs an event loop of its own while the
// helper and the password dialog run, so the windows keep painting; it
// ends within two minutes.

#include <QByteArray>
#include <QString>
#include <QStringList>

QString admin_helper_path();

struct admin_outcome {
    bool done = false;
    // The user declined the password dialog, or pkexec is missing: the
    // caller shows the manual way.
    bool declined = false;
    // Why not, for the message box; empty when done.
    QString reason;
};

// Runs the helper with `arguments`, `input` on its standard input.
admin_outcome run_admin_helper(const QStringList& arguments, const QByteArray& input = {});

// The hosts file the manager reads and has the helper edit: /etc/hosts, or
// the file VELQUIN_HOSTS_FILE names, to try the manager on a copy (which the
// helper refuses when pkexec runs it).
QString hosts_file_path();

// Has the helper add (true) or remove (false) the lines of `names` in the
// hosts file's block.
admin_outcome edit_hosts_file(bool add, const QStringList& names);
