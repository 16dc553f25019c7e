#pragma once
// A site's config.ini as a configuration map: key = section + "/" + name.
// The engine reads the same file through the same reader (tarn/ini_text.h,
// which gives the syntax): "[section]" headers, "name=value" lines, ";" and
// "#" comment lines, everything trimmed.

#include <QByteArray>
#include <QMap>
#include <QString>

using config_map = QMap<QString, QString>;

// The file's entries (tarn::ini_parse); a file that cannot be opened gives an
// empty map.
config_map ini_load(const QString& path);

// Replaces the whole file with the map's entries in key order, each section
// once, an empty line between sections, UTF-8 without byte-order mark. Keys
// without "/" are skipped; of a key with several "/" the first two pieces
// count. The file is replaced atomically, so the engine never reads half of
// it. False when it could not be written (it is then left as it was).
bool ini_save(const QString& path, const config_map& map);
// The text ini_save writes, and the map of such a text.
QByteArray ini_text(const config_map& map);
config_map ini_parse_text(const QByteArray& text);
