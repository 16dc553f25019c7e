// The editor workspace settings of a site: the "Lua.workspace.library" merge
// into .vscode/settings.json, and the row action that runs `code` on the site
// directory first, with a stand-in `code` script on PATH.

#include "app/data_root.h"
#include "app/website.h"
#include "tarn/file.h"
#include "tarn/json.h"
#include "tests/support/gui_test.h"
#include "tests/support/scoped_env.h"
#include "app/editor_workspace.h"
#include "tests/support/scoped_permission_checks.h"
#include "ui/website_develop.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// Every message box that comes up while it lives: its content and
// description, answered with its only button.
class box_catcher {
public:
    box_catcher()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || box == answered_)
                return;
            answered_ = box;
            boxes.emplace_back(box->findChild<QLabel*>("label_content")->text().toStdString(),
                               box->findChild<QLabel*>("label_desc")->text().toStdString());
            QTest::mouseClick(box->findChild<QPushButton*>("btn_2"), Qt::LeftButton);
        });
        timer_.start(10);
    }

    std::vector<std::pair<std::string, std::string>> boxes;

private:
    QTimer timer_;
    QWidget* answered_ = nullptr;
};

class workspace : public test_support::gui_test {
protected:
    void SetUp() override
    {
        gui_test::SetUp();
        // Only the test's own programs: no `code` of the machine's.
        tarn::create_dirs(path("bin"));
        search_path_.emplace("PATH", path("bin"));
        site_dir = path("web/my site");
        tarn::create_dirs(site_dir);
        install_dir = data_root() + "/core/module/.install";
        module_dir = data_root() + "/core/module";
    }

    void TearDown() override
    {
        search_path_.reset();
        gui_test::TearDown();
    }

    void install_modules(const strings& names)
    {
        for (const std::string& name : names)
            tarn::create_dirs(install_dir + "/" + name);
    }

