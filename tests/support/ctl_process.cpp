/*
 * Runs the built velquin-ctl at its build-defined path, either to its end with exit code and
 * output captured, or started for the caller to end.
 */
#include "tests/support/ctl_process.h"

namespace test_support {

QString ctl_path()
{
    return QStringLiteral(VELQUIN_CTL);
}

ctl_result run_ctl(const QStringList& arguments)
{
    QProcess process;
    process.start(ctl_path(), arguments);
    ctl_result result;
    // A timeout, a crash or a failed start leaves status at -1, yet whatever output was produced
    // is still returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(5000);
    } else if (process.exitStatus() == QProcess::NormalExit) {
        result.status = process.exitCode();
    }
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

void start_ctl(QProcess& process, const QStringList& arguments)
{
    process.start(ctl_path(), arguments);
    process.waitForStarted(10000);
}

} // namespace test_support
