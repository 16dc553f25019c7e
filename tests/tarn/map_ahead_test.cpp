#include "tarn/map_ahead.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Size and resident part, in kB, of this process's executable mapping of
// the file whose name contains `library` (from /proc/self/smaps).
struct mapping {
    std::size_t size_kb = 0;
    std::size_t rss_kb = 0;
};

mapping code_of(const std::string& library)
{
    std::ifstream smaps("/proc/self/smaps");
    mapping found;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first, perms;
        fields >> first >> perms;
        if (first.find('-') != std::string::npos && perms.size() == 4) {
            inside = perms[2] == 'x' && line.find(library) != std::string::npos;
            continue;
        }
        std::size_t kb = 0;
        if (inside && first == "Size:" && std::istringstream(perms) >> kb)
            found.size_kb += kb;
        else if (inside && first == "Rss:" && std::istringstream(perms) >> kb)
            found.rss_kb += kb;
    }
    return found;
}

TEST(map_ahead, maps_in_the_whole_code_of_the_named_library_and_nothing_for_others)
{
    // The C++ library is loaded, but most of its code never ran.
    const mapping before = code_of("libstdc++.so");
    ASSERT_GT(before.size_kb, 0u);
    ASSERT_LT(before.rss_kb, before.size_kb);

    const std::size_t mapped = tarn::map_ahead({"no-such-library", "libstdc++.so"});

    const mapping after = code_of("libstdc++.so");
    EXPECT_EQ(after.rss_kb, after.size_kb);
    // The segment, from its first page to its end, lies within the mapping.
    EXPECT_LE(mapped, after.size_kb * 1024);
    EXPECT_GT(mapped, after.size_kb * 1024 - 4096);

    for (const auto& names : {std::initializer_list<const char*>{}, {"no-such-library"}})
        EXPECT_EQ(tarn::map_ahead(names), 0u);
}

} // namespace
