// Installing the engine and the extension modules without their pages:
// emptying core/, fetching the published package from a loopback download
// server, unpacking and checking it, the clean-up after every failure, and
// a module's install directory.

#include "app/engine_installer.h"
#include "app/module_installer.h"

#include "app/data_root.h"
#include "tests/app/app_home.h"
#include "tests/ui/download_stub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {

using test_support::zip_entry;
using ui_test::download_stub;
using ui_test::zip_archive;
using ui_test::zip_archive_of_size;

// A stand-in engine script, stored so that the package stays over 1023 bytes.
zip_entry engine_entry(std::uint32_t unix_mode)
{
    // The entry's data is 2023 bytes (22 bytes of script, 2000 filler characters and a final
    // newline), which keeps a package holding only this entry above the 1023-byte size the fetch
    // test rejects.
    zip_entry entry{"velquin.exe", "#!/bin/sh\necho engine\n" + std::string(2000, '#') + "\n", true};
    // Only the mode changes between calls and the data stays the same, so a test can compare the
    // installed file with engine_entry(0).data whatever mode it installed.
    entry.unix_mode = unix_mode;
    return entry;
}

QByteArray bytes(const std::string& text)
{
    // The explicit length keeps every byte, including the zero bytes that zip data contains; a
    // QByteArray built from the pointer alone would stop at the first zero byte.
    return QByteArray(text.data(), static_cast<int>(text.size()));
}

class installers : public app_test::app_home {
protected:
    std::string core(const std::string& relative = "") const
    {
        // An empty relative path gives the core directory itself with no trailing slash, so core()
        // equals "<data root>/core" and core("module") equals "<data root>/core/module";
        // engine_core_dir() is compared with the bare form.
        return data_root() + "/core" + (relative.empty() ? "" : "/" + relative);
    }

    std::vector<std::string> entries_of(const std::string& dir) const
    {
        std::vector<std::string> names;
        // Hidden makes dot-entries such as .install count, so a core that only looks empty is
        // still reported; NoDotAndDotDot leaves an empty directory with an empty list, and the
        // default name sorting gives the order the tests compare against.
        const QDir::Filters filter = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
        for (const QString& name : QDir(QString::fromStdString(dir)).entryList(filter))
            names.push_back(name.toStdString());
        return names;
    }

    // An engine of an earlier installation, with a module below it.
    void install_old_engine()
    {
        write_file(".velquin/core/velquin.exe", "old engine");
        write_file(".velquin/core/version.txt", "0.9");
        // The module sits two directories deep, so emptying the core has to take whole subtrees
        // and not only its top-level files.
        write_file(".velquin/core/module/.install/5/init.lua", "-- old module");
    }

    // The trash's files directory on another file system: every move fails.
    void break_the_trash()
    {
        // Only the files directory is broken, and the info directory is real; /proc is another
        // file system that takes no new entries, so neither a rename nor a copy can put anything
        // there.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path(".local/share/Trash/info"))));
        ASSERT_TRUE(QFile::link(QStringLiteral("/proc"), QString::fromStdString(path(".local/share/Trash/files"))));
    }
};

TEST_F(installers, an_installation_starts_on_an_empty_core_and_never_while_a_site_runs)
{
    install_old_engine();
    EXPECT_TRUE(engine_installed());
    EXPECT_EQ(installed_engine_version(), QStringLiteral("0.9"));
    // A ready start leaves core as an existing but empty directory, and with version.txt gone both
    // installed queries report no engine.
    ASSERT_EQ(start_engine_install(manager), engine_install_start::ready);
    EXPECT_TRUE(QFileInfo(QString::fromStdString(core())).isDir());
    EXPECT_TRUE(entries_of(core()).empty());
    EXPECT_FALSE(engine_installed());
    EXPECT_EQ(installed_engine_version(), QString());
    // The old engine and its modules went to the trash.
    EXPECT_EQ(read_file(".local/share/Trash/files/core/version.txt"), "0.9");

    // With an engine in place and a site running, a new start is refused with sites_running, and
    // the installed engine is left as it was.
    install_engine();
    auto site = make_site("running");
    // A nonzero result is taken to mean the site is running.
    ASSERT_NE(start_and_wait(*site), 0u);
    EXPECT_EQ(start_engine_install(manager), engine_install_start::sites_running);
    EXPECT_TRUE(engine_installed());
    // The site is stopped here so that it does not outlive the test's home.
    site->stop();
}

