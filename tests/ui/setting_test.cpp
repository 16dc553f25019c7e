// The settings page: the engine's state, installing the published engine
// from a loopback download server, every way an installation fails, and a
// download whose page is gone.

#include "tarn/download_check.h"
#include "tests/ui/download_stub.h"
#include "tests/ui/progress_recorder.h"
#include "tests/ui/website_test_home.h"
#include "ui/install_progress.h"
#include "ui/setting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

namespace {

using test_support::zip_entry;
using ui_test::download_stub;
using ui_test::zip_archive;
using ui_test::zip_archive_of_size;
using website_test::box_recorder;
using website_test::shown_box;

// A stand-in engine script, stored so that the package stays over 1023 bytes.
zip_entry engine_entry(std::uint32_t unix_mode)
{
    // The third member marks the entry as stored. The 2000 '#' padding keeps the package over the
    // 1023 bytes that are refused. The Unix mode is set after construction so that each case can
    // choose the permissions.
    zip_entry entry{"velquin.exe", "#!/bin/sh\necho engine\n" + std::string(2000, '#') + "\n", true};
    entry.unix_mode = unix_mode;
    return entry;
}

std::string info_json(const std::string& json_version)
{
    // The version is spliced in as raw JSON, so callers pass it quoted, empty or with escapes. The
    // package url is relative, "pkg.zip", and the tests put the package next to the information
    // document at /velquin/pkg.zip. The "mac" key is an empty object.
    return "{\"windows\": {\"version\": " + json_version + ", \"url\": \"pkg.zip\"}, \"mac\": {}}";
}

class setting_page : public website_test::site_home {
protected:
    std::string core(const std::string& relative = "") const
    {
        // core() with no argument gives the engine directory itself; with a relative path it gives
        // a file inside it.
        return root().toStdString() + "/core" + (relative.empty() ? "" : "/" + relative);
    }

    // An engine of an earlier installation, with a module below it.
    void install_old_engine()
    {
        // Lays down an earlier engine with version 0.9 and a module 5 below it, so a later
        // installation can be seen replacing or keeping them.
        install_engine();
        write_file(".velquin/core/version.txt", "0.9");
        write_file(".velquin/core/module/.install/5/init.lua", "-- old module");
    }

    static QPushButton* button(setting& page)
    {
        return page.findChild<QPushButton*>(QStringLiteral("btn_velquin_install"));
    }
    static QLabel* version_label(setting& page)
    {
        return page.findChild<QLabel*>(QStringLiteral("label_velquin_version"));
    }

    // Clicks the install button and waits for the message that ends it.
    static std::vector<shown_box> install(setting& page)
    {
        // The recorder is created before the click so that it catches the first box. Only boxes
        // that came by the time the wait ends are returned, usually just the one that ended the
        // installation.
        box_recorder recorder;
        QTest::mouseClick(button(page), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !recorder.boxes.empty(); }, 15000)) << "no message came";
        return recorder.boxes;
    }

    QString manual_description() const
    {
        // The description of a failed installation names the engine directory below the home
        // directory.
        return QStringLiteral("请手动下载 `velquin` 解压至 `") + QString::fromStdString(home())
            + QStringLiteral("/.velquin/core` 目录");
    }

    std::vector<std::string> entries_of(const std::string& dir) const
    {
        // Lists hidden entries too, leaving out . and .., so a leftover dot file makes a directory
        // count as non-empty. A directory that does not exist also gives an empty list.
        std::vector<std::string> names;
        for (const QString& name :
             QDir(QString::fromStdString(dir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            names.push_back(name.toStdString());
        return names;
    }

    // A good package whose download waits for server.release().
    void publish_held_package()
    {
        // A well-formed version and an executable engine, with the package held until the test
        // releases it.
        server.put("/velquin/info.json", info_json("\"2.0\""));
        server.put("/velquin/pkg.zip", zip_archive({engine_entry(0100755)}));
        server.hold("/velquin/pkg.zip");
    }

    download_stub server;
};

TEST_F(setting_page, shows_whether_the_engine_is_installed_and_its_version)
{
    struct state {
        const char* name;
        bool engine;
        const char* version; // null: no version.txt
        const char* label;
        const char* button;
    };
    // The label follows version.txt alone, and the button follows the engine alone. "engine alone"
    // therefore shows not installed next to reinstall, and "version.txt alone" shows the version
    // next to install.
    const state states[] = {
        {"nothing installed", false, nullptr, "未安装", "安装"},
        {"version.txt alone", false, "1.0.5", "版本：1.0.5", "安装"},
        {"engine and version", true, "1.0.5", "版本：1.0.5", "重新安装"},
        {"engine alone", true, nullptr, "未安装", "重新安装"},
    };
    for (const state& s : states) {
        // Each state starts from an empty engine directory.
        QDir(QString::fromStdString(core())).removeRecursively();
        QDir().mkpath(QString::fromStdString(core()));
        if (s.engine)
            install_engine();
        if (s.version)
            write_file(".velquin/core/version.txt", s.version);
        setting page;
        EXPECT_EQ(version_label(page)->text(), QString::fromUtf8(s.label)) << s.name;
        EXPECT_EQ(button(page)->text(), QString::fromUtf8(s.button)) << s.name;
    }
}

TEST_F(setting_page, refuses_to_install_while_a_site_runs)
{
    install_old_engine();
    // A running site blocks the installation before anything is fetched. The information document
    // is never requested, the old engine, version and module stay, and the button is usable again.
    auto site = make_plain_site(QStringLiteral("running"));
    const auto started = site->start();
    ASSERT_TRUE(started) << started.reason;
    ASSERT_TRUE(QTest::qWaitFor([&] { return site->is_running(); }, 10000));
    server.put("/velquin/info.json", info_json("\"2.0\""));

    setting page;
    EXPECT_EQ(install(page), (std::vector<shown_box>{{QStringLiteral("请先关闭所有站点"), QString()}}));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(core("velquin.exe"))));
    EXPECT_EQ(read_file(".velquin/core/version.txt"), "0.9");
    EXPECT_EQ(read_file(".velquin/core/module/.install/5/init.lua"), "-- old module");
    EXPECT_EQ(server.requested("/velquin/info.json"), 0);
    EXPECT_TRUE(button(page)->isEnabled());
}

