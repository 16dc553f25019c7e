// A site row's switch and its action menu: start and stop, a failed start,
// the menu's entries and repainting, and each action.

#include "app/hosts_block.h"
#include "tarn/file.h"
#include "tests/support/stand_in_engine.h"
#include "tests/ui/site_list_home.h"
#include "ui/website_dialog_log.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

using website_test::box_recorder;
using website_test::shown_box;
using website_test::url_catcher;
using website_test::wait_until;

// Column 2 of the list table holds each row's cell widget, which carries the row's switch, its
// menu and its failure label.
class site_row : public website_test::site_list_home {
protected:
    QWidget* cell(int row) { return table()->cellWidget(row, 2); }
    // The switch's own "started" property, separate from the site's is_running and keep_running,
    // which the tests check alongside it.
    bool started(int row) { return status_switch(row)->property("started").toBool(); }
    QAction* action(int row, const QString& text)
    {
        // Matches the exact menu text. An absent entry records a failure and returns nullptr.
        for (QAction* candidate : cell(row)->findChild<QMenu*>()->actions()) {
            if (candidate->text() == text)
                return candidate;
        }
        ADD_FAILURE() << "no action " << text.toStdString();
        return nullptr;
    }
    // Rebuilds the list with these sites.
    void show_sites() { list->reload_list(); }
};

TEST_F(site_row, the_switch_starts_a_stopped_site_and_stops_a_running_one)
{
    // A start only succeeds with the engine in place; the failed-start test leaves it out.
    install_engine();
    const auto site = make_plain_site("alpha");
    show_sites();
    ASSERT_FALSE(started(0));
    EXPECT_TRUE(status_switch(0)->styleSheet().contains(":/switch_close.png"));

    // The start runs on a worker; the switch says so and ignores a second
    // click meanwhile.
    QTest::mouseClick(status_switch(0), Qt::LeftButton);
    // The busy text shows at once, before the worker finishes.
    EXPECT_EQ(status_switch(0)->text(), QStringLiteral("启动中…"));
    QTest::mouseClick(status_switch(0), Qt::LeftButton);
    // An empty text marks the worker's end, for stops too.
    ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
    EXPECT_TRUE(started(0));
    EXPECT_TRUE(site->is_running());
    // keep_running is set by the start and cleared by the stop below.
    EXPECT_TRUE(site->keep_running);
    EXPECT_TRUE(status_switch(0)->styleSheet().contains(":/switch_open.png"));
    // The engine records its start once it runs, after the launch returned.
    EXPECT_TRUE(wait_until([&] { return test_support::stand_in_launches(site->config_dir()).size() == 1u; }));

    QTest::mouseClick(status_switch(0), Qt::LeftButton);
    EXPECT_EQ(status_switch(0)->text(), QStringLiteral("停止中…"));
    ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
    EXPECT_FALSE(started(0));
    EXPECT_FALSE(site->is_running());
    EXPECT_FALSE(site->keep_running);
}

// Also when the list is rebuilt (a site made elsewhere) while the start
// runs: the row that asked is gone, the box still comes.
TEST_F(site_row, a_failed_start_shows_the_records_error_and_leaves_the_switch_off)
{
    // No engine is installed, so each start fails.
    make_plain_site("alpha");
    for (const bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "list rebuilt meanwhile" : "same list");
        show_sites();
        // A fresh recorder each pass keeps the expected list to this pass's boxes.
        box_recorder recorder;
        QTest::mouseClick(status_switch(0), Qt::LeftButton);
        // The rebuild destroys the row whose switch was clicked while its start is still running.
        if (rebuilt)
            show_sites();
        ASSERT_TRUE(wait_until([&] { return !recorder.boxes.empty(); }));
        EXPECT_EQ(recorder.boxes,
                  (std::vector<shown_box>{{"启动网站失败", QStringLiteral("请点击 `设置中心` 安装Velquin")}}));
        EXPECT_FALSE(started(0));
        // After a rebuild, status_switch(0) is the new row's switch, which must also end its busy
        // state.
        EXPECT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
    }
}

