// The row action "开发": it runs `code` on the site directory first, with a
// stand-in `code` script on PATH, then writes the editor workspace settings
// (whose merge rules tests/app/editor_workspace_test.cpp covers).

#include "app/data_root.h"
#include "app/editor_workspace.h"
#include "app/website.h"
#include "tarn/file.h"
#include "tarn/json.h"
#include "tests/app/workspace_home.h"
#include "tests/support/gui_test.h"
#include "tests/support/scoped_env.h"
#include "ui/website_develop.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Every message box that comes up while it lives: its content and
// description, answered with its only button.
class box_catcher {
public:
    // Every 10 ms the timer looks for an active modal widget. It records each new one once, then
    // closes it by clicking btn_2.
    box_catcher()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* box = QApplication::activeModalWidget();
            // The same box can still be active on the next tick, before the click has closed it;
            // comparing with answered_ keeps it from being recorded twice.
            if (!box || box == answered_)
                return;
            answered_ = box;
            // The children are used unchecked, so every modal shown during these tests must carry
            // these two labels and the button.
            boxes.emplace_back(box->findChild<QLabel*>("label_content")->text().toStdString(),
                               box->findChild<QLabel*>("label_desc")->text().toStdString());
            QTest::mouseClick(box->findChild<QPushButton*>("btn_2"), Qt::LeftButton);
        });
        // The timer fires from the event loop, so it also runs inside a box's own modal loop.
        timer_.start(10);
    }

    // Pairs of content and description, in the order the boxes appeared.
    std::vector<std::pair<std::string, std::string>> boxes;

private:
    QTimer timer_;
    // Only compared, never dereferenced.
    QWidget* answered_ = nullptr;
};

using workspace = workspace_test::workspace_home<test_support::gui_test>;
using workspace_test::strings;

TEST_F(workspace, develop_runs_code_with_the_site_dir_as_its_one_argument_then_writes_the_settings)
{
    install_fake_code();
    install_modules({"mod"});
    const auto site = site_at(site_dir);
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    // The expected text reads as the argument count followed by each argument on its own line:
    // exactly one argument, the site directory.
    EXPECT_EQ("1\n" + site_dir + "\n", read_file("code_args"));
    tarn::json parsed = settings();
    // The installed module's directory comes first, ahead of the site directory and module_dir.
    EXPECT_EQ((strings{install_dir + "/mod", site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(workspace, develop_without_code_on_path_still_writes_the_settings)
{
    const auto site = site_at(site_dir);
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    tarn::json parsed = settings();
    // No module is installed here, so only the site directory and module_dir are listed, and a
    // missing `code` raises no box.
    EXPECT_EQ((strings{site_dir, module_dir}), library(parsed));
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(workspace, develop_warns_with_the_path_of_a_settings_file_that_is_not_json_and_keeps_it)
{
    install_fake_code();
    // A comment makes the text invalid JSON, so the file must stay exactly as written and the box
    // must give its path.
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
    // An empty site directory: one box with an empty description, and no code_args file, which
    // shows `code` never ran.
    const auto site = site_at("");
    box_catcher boxes;

    open_in_editor(*site, nullptr);

    EXPECT_FALSE(tarn::file_exists(path("code_args")));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("网站目录不存在", boxes.boxes[0].first);
    EXPECT_EQ("", boxes.boxes[0].second);
}

} // namespace
