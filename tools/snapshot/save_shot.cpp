/*
 * Shared steps of the snapshot tool: it saves a grab as PNG and prints a report line, readies the
 * data root and the registry database, and pumps events until a condition holds.
 */
#include "tools/snapshot/save_shot.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "tarn/file.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTextStream>

bool save_shot(const QPixmap& shot, const QDir& out, const QString& name)
{
    const QString file = out.filePath(name + QStringLiteral(".png"));
    const bool saved = shot.save(file);
    QTextStream(stdout) << (saved ? "wrote " : "FAILED ") << file << '\n';
    return saved;
}

bool prepare_data_root()
{
    tarn::create_dirs(data_root() + "/core");
    tarn::create_dirs(data_root() + "/site");
    return open_registry_database();
}

bool wait_for(const std::function<bool()>& done, int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Tested again after the loop, so a condition met during the last event pass still counts.
    return done();
}