// A guarded site whose engine exits at once: after the guard gave up, the row
// says "启动失败" with the engine's last line; the switch starts it afresh.
TEST_F(site_row, a_site_the_guard_gave_up_shows_the_failure_and_its_reason_and_the_switch_starts_it_again)
{
    install_engine();
    // The watch dog is on so the guard relaunches the site. The exit message is the line later
    // expected in the failure tooltip.
    config_map config{{"website/dir", web_root("alpha")},
                      {"website/domain", "demo.localhost"},
                      {"demo.localhost/port", plain_port()},
                      {"log/enable", "0"},
                      {"mgr/watch_dog", "1"},
                      {"stand_in/exit_message", "lua: init.lua:3: syntax error"}};
    const auto site = make_site("alpha", config);
    // The site's runtime record reads as started before the list is built.
    ASSERT_TRUE(tarn::write_all_atomic(site->runtime_path(), "{\"started\": true}"));
    show_sites();
    auto* failure = cell(0)->findChild<QLabel*>("label_failure");
    ASSERT_TRUE(failure);
    // No failure has happened yet, so the label is hidden.
    EXPECT_FALSE(failure->isVisibleTo(cell(0)));

    QTest::mouseClick(status_switch(0), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
    // The guard's passes are driven by hand inside the wait. Each pass may relaunch the engine,
    // hence the long 30 s bound.
    ASSERT_TRUE(wait_until(
        [&] {
            registry().monitor_pass();
            return !site->keep_running;
        },
        std::chrono::milliseconds(30000)));
    const auto given_up = test_support::stand_in_launches(site->config_dir()).size();
    // given_up keeps the count at which the guard stopped, so the restart below can be checked as
    // exactly one more launch.
    EXPECT_EQ(given_up, 6u);

    // The status refresh shows it within its second.
    ASSERT_TRUE(wait_until([&] { return failure->isVisibleTo(cell(0)); }, std::chrono::milliseconds(2000)));
    EXPECT_EQ(failure->text(), QStringLiteral("启动失败"));
    // The tooltip is the label text followed by the engine's last line; the switch carries the
    // same tooltip.
    EXPECT_EQ(failure->toolTip(), QStringLiteral("启动失败：lua: init.lua:3: syntax error"));
    EXPECT_EQ(status_switch(0)->toolTip(), failure->toolTip());
    EXPECT_FALSE(started(0));

    QTest::mouseClick(status_switch(0), Qt::LeftButton);
    // The stand-in records its start itself, a moment after the launch.
    EXPECT_TRUE(wait_until([&] { return test_support::stand_in_launches(site->config_dir()).size() == given_up + 1; },
                           std::chrono::milliseconds(5000)));
    ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
    EXPECT_FALSE(failure->isVisibleTo(cell(0)));
    // A successful start clears the stored failure.
    EXPECT_EQ(site->failure(), "");
    EXPECT_TRUE(site->keep_running);
}

// A started site whose name does not reach this machine is offered a hosts
// line once; a later start of it does not ask again.
TEST_F(site_row, a_start_offers_a_hosts_line_for_a_name_that_does_not_reach_this_machine_once)
{
    install_engine();
    // Two names: velquin-nowhere.test does not reach this machine, and only it appears in the
    // question.
    const auto site = make_site("alpha",
                                {{"website/dir", web_root("alpha")},
                                 {"website/domain", "velquin-nowhere.test,alpha.localhost"},
                                 {"velquin-nowhere.test/port", plain_port()},
                                 {"alpha.localhost/port", plain_port()},
                                 {"log/enable", "0"}});
    show_sites();
    const shown_box question{QStringLiteral("域名 velquin-nowhere.test 尚未指向本机，是否写入 hosts 文件？"), ""};
    // The first pass expects the hosts question, the second none.
    for (const auto& expected : {std::vector<shown_box>{question}, std::vector<shown_box>{}}) {
        // Answer 2 declines the hosts write. A fresh recorder each pass keeps the boxes apart.
        box_recorder recorder({2});
        QTest::mouseClick(status_switch(0), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty(); }));
        ASSERT_TRUE(site->is_running());
        // The question follows the start's result through the event loop.
        QTest::qWait(300);
        EXPECT_EQ(recorder.boxes, expected);

        // Stops the site so the next pass starts it afresh.
        QTest::mouseClick(status_switch(0), Qt::LeftButton);
        ASSERT_TRUE(wait_until([&] { return status_switch(0)->text().isEmpty() && !started(0); }));
    }
}

