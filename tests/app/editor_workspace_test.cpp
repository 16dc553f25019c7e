// The editor workspace settings of a site: the "Lua.workspace.library"
// merge into .vscode/settings.json, and the files it leaves alone.

#include "app/editor_workspace.h"

#include "tests/app/workspace_home.h"
#include "tests/support/scoped_permission_checks.h"
#include "tests/support/temp_home.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using workspace = workspace_test::workspace_home<test_support::temp_home>;
using workspace_test::strings;

TEST_F(workspace, a_new_settings_file_lists_installed_module_dirs_then_the_site_then_the_modules)
{
    // The modules are given unsorted so the test can show the library lists them in byte order:
    // Beta, then alpha, then zeta.
    install_modules({"zeta", "alpha", "Beta"});
    // A plain file under .install is not a module directory and must not appear in the library.
    write_file(".velquin/core/module/.install/notes.txt", "a file, not a module");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));

    tarn::json parsed = settings();
    ASSERT_TRUE(parsed.is_object()) << settings_text();
    // A new settings file holds only the library member.
    EXPECT_EQ(1u, parsed.members().size());
    // The installed module directories come first, then the site, then the module dir.
    EXPECT_EQ((strings{install_dir + "/Beta", install_dir + "/alpha", install_dir + "/zeta", site_dir, module_dir}),
              library(parsed));
}

TEST_F(workspace, other_members_stay_in_key_order_and_user_entries_stay_in_front)
{
    install_modules({"mod"});
    // The library member comes last in the input but is written first, and the user's own entries
    // keep their order ahead of the generated ones.
    write_settings("{\"z.last\": true, \"editor.tabSize\": 4, \"a.nested\": {\"x\": [1, \"y\"]},\n"
                   " \"Lua.workspace.library\": [\"/user/first\", \""
                   + site_dir + "\", \"" + module_dir + "\", \"/user/second\"]}");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    const std::string text = settings_text();
    tarn::json parsed(text);
    EXPECT_EQ((strings{"/user/first", "/user/second", install_dir + "/mod", site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(parsed["z.last"].as_bool());
    EXPECT_EQ(4, parsed["editor.tabSize"].as_int());
    EXPECT_EQ("y", parsed["a.nested"]["x"][1].as_string());
    // Finds each quoted key's position in the written text, because parsing alone cannot show the
    // order of members.
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    EXPECT_LT(at("Lua.workspace.library"), at("a.nested"));
    EXPECT_LT(at("a.nested"), at("editor.tabSize"));
    EXPECT_LT(at("editor.tabSize"), at("z.last"));

    // A run over its own output still reports written but leaves the bytes identical.
    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    EXPECT_EQ(text, settings_text()) << "a second run changes nothing";
}

TEST_F(workspace, entries_beginning_with_the_install_dir_are_dropped_and_only_installed_modules_return)
{
    install_modules({"kept"});
    // install_dir itself, install_dir followed by x, and a module that is no longer installed all
    // begin with install_dir and are dropped. Only /elsewhere stays, and the installed module is
    // added back.
    write_settings("{\"Lua.workspace.library\": [\"" + install_dir + "\", \"" + install_dir + "x\", \"" + install_dir
                   + "/removed\", \"" + install_dir + "/kept\", \"/elsewhere\"]}");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    tarn::json parsed = settings();
    EXPECT_EQ((strings{"/elsewhere", install_dir + "/kept", site_dir, module_dir}), library(parsed));
}

TEST_F(workspace, a_library_member_of_another_type_becomes_an_array)
{
    // A string, an object, a number and null are each replaced by a fresh array, while the other
    // member stays as it was.
    for (const char* member : {"\"/single\"", "{\"a\": \"/b\"}", "42", "null"}) {
        write_settings(std::string("{\"Lua.workspace.library\": ") + member + ", \"other\": 1}");
        ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root())) << member;
        tarn::json parsed = settings();
        EXPECT_TRUE(parsed["Lua.workspace.library"].is_array()) << member;
        EXPECT_EQ((strings{site_dir, module_dir}), library(parsed)) << member;
        EXPECT_EQ(1, parsed["other"].as_int()) << member;
    }
}

TEST_F(workspace, an_empty_file_counts_as_an_empty_object)
{
    // Empty and whitespace-only files are both treated as {}.
    for (const char* text : {"", " \n\t"}) {
        write_settings(text);
        ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
        tarn::json parsed = settings();
        EXPECT_EQ((strings{site_dir, module_dir}), library(parsed));
    }
}

TEST_F(workspace, a_file_that_is_not_a_json_object_stays_byte_for_byte)
{
    // A leading comment, truncated JSON, an array and a bare string are none of them an object.
    // Each gives not_json and leaves the file untouched.
    for (const char* text : {"// my settings\n{\"editor.tabSize\": 2}\n", "{\"a\": ", "[1, 2]", "\"text\""}) {
        write_settings(text);
        EXPECT_EQ(workspace_update::not_json, update_workspace_library(site_dir, data_root())) << text;
        EXPECT_EQ(text, settings_text());
    }
}

TEST_F(workspace, a_file_that_cannot_be_read_is_left_alone)
{
    const std::string text = "{\"editor.tabSize\": 2}";
    write_settings(text.c_str());
    const std::string path = workspace_settings_path(site_dir);
    // Mode 0 removes every permission, so reading the file fails.
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    {
        // Root would read the file all the same.
        test_support::scoped_permission_checks as_its_owner;
        // If permission checks cannot be put in force, the test stops here.
        ASSERT_TRUE(as_its_owner.in_force());
        EXPECT_EQ(workspace_update::not_written, update_workspace_library(site_dir, data_root()));
    }
    // Read permission is restored so the content can be compared.
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    EXPECT_EQ(text, settings_text());
}

} // namespace
