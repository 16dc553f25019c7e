// Unpacks an archive of about 200 MB in about 5,000 entries with
// tarn::zip_extract and with `unzip -o -q`, each run into a fresh directory,
// alternating which goes first, and prints the median time of each.
//
// usage: bench_zip_extract [runs (default 5)] [work directory (default $TMPDIR or /tmp)]

#include "tarn/zip_extract.h"
#include "bench/timing.h"
#include "tests/support/zip_builder.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

using bench::median;

namespace fs = std::filesystem;

constexpr int entry_count = 5000;
// About 375 MB unpacked, which deflates to about 200 MB.
constexpr std::size_t average_size = 75 * 1000;

// Text made of a skewed choice of words and numbers: deflate gets it to
// a little more than half, as with scripts and documents, without trivial
// runs.
std::vector<test_support::zip_entry> make_entries()
{
    std::mt19937_64 random(20240517);
    std::vector<std::string> words(4000);
    for (std::string& word : words) {
        const auto length = 2 + random() % 9;
        for (std::uint64_t i = 0; i < length; ++i)
            word += static_cast<char>('a' + random() % 26);
    }
    std::vector<test_support::zip_entry> entries(entry_count);
    for (int i = 0; i < entry_count; ++i) {
        auto& entry = entries[static_cast<std::size_t>(i)];
        entry.name =
            "pkg" + std::to_string(i % 50) + "/part" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".lua";
        const std::size_t size = average_size / 10 + random() % (average_size * 18 / 10);
        entry.data.reserve(size + 16);
        while (entry.data.size() < size) {
            const std::uint64_t r = random();
            // Squaring a uniform pick favours the first words, as in prose.
            const std::uint64_t pick = (r & 0xffff) * (r & 0xffff) / 0x10000 * words.size() / 0x10000;
            entry.data += words[pick];
            if ((r >> 20) % 7 == 0)
                entry.data += std::to_string((r >> 24) % 100000);
            entry.data += (r >> 40) % 12 == 0 ? '\n' : ' ';
        }
    }
    return entries;
}

double seconds_of(const std::function<bool()>& task)
{
    bool done = false;
    const double ms = bench::time_ms([&] { done = task(); });
    if (!done) {
        std::fprintf(stderr, "a run failed\n");
        std::exit(1);
    }
    return ms / 1000;
}

bool run_unzip(const std::string& archive, const std::string& destination)
{
    const char* argv[] = {"unzip", "-o", "-q", archive.c_str(), "-d", destination.c_str(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "unzip", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A fresh destination, with the writes of the previous run on disk, so that
// no run pays for another's write-back.
std::string fresh(const std::string& dir)
{
    fs::remove_all(dir);
    sync();
    return dir;
}

std::uintmax_t bytes_below(const std::string& dir, std::size_t& files)
{
    std::uintmax_t total = 0;
    files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.is_regular_file()) {
            total += entry.file_size();
            ++files;
        }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* tmp = std::getenv("TMPDIR");
    std::string work = std::string(argc > 2 ? argv[2] : tmp ? tmp : "/tmp") + "/bench_zip_extract_XXXXXX";
    if (!mkdtemp(work.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string archive = work + "/bench.zip";
    {
        std::printf("building %s ...\n", archive.c_str());
        std::fflush(stdout);
        const auto entries = make_entries();
        if (!test_support::build_zip(archive, entries)) {
            std::fprintf(stderr, "cannot build the archive\n");
            return 1;
        }
    }

    std::vector<double> ours;
    std::vector<double> theirs;
    const std::string ours_dir = work + "/tarn";
    const std::string theirs_dir = work + "/unzip";
    const auto run_ours = [&] {
        const std::string dir = fresh(ours_dir);
        ours.push_back(seconds_of([&] { return tarn::zip_extract(archive, dir) == 0; }));
    };
    const auto run_theirs = [&] {
        const std::string dir = fresh(theirs_dir);
        theirs.push_back(seconds_of([&] { return run_unzip(archive, dir); }));
    };
    for (int run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            run_ours();
            run_theirs();
        } else {
            run_theirs();
            run_ours();
        }
        std::printf("run %d: tarn::zip_extract %.3f s, unzip %.3f s\n", run + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }

    std::size_t ours_files = 0;
    std::size_t theirs_files = 0;
    const auto ours_bytes = bytes_below(ours_dir, ours_files);
    const auto theirs_bytes = bytes_below(theirs_dir, theirs_files);
    std::printf("archive: %d entries, %.1f MB; unpacked: %zu files, %.1f MB (unzip: %zu files, %.1f MB)\n", entry_count,
                fs::file_size(archive) / 1e6, ours_files, ours_bytes / 1e6, theirs_files, theirs_bytes / 1e6);
    std::printf("median of %d runs: tarn::zip_extract %.3f s, unzip -o -q %.3f s, ratio %.3f\n", runs, median(ours),
                median(theirs), median(ours) / median(theirs));
    fs::remove_all(work);
    return ours_files == theirs_files && ours_bytes == theirs_bytes ? 0 : 1;
}
