#include "app/ini_file.h"

#include "tarn/file.h"
#include "tarn/strings.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

config_map ini_load(const QString& path)
{
    config_map map;
    QFile file(path);
    // Binary on purpose: the device's text mode drops every CR byte, which
    // would break UTF-16 text; the stream's readLine takes LF and CR LF alike.
    if (!file.open(QIODevice::ReadOnly))
        return map;
    QTextStream in(&file);
    // Not the locale's codec: the file is UTF-8 whatever the environment.
    in.setCodec("UTF-8");
    QString section;
    while (!in.atEnd()) {
        QString line = in.readLine();
        // The stream picks UTF-16 or UTF-32 by the byte-order mark but leaves
        // the mark in the text, where it would hide a "[section]". Marks open
        // later lines too when files with marks were joined, so every line
        // loses its leading ones (and a saved name can never start with one,
        // which the next read would take for the file's mark).
        int marks = 0;
        while (marks < line.size() && (line[marks] == QChar::ByteOrderMark || line[marks].isSpace()))
            ++marks;
        line = line.mid(marks).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[') && line.endsWith(']')) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const QStringList parts = line.split('=');
        if (parts.size() == 2)
            map.insert(section + "/" + parts[0].trimmed(), parts[1].trimmed());
    }
    return map;
}

bool ini_save(const QString& path, const config_map& map)
{
    QString text;
    QString last_section;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const QStringList pieces = entry.key().split('/');
        if (pieces.size() < 2)
            continue;
        if (pieces[0] != last_section) {
            if (!last_section.isEmpty())
                text += "\n";
            text += "[" + pieces[0] + "]\n";
            last_section = pieces[0];
        }
        text += pieces[1] + "=" + entry.value() + "\n";
    }
    return tarn::write_all_atomic(tarn::utf8_to_local(path.toUtf8().toStdString()), text.toUtf8().toStdString());
}