TEST_F(setting_page, names_the_engine_directory_it_cannot_remove)
{
    // The trash's files directory is linked onto /proc, so the old engine cannot be moved away.
    install_old_engine();
    // The trash's files directory on another file system: the move fails.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(".local/share/Trash/info"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), QString::fromStdString(path(".local/share/Trash/files"))));
    server.put("/velquin/info.json", info_json("\"2.0\""));

    setting page;
    // The description of the failure is the engine directory itself. Nothing is downloaded,
    // because the information document is never requested.
    EXPECT_EQ(
        install(page),
        (std::vector<shown_box>{{QStringLiteral("安装失败,请手动删除目录后重试"), QString::fromStdString(core())}}));
    EXPECT_EQ(read_file(".velquin/core/version.txt"), "0.9");
    EXPECT_EQ(button(page)->text(), QStringLiteral("重新安装"));
    EXPECT_TRUE(button(page)->isEnabled());
    EXPECT_EQ(server.requested("/velquin/info.json"), 0);
}

TEST_F(setting_page, installs_the_published_engine_in_place_of_the_old_one)
{
    // The version is shown and stored exactly as published, spaces and line
    // end included. Packages made on Windows carry no permission bits; the
    // engine must be executable all the same.
    const std::string version = " 2.0 beta\r\n";
    struct package_case {
        const char* made_on;
        std::uint32_t mode;
    };
    const package_case cases[] = {{"Unix", 0100755}, {"Windows", 0}};
    for (const package_case& c : cases) {
        install_old_engine();
        // A JSON string with escapes for carriage return and line feed, which parses to the
        // version declared above.
        server.put("/velquin/info.json", info_json(R"(" 2.0 beta\r\n")"));
        server.put("/velquin/pkg.zip", zip_archive({engine_entry(c.mode)}));

        setting page;
        EXPECT_EQ(install(page), (std::vector<shown_box>{{QStringLiteral("安装完成"), QString()}})) << c.made_on;

        // The engine must be executable even when the package carried a mode of 0. Its contents
        // are the packed script, and the directory then holds exactly module, velquin.exe and
        // version.txt, with the module directory empty.
        const QFileInfo engine(QString::fromStdString(core("velquin.exe")));
        EXPECT_TRUE(engine.isFile()) << c.made_on;
        EXPECT_TRUE(engine.permissions() & QFileDevice::ExeOwner) << c.made_on;
        EXPECT_EQ(read_file(".velquin/core/velquin.exe"), engine_entry(0).data) << c.made_on;
        EXPECT_EQ(read_file(".velquin/core/version.txt"), version) << c.made_on;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(core("module"))).isDir()) << c.made_on;
        EXPECT_TRUE(entries_of(core("module")).empty()) << c.made_on;
        EXPECT_EQ(entries_of(core()), (std::vector<std::string>{"module", "velquin.exe", "version.txt"})) << c.made_on;
        EXPECT_EQ(button(page)->text(), QStringLiteral("重新安装")) << c.made_on;
        EXPECT_TRUE(button(page)->isEnabled()) << c.made_on;
        EXPECT_EQ(version_label(page)->text(), QStringLiteral("版本：") + QString::fromStdString(version)) << c.made_on;
    }
    // The old engine and its modules went to the trash.
    EXPECT_EQ(read_file(".local/share/Trash/files/core/version.txt"), "0.9");
}