TEST_F(site_row, the_menu_holds_its_five_actions_and_the_separator_in_order)
{
    make_plain_site("alpha");
    show_sites();
    QStringList entries;
    for (const QAction* entry : cell(0)->findChild<QMenu*>()->actions())
        entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
    EXPECT_EQ(entries, (QStringList{"访问", "日志", "开发", "-", "编辑", "删除"}));
}

TEST_F(site_row, the_open_menu_is_repainted_every_100_ms_and_not_after_it_closed)
{
    make_plain_site("alpha");
    show_sites();

    // Counts the update requests and paints the menu receives. Returning false lets each event
    // through.
    struct update_counter : QObject {
        int updates = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::UpdateRequest || event->type() == QEvent::Paint)
                ++updates;
            return false;
        }
    } counter;
    auto* menu = cell(0)->findChild<QMenu*>();
    menu->installEventFilter(&counter);

    bool repainted = false;
    // The popup callback runs inside the menu's own loop, opened by the click below.
    test_support::on_next_widget([] { return QApplication::activePopupWidget(); },
                                 [&](QWidget* popup) {
                                     const int shown = counter.updates;
                                     // At one repaint per 100 ms, three more arrive in about 300
                                     // ms, well inside 2 s.
                                     repainted = wait_until([&] { return counter.updates >= shown + 3; },
                                                            std::chrono::milliseconds(2000));
                                     // Closing ends the menu's loop, so the click below returns.
                                     popup->close();
                                 });
    QTest::mouseClick(cell(0)->findChild<QPushButton*>("btn_other"), Qt::LeftButton);
    EXPECT_TRUE(repainted);

    // Requests posted before the menu closed are delivered first.
    QCoreApplication::sendPostedEvents();
    const int after_close = counter.updates;
    // 300 ms spans three 100 ms periods; a repaint timer still running would raise the count.
    QTest::qWait(300);
    EXPECT_EQ(counter.updates, after_close);
}

TEST_F(site_row, access_opens_the_scheme_the_first_domain_serves_and_its_address)
{
    make_plain_site("alpha");
    make_site("beta", {{"log/enable", "0"}});
    // https on the first domain only: the second's plain port is not the one
    // opened.
    make_site("gamma",
              {{"website/domain", "gamma.localhost,gamma.test"},
               {"gamma.localhost/port", "8443"},
               {"gamma.localhost/https", "1"},
               {"gamma.test/port", "8080"},
               {"gamma.test/https", "0"}});
    make_site("delta",
              {{"website/domain", "delta.test,delta.localhost"},
               {"delta.test/port", "8081"},
               {"delta.test/https", "0"},
               {"delta.localhost/port", "8444"},
               {"delta.localhost/https", "1"}});
    show_sites();
    url_catcher http("http");
    url_catcher https("https");
    // Rows follow creation order: alpha, beta, gamma and delta.
    for (int row = 0; row < 4; ++row)
        action(row, "访问")->trigger();
    // alpha, beta and delta go to http and gamma to https. delta's first domain is plain, so its
    // https second domain is not used.
    ASSERT_EQ(http.urls.size(), 3u);
    EXPECT_EQ(http.urls[0].toString(), "http://demo.localhost:" + plain_port());
    EXPECT_EQ(http.urls[1].toString(), QStringLiteral("http://"));
    EXPECT_EQ(http.urls[2].toString(), QStringLiteral("http://delta.test:8081"));
    ASSERT_EQ(https.urls.size(), 1u);
    EXPECT_EQ(https.urls[0].toString(), QStringLiteral("https://gamma.localhost:8443"));
}

