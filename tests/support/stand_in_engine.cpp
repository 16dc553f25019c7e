#include "tests/support/stand_in_engine.h"

#include "tarn/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace test_support {

std::string stand_in_engine_path()
{
    // Comes from a preprocessor definition of the build.
    return VELQUIN_STAND_IN_ENGINE;
}

bool install_stand_in_engine(const std::string& target)
{
    const QString path = QString::fromStdString(target);
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy will not overwrite an existing file, so any older copy is removed first; the
    // mode then becomes 0750.
    QFile::remove(path);
    return QFile::copy(QString::fromStdString(stand_in_engine_path()), path)
        && QFile::setPermissions(
               path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

std::vector<stand_in_launch> stand_in_launches(const std::string& config_dir)
{
    std::vector<stand_in_launch> launches;
    QFile file(QString::fromStdString(config_dir + "/stand_in_launches.log"));
    if (!file.open(QIODevice::ReadOnly))
        return launches;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Lines with fewer than the three fixed fields are skipped, including the empty piece
        // after the final newline.
        if (fields.size() < 3)
            continue;
        stand_in_launch launch;
        launch.pid = fields[0].toUInt();
        launch.exe = fields[1].toStdString();
        launch.work_dir = fields[2].toStdString();
        for (int i = 3; i < fields.size(); ++i)
            launch.args.push_back(fields[i].toStdString());
        launches.push_back(launch);
    }
    return launches;
}

void terminate_processes_under(const std::string& dir)
{
    // The trailing slash keeps /a/b from matching processes under /a/bc.
    const std::string prefix = dir + "/";
    for (auto& entry : tarn::list_processes()) {
        if (tarn::path_of(entry).compare(0, prefix.size(), prefix) == 0)
            tarn::terminate(entry.id);
    }
}

} // namespace test_support
