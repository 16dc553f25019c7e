#pragma once
// Zip archives made by tests and benchmarks with libzip: deflated or stored
// entries, directory entries, and entries made on DOS or on Unix (with a
// file mode, so that symbolic links and executables can be built).

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace test_support {

struct zip_entry {
    std::string name; // as stored: "dir/", "../x" and "a\\b" are kept
    std::string data;
    bool stored = false; // no compression, so a test can find and alter the bytes
    // st_mode (type and permission bits) of an entry made on Unix; 0 makes a
    // DOS entry without a mode (directory attribute set for names ending in '/').
    std::uint32_t unix_mode = 0;
    std::time_t mtime = 0; // 0: the time of building
};

// Writes the archive at path; false when libzip fails.
bool build_zip(const std::string& path, const std::vector<zip_entry>& entries);

// A zip bomb's outside: one deflated entry `name` of a few bytes whose
// records (zip64) declare `declared_size` unpacked bytes. Written by hand,
// since libzip only writes the sizes it really compressed.
bool build_declaring_zip(const std::string& path, const std::string& name, std::uint64_t declared_size);

} // namespace test_support
