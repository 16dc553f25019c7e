#include "tarn/trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

namespace tarn {

bool remove_dir(const std::string& path)
{
    // Qt makes the Trash directory but not a missing data home above it,
    // which a fresh account may well lack. When the Trash cannot be a
    // directory, Qt 5.15 falls back to "files/" under the working directory
    // and reports success; refuse instead.
    const QString data_home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString trash = data_home + QStringLiteral("/Trash");
    if (!QDir().mkpath(trash + QStringLiteral("/files")) || !QDir().mkpath(trash + QStringLiteral("/info")))
        return false;
    return QFile::moveToTrash(QFile::decodeName(path.c_str()));
}

} // namespace tarn
