// What the engine copies of many sites take on disk: each site runs its own
// copy core/velquin_<id>.exe of core/velquin.exe, made at every start. Made
// here for `sites` sites, once by a full copy and once by a clone (reflink,
// else hard link), in a directory on the file system given; printed is
// `du -sk` of core/ after each way, and the engine's own size.
// usage: bench_engine_copies ENGINE [sites] [directory]

#include "tarn/file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

long du_kib(const fs::path& dir)
{
    const std::string command = "du -sk '" + dir.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    long kib = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%ld", &kib) != 1)
            kib = -1;
        ::pclose(pipe);
    }
    return kib;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ENGINE [sites] [directory]\n", argv[0]);
        return 2;
    }
    const int sites = argc > 2 ? std::atoi(argv[2]) : 100;
    const fs::path base = fs::path(argc > 3 ? argv[3] : fs::temp_directory_path().string()) / "velquin_engine_copies";
    struct way {
        const char* name;
        bool (*make)(const std::string&, const std::string&);
    };
    const way ways[] = {{"copy (before)", tarn::copy_file}, {"clone (after)", tarn::clone_file}};
    for (const auto& w : ways) {
        fs::remove_all(base);
        const fs::path core = base / "core";
        fs::create_directories(core);
        if (!tarn::copy_file(argv[1], (core / "velquin.exe").string()))
            return 1;
        const long alone = du_kib(core);
        for (int id = 1; id <= sites; ++id)
            if (!w.make((core / "velquin.exe").string(), (core / ("velquin_" + std::to_string(id) + ".exe")).string()))
                return 1;
        std::printf("%-14s core/ with %d sites: %ld KiB (the engine alone: %ld KiB; the copies add %ld KiB)\n", w.name,
                    sites, du_kib(core), alone, du_kib(core) - alone);
    }
    fs::remove_all(base);
    return 0;
}