TEST_F(installers, a_core_that_cannot_be_emptied_is_left_as_it_was)
{
    install_old_engine();
    break_the_trash();
    // Because the trash cannot take the old core, the start gives up before removing anything:
    // version.txt still reads 0.9, and engine_core_dir() still names the same directory.
    EXPECT_EQ(start_engine_install(manager), engine_install_start::core_not_removable);
    EXPECT_EQ(read_file(".velquin/core/version.txt"), "0.9");
    EXPECT_EQ(engine_core_dir(), core());
}

TEST_F(installers, a_package_with_the_engine_is_installed_executable_with_its_version)
{
    // Packages made on Windows carry no permission bits; the engine must be
    // executable all the same. The version is stored exactly as published.
    const std::uint32_t modes[] = {0100755, 0100644, 0};
    // Each pass starts a new install, which empties the core, so files from the mode before do not
    // show up in this pass's entry list.
    for (const std::uint32_t mode : modes) {
        ASSERT_EQ(start_engine_install(manager), engine_install_start::ready);
        ASSERT_TRUE(
            install_engine_package({QStringLiteral(" 2.0 beta\r\n"), bytes(zip_archive({engine_entry(mode)})), {}}));
        const QFileInfo engine(QString::fromStdString(core("velquin.exe")));
        // 0100755 is a regular file with rwxr-xr-x, while 0100644 and 0 carry no execute bit; the
        // engine must still come out executable by its owner in all three cases.
        EXPECT_TRUE(engine.permissions() & QFileDevice::ExeOwner) << mode;
        EXPECT_EQ(read_file(".velquin/core/velquin.exe"), engine_entry(0).data) << mode;
        EXPECT_EQ(read_file(".velquin/core/version.txt"), " 2.0 beta\r\n") << mode;
        EXPECT_EQ(installed_engine_version(), QStringLiteral(" 2.0 beta\r\n")) << mode;
        // After a successful install the core holds exactly these three entries, with an empty
        // module directory.
        EXPECT_EQ(entries_of(core()), (std::vector<std::string>{"module", "velquin.exe", "version.txt"})) << mode;
        EXPECT_TRUE(entries_of(core("module")).empty()) << mode;
    }
}

TEST_F(installers, a_package_that_fails_leaves_an_empty_core)
{
    struct failure {
        const char* name;
        engine_package package;
    };
    // The failures are: no version and no bytes, a valid archive without a version, bytes that are
    // not a zip archive, and an archive without velquin.exe. Each one must leave the core empty.
    const failure failures[] = {
        {"nothing fetched", {}},
        {"empty version", {QString(), bytes(zip_archive({engine_entry(0100755)})), {}}},
        {"no zip archive", {"2.0", QByteArray(4096, 'x'), {}}},
        {"no engine in it", {"2.0", bytes(zip_archive({{"readme.txt", std::string(2000, 'r'), true}})), {}}},
    };
    for (const failure& f : failures) {
        // Every case starts its own install, so each failure is checked from an emptied core.
        ASSERT_EQ(start_engine_install(manager), engine_install_start::ready);
        EXPECT_FALSE(install_engine_package(f.package)) << f.name;
        EXPECT_TRUE(QFileInfo(QString::fromStdString(core())).isDir()) << f.name;
        EXPECT_TRUE(entries_of(core()).empty()) << f.name;
        EXPECT_FALSE(engine_installed()) << f.name;
    }
}

