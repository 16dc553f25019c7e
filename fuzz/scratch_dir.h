#pragma once
// A private directory for fuzz targets that need real files, made once per
// process under $TMPDIR and removed at exit. Aborts when it cannot be made:
// a target without its directory would test nothing.

#include <cstddef>
#include <string>

namespace fuzz {

const std::string& scratch_dir();

// Replaces the file with the bytes; aborts on failure.
void write_bytes(const std::string& path, const unsigned char* data, std::size_t size);

} // namespace fuzz