TEST_F(setting_page, a_failed_installation_leaves_an_empty_core_and_names_the_manual_way)
{
    // Each failure publishes on its own stub, made inside the loop, so a stopped server does not
    // carry over to the next case.
    struct failure {
        const char* name;
        std::function<void(download_stub&)> publish;
    };
    const std::string good_package = zip_archive({engine_entry(0100755)});
    // Every failure, from an unreachable server to a package with no engine, ends the same way.
    // The old engine is gone, the engine directory exists but is empty, and the page reads not
    // installed with the install button enabled. An empty version counts as a failure even with a
    // good package.
    const failure failures[] = {
        {"information document unreachable", [](download_stub& stub) { stub.stop(); }},
        {"package answered with 404",
         [&](download_stub& stub) {
             stub.put("/velquin/info.json", info_json("\"2.0\""));
             stub.put("/velquin/pkg.zip", good_package, 404);
         }},
        {"package of 1023 bytes",
         [](download_stub& stub) {
             stub.put("/velquin/info.json", info_json("\"2.0\""));
             stub.put("/velquin/pkg.zip", zip_archive_of_size(1023));
         }},
        {"empty version",
         [&](download_stub& stub) {
             stub.put("/velquin/info.json", info_json("\"\""));
             stub.put("/velquin/pkg.zip", good_package);
         }},
        {"package that is no zip archive",
         [](download_stub& stub) {
             stub.put("/velquin/info.json", info_json("\"2.0\""));
             stub.put("/velquin/pkg.zip", std::string(4096, 'x'));
         }},
        {"package without the engine",
         [](download_stub& stub) {
             stub.put("/velquin/info.json", info_json("\"2.0\""));
             stub.put("/velquin/pkg.zip", zip_archive({{"readme.txt", std::string(2000, 'r'), true}}));
         }},
    };
    for (const failure& f : failures) {
        // Each case starts again from an old engine, because the previous case emptied the
        // directory.
        install_old_engine();
        download_stub stub;
        f.publish(stub);

        setting page;
        EXPECT_EQ(install(page), (std::vector<shown_box>{{QStringLiteral("安装失败"), manual_description()}}))
            << f.name;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(core())).isDir()) << f.name;
        EXPECT_TRUE(entries_of(core()).empty()) << f.name;
        EXPECT_EQ(version_label(page)->text(), QStringLiteral("未安装")) << f.name;
        EXPECT_EQ(button(page)->text(), QStringLiteral("安装")) << f.name;
        EXPECT_TRUE(button(page)->isEnabled()) << f.name;
    }
}

TEST_F(setting_page, keeps_the_button_disabled_while_the_download_runs)
{
    publish_held_package();
    setting page;
    box_recorder recorder;
    QTest::mouseClick(button(page), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested("/velquin/pkg.zip") == 1; }, 10000));

    // Held mid-download, the button is disabled and shows the bare installing text.
    EXPECT_FALSE(button(page)->isEnabled());
    EXPECT_EQ(button(page)->text(), QStringLiteral("安装中..."));
    // The main window refreshes the page whenever it is chosen.
    page.refresh();
    EXPECT_FALSE(button(page)->isEnabled());
    EXPECT_EQ(button(page)->text(), QStringLiteral("安装中..."));
    EXPECT_EQ(version_label(page)->text(), QStringLiteral("未安装"));

    server.release();
    // After the release, the installation completes with the success message, and the button turns
    // into reinstall and is enabled again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.boxes.empty(); }, 15000));
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{QStringLiteral("安装完成"), QString()}}));
    EXPECT_TRUE(button(page)->isEnabled());
    EXPECT_EQ(button(page)->text(), QStringLiteral("重新安装"));
}

TEST_F(setting_page, drops_the_download_of_a_page_that_is_gone)
{
    publish_held_package();
    box_recorder recorder;
    {
        setting page;
        QTest::mouseClick(button(page), Qt::LeftButton);
        // The package request must have reached the stub before the page is destroyed, so that the
        // download is actually in flight.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requested("/velquin/pkg.zip") == 1; }, 10000));
    }
    server.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.answered("/velquin/pkg.zip") == 1; }, 10000));
    // The worker ends right after the answer; give its dropped result time
    // to reach the event loop if it wrongly could.
    QTest::qWait(300);
    EXPECT_TRUE(recorder.boxes.empty());
    // A dropped result neither shows a message nor unpacks anything into the engine directory.
    EXPECT_TRUE(entries_of(core()).empty());
}

