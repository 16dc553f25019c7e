// Archives from the download server: any bytes as a zip, unpacked into a
// fresh directory. Nothing may appear outside it, and nothing inside it may
// be a link.

#include "tarn/zip_extract.h"
#include "fuzz/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // The archive sits beside the destination, inside a box that holds
    // nothing else: whatever escapes the destination lands in the box.
    const fs::path box = fs::path(fuzz::scratch_dir()) / "box";
    const fs::path destination = box / "site";
    const fs::path archive = box / "input.zip";
    std::error_code ec;
    fs::remove_all(box, ec);
    fs::create_directories(destination);
    fuzz::write_bytes(archive.string(), data, size);

    tarn::zip_extract(archive.string(), destination.string());

    for (const auto& entry : fs::directory_iterator(box)) {
        if (entry.path() != destination && entry.path() != archive)
            fail("written outside the destination: " + entry.path().string());
    }
    for (auto entry = fs::recursive_directory_iterator(destination); entry != fs::recursive_directory_iterator();
         ++entry) {
        if (entry->is_symlink())
            fail("link in the destination: " + entry->path().string());
    }
    // The scratch directory's siblings: an entry such as "../../x" would
    // land there.
    for (const auto& entry : fs::directory_iterator(fs::path(fuzz::scratch_dir()))) {
        if (entry.path() != box)
            fail("written outside the destination: " + entry.path().string());
    }
    return 0;
}