TEST_F(site_row, log_without_sqlite_asks_and_opens_the_text_log_or_warns_when_there_is_none)
{
    const QString log_dir = home_path("logs/alpha");
    make_plain_site("alpha");
    // Logging is on but without sqlite, so the text log is what gets opened.
    const auto logged = make_site("logged",
                                  {{"website/dir", web_root("logged")},
                                   {"website/domain", "demo.test"},
                                   {"log/enable", "1"},
                                   {"log/dir", log_dir},
                                   {"log/name", "%Y%m%d.log"},
                                   {"log/sqlite", "0"}});
    show_sites();
    const shown_box question{"网站未开启SQLITE日志，是否继续打开日志文件？", "开启SQLITE日志可用于统计分析"};
    url_catcher catcher("file");

    // Both declining (2) and the title-bar close (-1) show only the question and open nothing.
    for (int answer : {2, -1}) {
        box_recorder recorder({answer});
        action(0, "日志")->trigger();
        EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{question})) << "answer " << answer;
    }
    {
        // alpha has logging off, so confirming leads to a second notice instead of a URL.
        box_recorder recorder({1});
        action(0, "日志")->trigger();
        EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{question, {"未开启或网站无日志", ""}}));
    }
    EXPECT_TRUE(catcher.urls.empty());

    // Confirming for logged opens its text log as a file URL.
    box_recorder recorder({1});
    action(1, "日志")->trigger();
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{question}));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(logged->text_log_path()));
    // Only the directory is checked, because the name comes from the %Y%m%d pattern.
    EXPECT_TRUE(catcher.urls[0].toLocalFile().startsWith(log_dir + "/"));
}

TEST_F(site_row, log_with_sqlite_opens_the_log_viewer_on_the_site)
{
    make_plain_site("alpha");
    const auto logged = make_site("logged",
                                  {{"website/dir", web_root("logged")},
                                   {"website/domain", "demo.test"},
                                   {"log/enable", "1"},
                                   {"log/dir", home_path("logs/logged")},
                                   {"log/sqlite", "1"}});
    show_sites();
    std::int32_t shown_site = 0;
    // shown_site stays 0 if the modal is not a log viewer, and becomes -1 for a viewer with no
    // site.
    test_support::on_next_modal([&](QWidget* modal) {
        if (auto* viewer = qobject_cast<website_dialog_log*>(modal))
            shown_site = viewer->site ? viewer->site->id : -1;
        // Closing ends the viewer's modal loop so trigger returns.
        modal->close();
    });
    action(1, "日志")->trigger();
    EXPECT_EQ(shown_site, logged->id);
}

TEST_F(site_row, develop_opens_the_web_root_with_its_workspace_settings)
{
    make_plain_site("alpha");
    show_sites();
    action(0, "开发")->trigger();
    // Only the settings file written into the web root is checked.
    EXPECT_TRUE(QFileInfo(home_path("web/alpha/.vscode/settings.json")).isFile());
}

TEST_F(site_row, delete_asks_first_and_removes_the_site_only_on_confirm)
{
    make_plain_site("alpha");
    const auto beta = make_plain_site("beta");
    show_sites();
    const shown_box question{"是否确认删除 `beta` 网站", "不会删除网站目录，日志、配置及证书会被清空。"};

    // Declining and the title-bar close both leave beta registered.
    for (int answer : {2, -1}) {
        box_recorder recorder({answer});
        action(1, "删除")->trigger();
        EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{question}));
        EXPECT_TRUE(registry().find(beta->id)) << "answer " << answer;
    }

    // Watches the row's cell widget for its destruction by the rebuild.
    const QPointer<QWidget> row_cell = cell(1);
    box_recorder recorder({1});
    action(1, "删除")->trigger();
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{question}));
    // The removal runs on a worker.
    EXPECT_TRUE(wait_until([&] { return !registry().find(beta->id); }));
    // The site's directory under the data root goes with it.
    EXPECT_FALSE(QFileInfo::exists(root() + "/site/" + QString::number(beta->id)));
    EXPECT_TRUE(QFileInfo(home_path("web/beta")).isDir()) << "the web root stays";
    // The rebuild 100 ms later destroys the row.
    EXPECT_TRUE(wait_until([&] { return row_cell.isNull(); }, std::chrono::milliseconds(3000)));
    // Only alpha's row remains.
    EXPECT_EQ(table()->rowCount(), 1);
}

