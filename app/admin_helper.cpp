/*
 * Runs the privileged helper, wrapping it in pkexec unless the process already has effective uid
 * 0, and turns how it ended into an admin_outcome. The call blocks in a local QEventLoop. That
 * loop quits when the process finishes, when it fails to start, or after 120 seconds. Afterwards
 * the process state tells a timeout apart from an ending. edit_hosts_file builds the helper's
 * arguments from hosts_file_path and puts the names after the verb.
 */
#include "app/admin_helper.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <unistd.h>

namespace {

// pkexec's exit codes when no program ran: the dialog was dismissed or the
// user is not authorised.
constexpr int pkexec_dismissed = 126;
constexpr int pkexec_not_authorised = 127;

} // namespace

QString admin_helper_path()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../libexec/velquin/velquin-admin"))
        .absoluteFilePath();
}

admin_outcome run_admin_helper(const QStringList& arguments, const QByteArray& input)
{
    admin_outcome outcome;
    const QString helper = admin_helper_path();
    if (!QFileInfo(helper).isExecutable()) {
        outcome.reason = QStringLiteral("未找到 ") + helper;
        return outcome;
    }
    QString program = helper;
    QStringList program_arguments = arguments;
    // Root runs the helper directly; any other effective uid goes through pkexec, which then gets
    // the helper's path as its first argument.
    const bool through_pkexec = ::geteuid() != 0;
    if (through_pkexec) {
        program = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (program.isEmpty()) {
            outcome.declined = true;
            outcome.reason = QStringLiteral("未找到 pkexec");
            return outcome;
        }
        program_arguments.prepend(helper);
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    // Only FailedToStart ends the wait here: a crash is followed by finished, which quits the loop
    // itself.
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    process.start(program, program_arguments);
    process.write(input);
    process.closeWriteChannel();
    // A start that fails at once can leave the state NotRunning before exec, with nothing left to
    // quit the loop, so the loop is skipped.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    // Still running after the loop means the timer fired: the helper is killed and given a second
    // to be reaped.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(1000);
        outcome.reason = QStringLiteral("操作超时");
        return outcome;
    }
    const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (process.error() == QProcess::FailedToStart) {
        outcome.reason = QStringLiteral("无法运行 ") + program;
        return outcome;
    }
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code == 0) {
        outcome.done = true;
        return outcome;
    }
    // 126 and 127 are read as pkexec's only when pkexec ran; from the helper run directly they
    // fall through as plain failures.
    if (through_pkexec && (code == pkexec_dismissed || code == pkexec_not_authorised)) {
        outcome.declined = true;
        outcome.reason = QStringLiteral("未获得管理员授权");
        return outcome;
    }
    outcome.reason = output.isEmpty() ? QStringLiteral("失败（%1）").arg(code) : output;
    return outcome;
}

QString hosts_file_path()
{
    const QString copy = qEnvironmentVariable("VELQUIN_HOSTS_FILE");
    return copy.isEmpty() ? QStringLiteral("/etc/hosts") : copy;
}

admin_outcome edit_hosts_file(bool add, const QStringList& names)
{
    QStringList arguments;
    // --hosts-file goes only with a copy; for /etc/hosts the helper gets just the verb and names,
    // e.g. "add a.test b.test".
    if (hosts_file_path() != QLatin1String("/etc/hosts"))
        arguments << QStringLiteral("--hosts-file") << hosts_file_path();
    arguments << (add ? QStringLiteral("add") : QStringLiteral("remove"));
    return run_admin_helper(arguments + names);
}
