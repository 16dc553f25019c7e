#pragma once
// Readable GoogleTest failure messages for Qt strings and configuration maps.

#include "app/ini_file.h"

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const config_map& map, std::ostream* out)
{
    *out << '{';
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
        *out << ' ' << entry.key().toStdString() << '=' << entry.value().toStdString() << ';';
    *out << " }";
}
