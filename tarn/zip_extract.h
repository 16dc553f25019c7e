#pragma once
// Unpacks every entry of a zip archive into a destination directory. Entry
// names are normalised so that no entry can leave the destination
// (tarn/archive_entry.h); links are not unpacked. The
// unpacked size is bounded (a zip bomb is refused), entry modes obey the
// process umask and never carry setuid, setgid or sticky bits, and a failed
// extraction deletes every file and directory it created (files it
// replaced keep their new content). Not safe against another thread
// changing the umask meanwhile; otherwise reentrant.

#include "tarn/archive_entry.h"

#include <cstdint>
#include <string>

namespace tarn {

// Default bound on the bytes an archive may unpack to.
constexpr std::uint64_t default_unpacked_limit = std::uint64_t(4) << 30;

// 0 all entries handled; -1 not a zip; -2 destination too long (260 or more)
// or an empty entry name; -3 an entry record unreadable; -19 an entry cannot
// be written (CRC errors included); -22 archive or destination missing;
// -23 a directory cannot be created; -25 the archive cannot be closed;
// -27 the entries' declared sizes, or the bytes written, pass
// `unpacked_limit`; -28 the destination's file system has too little free
// space for the declared sizes, or filled up while writing; -30 the transfer
// module, which does the unpacking, cannot be loaded (nothing is written).
// -27 and -28 for declared sizes come before anything is written.
int zip_extract(const std::string& archive, const std::string& destination,
                std::uint64_t unpacked_limit = default_unpacked_limit);

} // namespace tarn
