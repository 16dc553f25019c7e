// The product as a user meets it on a fresh machine. The manager runs
// in-process as its start-up builds it (offscreen), driven through its
// pages, dialogs and message boxes; the engine it installs is the project's
// engine and the download server is the local one, both run as the real
// programs, serving a download tree published for the test. One flow, stage
// by stage: each stage relies on the ones before it.

#include "app/download_server.h"
#include "app/website_manager.h"
#include "main/startup.h"
#include "tarn/process.h"
#include "tarn/qt/object_registry.h"
#include "tarn/sqlite.h"
#include "tests/support/free_port.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_engine.h"
#include "tests/tools/child_process.h"
#include "tests/tools/loopback.h"
#include "tests/ui/website_test_home.h"
#include "ui/console.h"
#include "ui/menu_button.h"
#include "ui/module.h"
#include "ui/module_line.h"
#include "ui/setting.h"
#include "ui/ui_main.h"
#include "ui/website.h"

#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using website_test::box_recorder;
using website_test::shown_box;
using website_test::wait_until;

// The body served for "/", compared byte for byte by serves_index and fetch_pages.
const char* const index_html = "<h1>Welcome to demo</h1>\n";
// Greets with the module installed from the module page.
const char* const hello_lua = "local greet = require('greet')\n"
                              "print(greet.hello(request.query.name, 'en'))\n";

// The navigation entries, in menu order.
enum page_index { dashboard_page = 0, site_list_page = 1, modules_page = 2, settings_page = 3 };

// Holds the download tree, the download server and the site made by create_site, which the later
// stages share. The stages run in order inside the manager's event loop.
class end_to_end : public test_support::gui_test {
protected:
    void SetUp() override
    {
        // The order matters: the tree is published before the server starts serving it.
        gui_test::SetUp();
        ASSERT_TRUE(tree_dir.isValid());
        publish_download_tree();
        // An ASSERT inside publish_download_tree only leaves that helper, so the fatal failure is
        // checked here before the server starts.
        ASSERT_FALSE(HasFatalFailure());
        start_download_server();
    }

    void TearDown() override
    {
        // Processes under the home, such as engines, are ended first. Then the server and the URL
        // variable are dropped before the base class tears down the home.
        test_support::terminate_processes_under(home());
        server.reset();
        download_url.reset();
        gui_test::TearDown();
    }