TEST(install_progress_text, shows_the_share_or_the_megabytes)
{
    const struct {
        std::uint64_t received;
        std::uint64_t total;
        const char* text;
    } cases[] = {
        {0, 1000, "安装中 0%"},
        {370, 1000, "安装中 37%"},
        {999, 1000, "安装中 99%"},
        {1000, 1000, "安装中 100%"},
        {0, 0, "安装中 0.0 MB"},
        {12897485, 0, "安装中 12.3 MB"},
        {std::uint64_t(1) << 30, 0, "安装中 1024.0 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(install_progress_text(c.received, c.total), QString::fromUtf8(c.text)) << c.received;
}

// The button follows the package's download: with a length as a share,
// without one in megabytes; every step on the user-interface thread, the
// last one the whole package.
TEST_F(setting_page, shows_the_download_progress_up_to_the_whole_package)
{
    // Three mebibytes stored uncompressed, so the download takes long enough to stop partway.
    const std::string package = zip_archive({{"velquin.exe", std::string(3 * 1024 * 1024, '#'), true, 0100755}});
    const struct {
        bool chunked;
        std::size_t stall_at;
        QString shown_at_stall;
        QString last;
    } cases[] = {
        {false, package.size() / 2, install_progress_text(package.size() / 2, package.size()),
         QStringLiteral("安装中 100%")},
        {true, 2 * 1024 * 1024, QStringLiteral("安装中 2.0 MB"), install_progress_text(package.size(), 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunked ? "chunked" : "with a length");
        server.put("/velquin/info.json", info_json("\"2.0\""));
        server.put("/velquin/pkg.zip", package);
        // The third argument makes the stub send the package chunked, with no length announced.
        server.stall_after("/velquin/pkg.zip", c.stall_at, c.chunked);
        setting page;
        const auto steps = ui_test::record_progress(&page, button(page));
        box_recorder recorder;
        QTest::mouseClick(button(page), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button(page)->text() == c.shown_at_stall; }, 10000))
            << button(page)->text().toStdString();
        EXPECT_FALSE(button(page)->isEnabled());

        server.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.boxes.empty(); }, 15000));
        EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{QStringLiteral("安装完成"), QString()}}));
        EXPECT_EQ(button(page)->text(), QStringLiteral("重新安装"));
        // Chunked answers announce 0 as their total; answers with a length announce the package
        // size.
        ui_test::expect_complete_progress(*steps, static_cast<qint64>(package.size()),
                                          c.chunked ? 0 : static_cast<qint64>(package.size()), c.last);
        // At least two steps means the progress had an intermediate value before the whole
        // package.
        EXPECT_GE(steps->size(), 2u);
    }
}

// A package must match the digest and size its information publishes before
// anything is unpacked.
TEST_F(setting_page, refuses_a_package_that_does_not_match_what_is_published)
{
    const std::string package = zip_archive({engine_entry(0100755)});
    const std::string digest = tarn::sha256_hex(package.data(), package.size());
    const std::string other_digest = tarn::sha256_hex("other", 5);
    // Publishes a digest and a size next to the version and the package url.
    const auto published = [&](const std::string& sha256, std::size_t size) {
        return "{\"windows\": {\"version\": \"2.0\", \"url\": \"pkg.zip\", \"sha256\": \"" + sha256
            + "\", \"size\": " + std::to_string(size) + "}}";
    };
    const struct {
        const char* name;
        std::string info;
        const char* refusal; // null: installs
    } cases[] = {
        {"wrong digest", published(other_digest, package.size()), "校验和"},
        {"wrong size", published(digest, package.size() + 1), "大小不符"},
        {"both right", published(digest, package.size()), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        install_old_engine();
        server.put("/velquin/info.json", c.info);
        server.put("/velquin/pkg.zip", package);
        setting page;
        const std::vector<shown_box> boxes = install(page);
        ASSERT_EQ(boxes.size(), 1u);
        if (!c.refusal) {
            EXPECT_EQ(boxes[0].content, QStringLiteral("安装完成"));
            EXPECT_EQ(read_file(".velquin/core/version.txt"), "2.0");
            continue;
        }
        EXPECT_EQ(boxes[0].content, QStringLiteral("安装失败"));
        EXPECT_TRUE(boxes[0].description.contains(QString::fromUtf8(c.refusal))) << boxes[0].description.toStdString();
        // A refused package leaves the engine directory empty and the button set to install.
        EXPECT_TRUE(entries_of(core()).empty());
        EXPECT_EQ(button(page)->text(), QStringLiteral("安装"));
    }
}

} // namespace
