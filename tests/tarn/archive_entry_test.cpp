// Which entry names and link targets stay inside the destination: the rule
// the site archives refuse by and the module archives normalise by.

#include "tarn/archive_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(archive_entry, a_name_is_confined_unless_it_is_absolute_or_climbs)
{
    const std::vector<std::pair<std::string, bool>> cases{
        {"config.ini", true},   {"root/a/b.html", true},  {"./root/x", true},
        {"root//x", true},      {"dir/", true},           {"", false},
        {"/etc/passwd", false}, {"\\\\server\\x", false}, {"../x", false},
        {"root/../x", false},   {"root/..", false},       {"root\\..\\..\\x", false},
        {"..", false},          {"a/..b/c", true},        {"a/b../c", true},
    };
    for (const auto& [name, confined] : cases) {
        EXPECT_EQ(confined, tarn::entry_name_is_confined(name)) << name;
        // What the module archives keep of a name is always confined.
        const std::string kept = tarn::normalise_entry_name(name);
        if (!kept.empty()) {
            EXPECT_TRUE(tarn::entry_name_is_confined(kept)) << name;
        }
        // A confined name loses only empty and "." segments to normalising.
        if (confined) {
            EXPECT_EQ(kept, tarn::normalise_entry_name(kept)) << name;
        }
    }
}

TEST(archive_entry, a_link_is_confined_when_its_target_resolves_below_the_destination)
{
    struct link_case {
        std::string name;
        std::string target;
        bool confined;
    };
    const std::vector<link_case> cases{
        {"root/current", "v2", true},
        {"root/a/b/up", "../../index.html", true},
        {"root/a/up", "../../config.ini", true},
        {"root/a/out", "../../../x", false},
        {"top", "..", false},
        {"top", ".", true},
        {"root/abs", "/etc/passwd", false},
        {"root/dots", "x/../../..", false},
        {"root/./a/./deep", "./../.././x", true},
        {"root/empty", "", false},
        {"../outside", "x", false},
    };
    for (const link_case& each : cases)
        EXPECT_EQ(each.confined, tarn::link_is_confined(each.name, each.target)) << each.name << " -> " << each.target;
}

} // namespace
