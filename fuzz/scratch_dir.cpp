/*
 * Makes one private temporary directory per process on the first call to scratch_dir and removes
 * it with its contents when static objects are destroyed at exit; write_bytes replaces a file's
 * contents, aborting on failure.
 */
#include "fuzz/scratch_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

struct directory {
    std::string path;

    directory()
    {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the X characters in place.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velquin-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }

    ~directory()
    {
        std::error_code ignored;
        // The error_code overload keeps a failed removal during static destruction from throwing.
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& scratch_dir()
{
    static const directory made;
    return made.path;
}

void write_bytes(const std::string& path, const unsigned char* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::perror(path.c_str());
        std::abort();
    }
}

} // namespace fuzz
