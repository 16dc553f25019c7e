#pragma once
// Unpacks every entry of a zip archive into a destination directory. Entry
// names are normalised so that no entry can leave the destination.

#include <string>

namespace tarn {

// 0 all entries handled; -1 not a zip; -2 destination too long (260 or more)
// or an empty entry name; -3 an entry record unreadable; -19 an entry cannot
// be written (CRC errors included); -22 archive or destination missing;
// -23 a directory cannot be created; -25 the archive cannot be closed.
int zip_extract(const std::string& archive, const std::string& destination);

// The entry-name normalisation, exposed for tests: leading separators and
// "", "." and ".." segments are dropped.
std::string normalise_entry_name(const std::string& name);

} // namespace tarn