TEST_F(installers, the_published_package_is_fetched_with_its_version_or_not_at_all)
{
    // The package's url is relative and is looked up beside info.json, so "pkg.zip" is fetched as
    // /velquin/pkg.zip; the empty mac entry must not get in the way.
    const std::string info = R"({"windows": {"version": "2.0", "url": "pkg.zip"}, "mac": {}})";
    const std::string package = zip_archive({engine_entry(0100755)});
    struct publication {
        const char* name;
        std::string info;
        int info_status;
        std::string package;
        int package_status;
        bool fetched;
    };
    // A package of 1024 bytes is accepted and one of 1023 is refused, so 1024 bytes is the
    // smallest package that is taken.
    const publication cases[] = {
        {"published", info, 200, package, 200, true},
        {"package of 1024 bytes", info, 200, zip_archive_of_size(1024), 200, true},
        {"package of 1023 bytes", info, 200, zip_archive_of_size(1023), 200, false},
        {"package answered with 404", info, 200, package, 404, false},
        {"information answered with 404", "not found", 404, package, 200, false},
        {"information that is no JSON", "<html>", 200, package, 200, false},
    };
    for (const publication& c : cases) {
        // A new stub for each case means earlier answers never carry over; fetch_engine_package is
        // given no address and is expected to reach the stub.
        download_stub server;
        server.put("/velquin/info.json", c.info, c.info_status);
        server.put("/velquin/pkg.zip", c.package, c.package_status);
        const engine_package fetched = fetch_engine_package();
        if (c.fetched) {
            EXPECT_EQ(fetched.version, QStringLiteral("2.0")) << c.name;
            EXPECT_EQ(fetched.bytes, bytes(c.package)) << c.name;
        } else {
            // A failed fetch shows only as an empty version, so the bytes are not checked.
            EXPECT_EQ(fetched.version, QString()) << c.name;
        }
    }
    // The stub is stopped at once, so nothing answers, and the fetch must still end with an empty
    // version.
    download_stub gone;
    gone.stop();
    EXPECT_EQ(fetch_engine_package().version, QString());
}

TEST_F(installers, a_module_is_unpacked_into_its_install_directory_or_leaves_none)
{
    // A module's directory is core/module/.install/<id> under the data root.
    const std::string dir = data_root() + "/core/module/.install/12";
    EXPECT_EQ(module_install_dir("12"), dir);
    EXPECT_FALSE(module_installed("12"));

    // No bytes at all gives not_downloaded, which is kept apart from not_unpacked for bytes that
    // are not an archive.
    EXPECT_EQ(install_module("12", QByteArray()), module_install::not_downloaded);
    EXPECT_FALSE(module_installed("12"));

    EXPECT_EQ(install_module("12", QByteArray(4096, 'x')), module_install::not_unpacked);
    EXPECT_FALSE(module_installed("12"));
    // A failed unpack leaves no directory for the id, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir)));

    ASSERT_EQ(install_module("12", bytes(zip_archive({{"init.lua", "-- module", false}}))), module_install::installed);
    EXPECT_TRUE(module_installed("12"));
    EXPECT_EQ(read_file(".velquin/core/module/.install/12/init.lua"), "-- module");
}

TEST_F(installers, a_removed_module_goes_to_the_trash)
{
    ASSERT_EQ(install_module("12", bytes(zip_archive({{"init.lua", "-- module", false}}))), module_install::installed);
    // The module's directory reaches the trash under its id as its name.
    EXPECT_TRUE(remove_module("12"));
    EXPECT_FALSE(module_installed("12"));
    EXPECT_EQ(read_file(".local/share/Trash/files/12/init.lua"), "-- module");
}

TEST_F(installers, a_module_that_cannot_be_moved_to_the_trash_stays_installed)
{
    ASSERT_EQ(install_module("13", bytes(zip_archive({{"init.lua", "-- kept", false}}))), module_install::installed);
    break_the_trash();
    // When the trash cannot take the directory, removal reports false and the module stays
    // installed with its files as they were.
    EXPECT_FALSE(remove_module("13"));
    EXPECT_TRUE(module_installed("13"));
    EXPECT_EQ(read_file(".velquin/core/module/.install/13/init.lua"), "-- kept");
}

} // namespace