    // The publish step of the build, run into a directory of the test's own.
    void publish_download_tree()
    {
        QProcess publish;
        // The build's publish tool gets the engine binary, the test's own tree directory and the
        // published version. It has 60 s to finish and must exit normally with code 0; otherwise
        // its standard error is shown.
        publish.start(QStringLiteral(VELQUIN_MAKE_DOWNLOAD_TREE),
                      {QStringLiteral(VELQUIN_ENGINE), tree_dir.path(), QStringLiteral(VELQUIN_PUBLISHED_VERSION)});
        ASSERT_TRUE(publish.waitForFinished(60000)) << "publishing took too long";
        ASSERT_EQ(publish.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(publish.exitCode(), 0) << publish.readAllStandardError().toStdString();
    }

    // The local download server on a free port; the manager's base URL
    // names it from now on.
    void start_download_server()
    {
        // Port 0 lets the server choose a free port, and it reports the port on its first output
        // line, read here within 10 s.
        server = std::make_unique<tools_test::child_process>(
            VELQUIN_DOWNLOAD_SERVER, std::vector<std::string>{"--root", tree_dir.path().toStdString(), "--port", "0"});
        ASSERT_TRUE(server->started());
        const auto port = server->read_line(10s);
        ASSERT_TRUE(port && !port->empty()) << "the download server did not report its port";

        // The URL variable stays set while download_url holds it, which is until TearDown.
        download_url.emplace(download_server::download_url_variable, "http://127.0.0.1:" + *port);
    }

    // The flow, run from the manager's event loop once its window is up.
    void run_flow()
    {
        // The window is found through the object registry under "ui_main". If it is missing, the
        // event loop is ended so run_manager returns.
        auto* window = qobject_cast<ui_main*>(tarn::qt::find_object("ui_main"));
        if (!window) {
            ADD_FAILURE() << "the main window is not registered under ui_main";
            QCoreApplication::quit();
            return;
        }
        struct stage {
            const char* name;
            // Each stage is a member function run on the same window, and later stages rely on
            // fields the earlier ones set.
            void (end_to_end::*run)(ui_main&);
        };
        const stage stages[] = {
            {"install the engine on the settings page", &end_to_end::install_engine},
            {"install a sample module on the module page", &end_to_end::install_module},
            {"create a site in the editor", &end_to_end::create_site},
            {"start the site with its switch", &end_to_end::start_site},
            {"fetch its page and its Lua page", &end_to_end::fetch_pages},
            {"see the log and a new error on the dashboard", &end_to_end::see_log_and_dashboard},
            {"kill the engine and see the process guard restart it", &end_to_end::kill_and_see_restart},
            {"stop the site with its switch", &end_to_end::stop_site},
            {"delete the site from its menu", &end_to_end::delete_site},
        };
        for (const stage& s : stages) {
            // SCOPED_TRACE labels every failure inside the stage with its name.
            SCOPED_TRACE(s.name);
            (this->*s.run)(*window);
            // After a fatal failure the remaining stages would act on missing state, so the loop
            // stops.
            if (HasFatalFailure())
                break;
        }
        // The manager is always closed, even after a failure, because this is what ends
        // run_manager's event loop.
        close_manager(*window);
    }

    // Leaves the way the user does: the close button, then "确认", which
    // ends the event loop.
    static void close_manager(ui_main& window)
    {
        // If the close button showed no box, quit is called here so run_manager still returns.
        box_recorder recorder({1});
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btn_close")), Qt::LeftButton);
        if (recorder.boxes.size() != 1) {
            ADD_FAILURE() << "the close button asked nothing";
            QCoreApplication::quit();
        }
    }

    static void navigate(ui_main& window, page_index index)
    {
        // The enum values are used as indexes into menu_items, so they must follow the menu's
        // order.
        QTest::mouseClick(window.menu_items.at(index), Qt::LeftButton);
    }

    template <typename T>
    static T* child(QWidget* parent, const char* name)
    {
        T* found = parent->findChild<T*>(QString::fromUtf8(name));
        // The lookup uses EXPECT rather than ASSERT, so a missing child is reported and null is
        // returned for the caller to check.
        EXPECT_NE(found, nullptr) << "no child " << name;
        return found;
    }

    QString root() const { return QString::fromStdString(path(".velquin")); }

    // Makes a new loopback client per call to the created site's port, with a 2 s connect limit
    // and a 5 s read limit. A false Result means nothing answered, which stop_site relies on.
    httplib::Result get(const std::string& target) const
    {
        httplib::Client client("127.0.0.1", site_port);
        client.set_connection_timeout(2s);
        client.set_read_timeout(5s);
        return client.Get(target);
    }

    bool serves_index() const
    {
        const auto answer = get("/");
        return answer && answer->status == 200 && answer->body == index_html;
    }

    // Finds processes by the site's engine path, so it can only be used after create_site has set
    // site.
    std::vector<std::uint32_t> engine_processes() const { return tarn::find_processes(site->exe_path()); }

    QPushButton* row_button(ui_main& window, const char* name)
    {
        // The list must hold exactly one row. Column 2 of that row holds the widget with the row's
        // buttons.
        auto* table = child<QTableWidget>(window.website_page, "tableWidget");
        QWidget* cell = table->rowCount() == 1 ? table->cellWidget(0, 2) : nullptr;
        EXPECT_NE(cell, nullptr) << "the site list has no row of the site";
        return cell ? child<QPushButton>(cell, name) : nullptr;
    }

    void install_engine(ui_main& window)
    {
        navigate(window, settings_page);
        auto* button = child<QPushButton>(window.setting_page, "btn_velquin_install");
        auto* version = child<QLabel>(window.setting_page, "label_velquin_version");
        ASSERT_TRUE(button && version);
        // Before installing, the button reads "安装" and the version reads "未安装".
        EXPECT_EQ(button->text(), QStringLiteral("安装"));
        EXPECT_EQ(version->text(), QStringLiteral("未安装"));

        box_recorder recorder;
        QTest::mouseClick(button, Qt::LeftButton);
        // Installation runs on its own and reports its end with a box, which may take up to 30 s.
        ASSERT_TRUE(wait_until([&] { return !recorder.boxes.empty(); }, std::chrono::milliseconds(30000)))
            << "the installation never ended";
        // Exactly one box, with no description, shows the installation ended without an error.
        ASSERT_EQ(recorder.boxes, (std::vector<shown_box>{{QStringLiteral("安装完成"), QString()}}));
        EXPECT_EQ(button->text(), QStringLiteral("重新安装"));
        EXPECT_EQ(version->text(), QStringLiteral("版本：" VELQUIN_PUBLISHED_VERSION));
        const QFileInfo engine(root() + "/core/velquin.exe");
        EXPECT_TRUE(engine.isFile() && engine.isExecutable());
    }

    void install_module(ui_main& window)
    {
        navigate(window, modules_page);
        auto* table = child<QTableWidget>(window.module_page, "tableWidget");
        ASSERT_TRUE(table);
        // The rows come with the catalogue, which may still be on its way.
        QPointer<module_line> greet;
        // The result of this wait is not checked here; the ASSERT below reports a missing module.
        wait_until(
            [&] {
                for (int row = 0; row < table->rowCount(); ++row) {
                    auto* line = qobject_cast<module_line*>(table->cellWidget(row, 0));
                    if (line && child<QLabel>(line, "label_name")->text() == QStringLiteral("greet"))
                        greet = line;
                }
                return !greet.isNull();
            },
            std::chrono::milliseconds(10000));
        ASSERT_TRUE(greet) << "the catalogue of the local server has no module greet";
        EXPECT_FALSE(greet->is_installed());

        box_recorder recorder;
        QTest::mouseClick(child<QPushButton>(greet, "btn_install"), Qt::LeftButton);
        // The wait ends when the row is gone, the module is installed or a box is shown. The next
        // line then asks for an installed module on a row that still exists.
        ASSERT_TRUE(wait_until([&] { return !greet || greet->is_installed() || !recorder.boxes.empty(); },
                               std::chrono::milliseconds(30000)));
        ASSERT_TRUE(greet && greet->is_installed()) << "boxes shown: " << recorder.boxes.size();
        EXPECT_TRUE(QFileInfo(root() + "/core/module/.install/101/greet.lua").isFile());
    }

    void create_site(ui_main& window)
    {
        web = QString::fromStdString(path("www"));
        write_file("www/index.html", index_html);
        write_file("www/hello.lua", hello_lua);
        write_file("www/broken.lua", "error('boom')\n");
        // A free port for the new site, checked positive before the editor uses it.
        site_port = test_support::free_port("the created site's demo.test");
        ASSERT_GT(site_port, 0);

        navigate(window, site_list_page);
        box_recorder recorder;
        // The editor is modal and its loop runs inside the create click, so the filling-in has to
        // be queued before the click.
        test_support::on_next_modal([&](QWidget* modal) {
            website_test::editor_view editor(modal);
            QTest::keyClicks(editor.name, QStringLiteral("demo"));
            // The directory field starts with a default value, which is cleared so the typed path
            // replaces it.
            editor.dir->clear();
            QTest::keyClicks(editor.dir, web);
            editor.set_first_domain(QStringLiteral("demo.localhost"), QString::number(site_port));
            editor.click("btn_ok");
        });
        QTest::mouseClick(child<QPushButton>(window.website_page, "btn_create"), Qt::LeftButton);
        ASSERT_EQ(recorder.boxes, (std::vector<shown_box>{{QStringLiteral("创建网站成功"), QString()}}));

        // The success box carries no id, so the site is found in the registry by its name.
        for (const auto& [id, record] : website_manager::instance()->sites()) {
            if (record->name == QStringLiteral("demo"))
                site = record;
        }
        ASSERT_TRUE(site) << "the registry has no site demo";
        // The editor's defaults: the process guard and the SQLite log are on.
        EXPECT_EQ(site->config_value(QStringLiteral("mgr/watch_dog")), QStringLiteral("1"));
        EXPECT_EQ(site->config_value(QStringLiteral("log/sqlite")), QStringLiteral("1"));
        auto* table = child<QTableWidget>(window.website_page, "tableWidget");
        // The list follows the registry on its own schedule, so the row is waited for.
        ASSERT_TRUE(wait_until([&] { return table->rowCount() == 1; }, std::chrono::milliseconds(5000)))
            << "the list never showed the site";
        // Column 1 shows the first domain and its port.
        EXPECT_EQ(table->item(0, 1)->text(), "demo.localhost:" + QString::number(site_port));
    }

    void start_site(ui_main& window)
    {
        // QPointer because the list may rebuild its rows while the site starts.
        QPointer<QPushButton> status = row_button(window, "btn_status");
        ASSERT_TRUE(status);
        EXPECT_FALSE(status->property("started").toBool());

        box_recorder recorder;
        QTest::mouseClick(status, Qt::LeftButton);
        // Any box here means the start was refused. Its text is read only when the expectation
        // fails.
        EXPECT_TRUE(recorder.boxes.empty())
            << recorder.boxes.front().content.toStdString() << ": " << recorder.boxes.front().description.toStdString();
        // The site counts as started once it serves the exact index body, which can take up to 10
        // s.
        ASSERT_TRUE(wait_until([&] { return serves_index(); }, std::chrono::milliseconds(10000)))
            << "the site never answered";
        // Looked up afresh: the list may make its rows again meanwhile, as it
        // follows the registry.
        const auto switched_on = [&] {
            auto* table = window.website_page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
            QWidget* cell = table && table->rowCount() == 1 ? table->cellWidget(0, 2) : nullptr;
            auto* now = cell ? cell->findChild<QPushButton*>(QStringLiteral("btn_status")) : nullptr;
            return now && now->property("started").toBool();
        };
        EXPECT_TRUE(wait_until(switched_on, std::chrono::milliseconds(5000))) << "the switch never turned on";
    }

    void fetch_pages(ui_main&)
    {
        const auto index = get("/");
        ASSERT_TRUE(index);
        EXPECT_EQ(index->status, 200);
        EXPECT_EQ(index->body, index_html);

        // The greeting comes from the greet module installed in install_module, with the name
        // taken from the query string.
        const auto hello = get("/hello.lua?name=Ann");
        ASSERT_TRUE(hello);
        EXPECT_EQ(hello->status, 200);
        EXPECT_EQ(hello->body, "Hello, Ann!\n");
    }

    // The engine's log rows, read the way the manager reads them.
    std::vector<tarn::sqlite::row> log_rows() const
    {
        tarn::sqlite log;
        std::vector<tarn::sqlite::row> rows;
        // When the database cannot be opened, for example before the engine has created it, the
        // result is an empty list.
        if (log.open_read_only((site->log_dir() + "/log.db").toStdString(), 2000))
            log.query("SELECT type, content FROM log ORDER BY id", rows);
        return rows;
    }

    bool logged(const std::string& type, const std::string& part) const
    {
        for (const auto& row : log_rows()) {
            if (row.at("type") == type && row.at("content").find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    void see_log_and_dashboard(ui_main& window)
    {
        EXPECT_TRUE(wait_until([&] { return logged("1", ""); }, std::chrono::milliseconds(10000)))
            << "no start entry in log.db";
        EXPECT_TRUE(wait_until([&] { return logged("2", "/hello.lua"); }, std::chrono::milliseconds(10000)))
            << "no request entry in log.db";

        navigate(window, dashboard_page);
        auto* sites = child<QLabel>(window.console_page, "label_website_size");
        auto* errors = child<QLabel>(window.console_page, "label_error_size");
        ASSERT_TRUE(sites && errors);
        EXPECT_EQ(sites->text(), QStringLiteral("1"));
        // The dashboard must first show no errors, so the one counted later is the broken page's.
        ASSERT_TRUE(wait_until([&] { return errors->text() == QStringLiteral("0"); }, std::chrono::milliseconds(10000)))
            << "errors before the request: " << errors->text().toStdString();

        // A missing file is a warning, not a site error; a failing page is one.
        const auto missing = get("/missing.html");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
        EXPECT_TRUE(wait_until([&] { return logged("4", "/missing.html"); }, std::chrono::milliseconds(10000)))
            << "no warning entry in log.db";
        const auto broken = get("/broken.lua");
        ASSERT_TRUE(broken);
        EXPECT_EQ(broken->status, 500);
        EXPECT_TRUE(wait_until([&] { return logged("3", "/broken.lua"); }, std::chrono::milliseconds(10000)))
            << "no error entry in log.db";
        // The dashboard recounts every 3 seconds.
        EXPECT_TRUE(wait_until([&] { return errors->text() == QStringLiteral("1"); }, std::chrono::milliseconds(10000)))
            << "errors shown: " << errors->text().toStdString();
    }

    void kill_and_see_restart(ui_main&)
    {
        const auto killed = engine_processes();
        ASSERT_EQ(killed.size(), 1u);
        // SIGKILL leaves the engine no chance to exit cleanly, as in a crash.
        ASSERT_EQ(kill(static_cast<pid_t>(killed[0]), SIGKILL), 0);

        // The engine counts as restarted when exactly one engine process exists and its pid
        // differs from the killed one, within 2 s.
        const bool restarted = wait_until(
            [&] {
                const auto now = engine_processes();
                return now.size() == 1 && now[0] != killed[0];
            },
            std::chrono::milliseconds(2000));
        EXPECT_TRUE(restarted) << "the process guard did not restart the engine within 2 s";
        ASSERT_TRUE(wait_until([&] { return serves_index(); }, std::chrono::milliseconds(10000)))
            << "the restarted site never answered";
    }

    void stop_site(ui_main& window)
    {
        QPointer<QPushButton> status = row_button(window, "btn_status");
        ASSERT_TRUE(status);
        // The switch is waited for first because the row it belongs to may have been rebuilt since
        // start_site.
        ASSERT_TRUE(wait_until([&] { return status && status->property("started").toBool(); },
                               std::chrono::milliseconds(5000)));

        QTest::mouseClick(status, Qt::LeftButton);
        // The stop runs on a worker; the switch says so meanwhile.
        EXPECT_TRUE(wait_until([&] { return status && !status->property("started").toBool(); },
                               std::chrono::milliseconds(15000)));
        EXPECT_TRUE(engine_processes().empty());
        // A false Result from get means nothing accepts connections on the site's port any more.
        EXPECT_FALSE(get("/")) << "something still answers on the site's port";

        // Whatever the runtime file says, the guard leaves a stopped site
        // alone, pass after pass.
        QTest::qWait(2500);
        EXPECT_TRUE(engine_processes().empty()) << "the stopped site came back";
    }

    void delete_site(ui_main& window)
    {
        // The id and paths are taken before the delete, because site's entry leaves the registry.
        const std::int32_t id = site->id;
        const QString site_dir = root() + "/site/" + QString::number(id);
        const QString engine_copy = QString::fromStdString(site->exe_path());
        ASSERT_TRUE(QFileInfo(site_dir).isDir());
        QPushButton* actions_button = row_button(window, "btn_other");
        ASSERT_TRUE(actions_button);

        box_recorder recorder({1});
        // The menu opens as a popup during the click below, so its handler is queued first. The
        // handler clicks the centre of the "删除" entry.
        test_support::on_next_widget([] { return QApplication::activePopupWidget(); },
                                     [](QWidget* popup) {
                                         auto* menu = qobject_cast<QMenu*>(popup);
                                         ASSERT_TRUE(menu);
                                         for (QAction* action : menu->actions()) {
                                             if (action->text() == QStringLiteral("删除"))
                                                 QTest::mouseClick(menu, Qt::LeftButton, {},
                                                                   menu->actionGeometry(action).center());
                                         }
                                     });
        QTest::mouseClick(actions_button, Qt::LeftButton);
        // Exactly one confirmation box with this text and description must appear. The recorder is
        // given {1}, as in close_manager, where the close is expected to go through.
        ASSERT_EQ(recorder.boxes,
                  (std::vector<shown_box>{{QStringLiteral("是否确认删除 `demo` 网站"),
                                           QStringLiteral("不会删除网站目录，日志、配置及证书会被清空。")}}));

        EXPECT_TRUE(
            wait_until([&] { return !website_manager::instance()->find(id); }, std::chrono::milliseconds(15000)));
        auto* table = child<QTableWidget>(window.website_page, "tableWidget");
        EXPECT_TRUE(wait_until([&] { return table->rowCount() == 0; }, std::chrono::milliseconds(5000)))
            << "the list still shows the site";
        EXPECT_FALSE(QFileInfo::exists(site_dir));
        // The site's copy of the engine is removed along with the site directory.
        EXPECT_FALSE(QFileInfo::exists(engine_copy));
        EXPECT_TRUE(QFileInfo(web + "/index.html").isFile()) << "the web root must stay";
    }

    // Holds the published download tree and is removed when the fixture ends.
    QTemporaryDir tree_dir;
    std::unique_ptr<tools_test::child_process> server;
    // Empty until start_download_server sets the URL variable.
    std::optional<test_support::scoped_env> download_url;

    // The web root, site port and site are set by create_site and read by every later stage.
    QString web;
    int site_port = 0;
    std::shared_ptr<entity::website> site;
};

TEST_F(end_to_end, installs_engine_and_module_then_creates_serves_guards_stops_and_deletes_a_site)
{
    // The flow is queued so that it runs only once run_manager's event loop is running, which
    // needs the window to be up.
    QTimer::singleShot(0, [this] { run_flow(); });
    EXPECT_EQ(run_manager(), 0);
}

} // namespace
