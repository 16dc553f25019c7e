#pragma once
// The built velquin-ctl run as a user would, in the test's HOME (inherited
// from the test process), with a bounded wait. No GoogleTest here.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace test_support {

struct ctl_result {
    // The exit status; -1 when it did not end within the limit (then killed)
    // or did not start.
    int status = -1;
    QString out;
    QString err;
};

QString ctl_path();
// Runs `velquin-ctl arguments...` to its end, at most 30 s.
ctl_result run_ctl(const QStringList& arguments);
// Starts it without waiting (logs --follow); the caller ends it.
void start_ctl(QProcess& process, const QStringList& arguments);

} // namespace test_support
