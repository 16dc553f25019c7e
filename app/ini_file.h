#pragma once
// A site's config.ini as a configuration map: key = section + "/" + name.
// The engine reads the same file, so the syntax is fixed: one entry per
// "name=value" line, "[section]" headers, ";" and "#" comment lines; names,
// values and lines are trimmed (byte-order marks at a line's start go with
// the white space); a line with no or several "=" is skipped.

#include <QMap>
#include <QString>

using config_map = QMap<QString, QString>;

// The file's entries; a file that cannot be opened gives an empty map. UTF-8
// unless a byte-order mark selects UTF-16 or UTF-32.
config_map ini_load(const QString& path);

// Replaces the whole file with the map's entries in key order, each section
// once, an empty line between sections, UTF-8 without byte-order mark. Keys
// without "/" are skipped; of a key with several "/" the first two pieces
// count. The file is replaced atomically, so the engine never reads half of
// it. False when it could not be written (it is then left as it was).
bool ini_save(const QString& path, const config_map& map);
