// A module of the download server's catalogue as its row gets it.

#include "app/module_entry.h"

#include "tarn/json.h"

#include <gtest/gtest.h>

namespace {

// An id given as the string "7" or the number 7.0 both read as "7"; a missing id reads as "0", and
// a missing download reads as "".
TEST(module_entry, reads_every_member_and_the_id_as_a_decimal_integer)
{
    struct entry_case {
        const char* json;
        const char* id;
        const char* download;
    };
    const entry_case cases[] = {
        {R"({"id": "7", "download": {"win64": "http://127.0.0.1:1/a.zip"}})", "7", "http://127.0.0.1:1/a.zip"},
        {R"({"id": 7.0, "download": {"win64": "http://127.0.0.1:1/a.zip"}})", "7", "http://127.0.0.1:1/a.zip"},
        {R"({"name": "no id, no download"})", "0", ""},
    };
    for (const entry_case& c : cases) {
        tarn::json item(c.json);
        // The group comes from the first argument and not from the JSON.
        const module_entry entry = read_module_entry("lua", item);
        EXPECT_EQ(entry.group, "lua") << c.json;
        EXPECT_EQ(entry.id, c.id) << c.json;
        EXPECT_EQ(entry.download, c.download) << c.json;
    }

    // Non-ASCII text in name and desc must come back unchanged, and the download is taken from the
    // win64 member.
    tarn::json full(R"({"id": 12, "name": "问候", "desc": "向访客问好", "extra": "x", "doc": "https://d/12",
                        "icon": "https://i/12.png", "download": {"win64": "https://z/12.zip"}})");
    const module_entry entry = read_module_entry("velquin", full);
    EXPECT_EQ(entry.name, QStringLiteral("问候"));
    EXPECT_EQ(entry.desc, QStringLiteral("向访客问好"));
    EXPECT_EQ(entry.extra, QStringLiteral("x"));
    EXPECT_EQ(entry.doc, "https://d/12");
    EXPECT_EQ(entry.icon, "https://i/12.png");
    EXPECT_EQ(entry.download, "https://z/12.zip");
}

} // namespace