    // A `code` on PATH that writes its argument count and arguments, one a
    // line, to HOME/code_args.
    void install_fake_code()
    {
        write_file("bin/code", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + path("code_args") + "'\n");
        QFile::setPermissions(QString::fromStdString(path("bin/code")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::string settings_file() const { return site_dir + "/.vscode/settings.json"; }
    std::string settings_text() const
    {
        const tarn::buffer bytes = tarn::read_all(settings_file());
        return std::string(bytes.data(), bytes.length());
    }
    void write_settings(const std::string& text) const { write_file("web/my site/.vscode/settings.json", text); }

    tarn::json settings() const { return tarn::json(settings_text()); }
    static strings library(tarn::json& parsed)
    {
        strings entries;
        for (const auto& element : parsed["Lua.workspace.library"].elements())
            entries.push_back(element->as_string());
        return entries;
    }

    // A site record whose "website/dir" is `dir`.
    static std::shared_ptr<entity::website> site_at(const std::string& dir)
    {
        auto site = std::make_shared<entity::website>(1, QStringLiteral("demo"));
        site->save_config({{"website/dir", QString::fromStdString(dir)}, {"log/enable", "0"}});
        return site;
    }

    std::string site_dir;
    std::string install_dir;
    std::string module_dir;

private:
    std::optional<test_support::scoped_env> search_path_;
};

TEST_F(workspace, a_new_settings_file_lists_installed_module_dirs_then_the_site_then_the_modules)
{
    install_modules({"zeta", "alpha", "Beta"});
    write_file(".velquin/core/module/.install/notes.txt", "a file, not a module");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));

    tarn::json parsed = settings();
    ASSERT_TRUE(parsed.is_object()) << settings_text();
    EXPECT_EQ(1u, parsed.members().size());
    EXPECT_EQ((strings{install_dir + "/Beta", install_dir + "/alpha", install_dir + "/zeta", site_dir, module_dir}),
              library(parsed));
}

TEST_F(workspace, other_members_stay_in_key_order_and_user_entries_stay_in_front)
{
    install_modules({"mod"});
    write_settings("{\"z.last\": true, \"editor.tabSize\": 4, \"a.nested\": {\"x\": [1, \"y\"]},\n"
                   " \"Lua.workspace.library\": [\"/user/first\", \"" + site_dir + "\", \"" + module_dir +
                   "\", \"/user/second\"]}");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    const std::string text = settings_text();
    tarn::json parsed(text);
    EXPECT_EQ((strings{"/user/first", "/user/second", install_dir + "/mod", site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(parsed["z.last"].as_bool());
    EXPECT_EQ(4, parsed["editor.tabSize"].as_int());
    EXPECT_EQ("y", parsed["a.nested"]["x"][1].as_string());
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    EXPECT_LT(at("Lua.workspace.library"), at("a.nested"));
    EXPECT_LT(at("a.nested"), at("editor.tabSize"));
    EXPECT_LT(at("editor.tabSize"), at("z.last"));

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    EXPECT_EQ(text, settings_text()) << "a second run changes nothing";
}

TEST_F(workspace, entries_beginning_with_the_install_dir_are_dropped_and_only_installed_modules_return)
{
    install_modules({"kept"});
    write_settings("{\"Lua.workspace.library\": [\"" + install_dir + "\", \"" + install_dir + "x\", \"" + install_dir +
                   "/removed\", \"" + install_dir + "/kept\", \"/elsewhere\"]}");

    ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
    tarn::json parsed = settings();
    EXPECT_EQ((strings{"/elsewhere", install_dir + "/kept", site_dir, module_dir}), library(parsed));
}

TEST_F(workspace, a_library_member_of_another_type_becomes_an_array)
{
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
    for (const char* text : {"", " \n\t"}) {
        write_settings(text);
        ASSERT_EQ(workspace_update::written, update_workspace_library(site_dir, data_root()));
        tarn::json parsed = settings();
        EXPECT_EQ((strings{site_dir, module_dir}), library(parsed));
    }
}

TEST_F(workspace, a_file_that_is_not_a_json_object_stays_byte_for_byte)
{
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
    ASSERT_EQ(0, chmod(path.c_str(), 0));
    {
        // Root would read the file all the same.
        test_support::scoped_permission_checks as_its_owner;
        ASSERT_TRUE(as_its_owner.in_force());
        EXPECT_EQ(workspace_update::not_written, update_workspace_library(site_dir, data_root()));
    }
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    EXPECT_EQ(text, settings_text());
}

TEST_F(workspace, develop_runs_code_with_the_site_dir_as_its_one_argument_then_writes_the_settings)
{
    install_fake_code();
    install_modules({"mod"});
    const auto site = site_at(site_dir);
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    EXPECT_EQ("1\n" + site_dir + "\n", read_file("code_args"));
    tarn::json parsed = settings();
    EXPECT_EQ((strings{install_dir + "/mod", site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(workspace, develop_without_code_on_path_still_writes_the_settings)
{
    const auto site = site_at(site_dir);
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    tarn::json parsed = settings();
    EXPECT_EQ((strings{site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(workspace, develop_warns_with_the_path_of_a_settings_file_that_is_not_json_and_keeps_it)
{
    install_fake_code();
    const std::string text = "{ // comment\n \"editor.tabSize\": 2 }";
    write_settings(text);
    const auto site = site_at(site_dir);
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    EXPECT_EQ("1\n" + site_dir + "\n", read_file("code_args")) << "the editor still opens";
    EXPECT_EQ(text, settings_text());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("编辑器配置文件格式错误", boxes.boxes[0].first);
    EXPECT_EQ(settings_file(), boxes.boxes[0].second);
}

TEST_F(workspace, develop_without_a_site_dir_warns_and_neither_launches_nor_writes)
{
    install_fake_code();
    const auto site = site_at("");
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    EXPECT_FALSE(tarn::file_exists(path("code_args")));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("网站目录不存在", boxes.boxes[0].first);
    EXPECT_EQ("", boxes.boxes[0].second);
}

} // namespace