// A deleted site's names that the hosts file's block lists are offered for
// removal; the helper is not beside the test program, so the user is shown
// the lines to take out by hand.
TEST_F(site_row, delete_offers_to_take_the_sites_names_out_of_the_hosts_file)
{
    const QString hosts = home_path("hosts");
    // The hosts file's block lists beta.test and other.test. Of beta's three names, only beta.test
    // is listed.
    ASSERT_TRUE(tarn::write_all_atomic(hosts.toStdString(),
                                       hosts_block::with_names("127.0.0.1 localhost\n", {"beta.test", "other.test"})));
    // Points the code at this test's hosts file. It is unset before the ASSERT so a failure does
    // not leave it set.
    qputenv("VELQUIN_HOSTS_FILE", hosts.toUtf8());
    const auto beta = make_site("beta",
                                {{"website/dir", web_root("beta")},
                                 {"website/domain", "beta.test,beta.localhost,gone.test"},
                                 {"beta.test/port", plain_port()},
                                 {"beta.localhost/port", plain_port()},
                                 {"gone.test/port", plain_port()}});
    show_sites();

    // Confirms the deletion and then the hosts removal. The third box is a notice, answered with
    // its single button.
    box_recorder recorder({1, 1});
    action(0, "删除")->trigger();
    // Three boxes: the delete question, the hosts question and the notice that the file could not
    // be changed.
    const bool all_shown = wait_until([&] { return recorder.boxes.size() == 3; });
    qunsetenv("VELQUIN_HOSTS_FILE");
    ASSERT_TRUE(all_shown);
    EXPECT_EQ(recorder.boxes[1], (shown_box{"是否从 hosts 文件中删除 beta.test？", ""}));
    EXPECT_TRUE(recorder.boxes[2].content.startsWith(QStringLiteral("未能修改 hosts 文件：")))
        << recorder.boxes[2].content.toStdString();
    // The notice lists the exact line to remove by hand.
    EXPECT_EQ(recorder.boxes[2].description,
              QStringLiteral("请以管理员身份从 /etc/hosts 中删除：\n127.0.0.1 beta.test"));
    // The site is removed even though the hosts file could not be changed.
    EXPECT_FALSE(registry().find(beta->id));
}

TEST_F(site_row, edit_opens_the_editor_for_the_site_and_rebuilds_the_list_when_it_closes)
{
    make_plain_site("alpha");
    show_sites();
    const QPointer<QWidget> row_cell = cell(0);
    QString title, name;
    bool name_enabled = true;
    // Reads the editor's fields, then cancels so the modal loop ends.
    test_support::on_next_modal([&](QWidget* modal) {
        website_test::editor_view editor(modal);
        title = editor.title->text();
        name = editor.name->text();
        name_enabled = editor.name->isEnabled();
        editor.click("btn_cancel");
    });
    action(0, "编辑")->trigger();
    EXPECT_EQ(title, QStringLiteral("编辑网站"));
    EXPECT_EQ(name, QStringLiteral("alpha"));
    // The name cannot be changed when editing.
    EXPECT_FALSE(name_enabled);
    // Closing the editor rebuilds the list, which destroys the old row's cell.
    EXPECT_TRUE(wait_until([&] { return row_cell.isNull(); }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(table()->rowCount(), 1);
}

} // namespace
