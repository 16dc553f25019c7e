// export and import through the real program: a site moved by archive
// serves the same page with the real engine, its certificates and paths
// follow it, and archives that would write outside their place are refused
// whole, writing nothing.

#include "app/config_keys.h"
#include "app/data_root.h"
#include "tests/app/app_home.h"
#include "tests/support/ctl_process.h"

#include <archive.h>
#include <archive_entry.h>
#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <functional>

namespace {

using namespace std::chrono_literals;
using app_test::wait_until;
using test_support::ctl_result;
using test_support::run_ctl;

// The ctl program runs as a separate process on the temporary home, and results are read back
// through the fixture's manager, which has to sync() before it sees what that process wrote.
class ctl_archive : public app_test::app_home {
protected:
    QString home_path(const QString& relative) const { return QString::fromStdString(home()) + "/" + relative; }

    // index.html, a copy at docs/page.html and a symlink docs/home.html back to it; an export must
    // keep the link a link for the page to be served after a move.
    QString make_root(const QString& relative, const QString& index) const
    {
        const QString root = home_path(relative);
        QDir().mkpath(root + "/docs");
        QFile file(root + "/index.html");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(index.toUtf8());
        file.close();
        QFile::copy(root + "/index.html", root + "/docs/page.html");
        // The relative target ../index.html resolves from docs/, so the link stays valid wherever
        // the root is moved.
        QFile::link("../index.html", root + "/docs/home.html");
        return root;
    }

    // sync() comes first because the ctl process creates and deletes sites behind the manager's
    // back; null when no site has the name.
    std::shared_ptr<entity::website> site_named(const QString& name)
    {
        EXPECT_TRUE(manager.sync());
        for (const auto& entry : manager.sites()) {
            if (entry.second->name == name)
                return entry.second;
        }
        return nullptr;
    }

    // The body of GET `path` from the site's port, empty when it does not
    // answer 200.
    std::string fetch(const std::string& path)
    {
        // Each attempt connects within 2 s and reads within 5 s, inside the 10 s wait below; the
        // Host header carries the domain the site was created with.
        httplib::Client client("127.0.0.1", site_port().toInt());
        client.set_connection_timeout(2);
        client.set_read_timeout(5);
        std::string body;
        wait_until(
            [&] {
                const auto answer = client.Get(path, {{"Host", "blog.localhost"}});
                // Failed connections and non-200 answers leave body empty, so wait_until keeps
                // retrying while the engine is still coming up.
                if (answer && answer->status == 200)
                    body = answer->body;
                return !body.empty();
            },
            10s);
        return body;
    }

    // A tar.gz the test writes entry by entry.
    struct crafted {
        // type is an AE_IF* file type; link is a symlink target, or a hard link target when
        // hardlink is set.
        crafted(std::string name, unsigned type, std::string data = {}, std::string link = {}, bool hardlink = false)
            : name(std::move(name)), type(type), data(std::move(data)), link(std::move(link)), hardlink(hardlink)
        {}
        std::string name;
        unsigned type;
        std::string data;
        std::string link;
        bool hardlink;
    };
    QString write_archive(const QString& relative, const std::vector<crafted>& entries) const
    {
        const QString path = home_path(relative);
        archive* out = archive_write_new();
        archive_write_add_filter_gzip(out);
        archive_write_set_format_pax_restricted(out);
        EXPECT_EQ(ARCHIVE_OK, archive_write_open_filename(out, path.toLocal8Bit().constData()));
        for (const crafted& each : entries) {
            archive_entry* entry = archive_entry_new();
            archive_entry_set_pathname(entry, each.name.c_str());
            archive_entry_set_filetype(entry, each.type);
            archive_entry_set_perm(entry, 0644);
            // Hard link wins over symlink, so an AE_IFREG entry with hardlink set names another
            // path and carries no data.
            if (each.hardlink)
                archive_entry_set_hardlink(entry, each.link.c_str());
            else if (each.type == AE_IFLNK)
                archive_entry_set_symlink(entry, each.link.c_str());
            // Only plain files with data declare a size; links and directories declare 0, so the
            // header announces no bytes to follow.
            archive_entry_set_size(
                entry, each.type == AE_IFREG && !each.hardlink ? static_cast<la_int64_t>(each.data.size()) : 0);
            EXPECT_EQ(ARCHIVE_OK, archive_write_header(out, entry)) << each.name;
            if (each.type == AE_IFREG && !each.data.empty())
                archive_write_data(out, each.data.data(), each.data.size());
            archive_entry_free(entry);
        }
        // Closing writes the gzip stream's end before the path is handed to the import.
        archive_write_close(out);
        archive_write_free(out);
        return path;
    }
};

TEST_F(ctl_archive, a_site_moved_by_archive_serves_the_same_page)
{
    // The real engine, which serves the page.
    ASSERT_TRUE(QFile::copy(VELQUIN_ENGINE, QString::fromStdString(engine_path())));
    const QString root = make_root("www/blog", "<h1>blog</h1>");
    // The domain carries the fixture's port, so fetch reaches this site on 127.0.0.1.
    ASSERT_EQ(0, run_ctl({"create", "blog", "--root", root, "--domain", "blog.localhost:" + site_port()}).status);
    ASSERT_EQ(0, run_ctl({"start", "blog"}).status);
    // Fetching through the symlink makes the engine follow it; the same path is fetched again
    // after the move.
    const std::string before = fetch("/docs/home.html");
    ASSERT_EQ("<h1>blog</h1>", before);

    const QString file = home_path("blog.tar.gz");
    // --with-root puts the web root in the archive, so the import can write it at a new place.
    const ctl_result exported = run_ctl({"export", "blog", "-o", file, "--with-root"});
    ASSERT_EQ(0, exported.status) << exported.err.toStdString();
    EXPECT_EQ("已导出：" + file + "\n", exported.out);
    ASSERT_EQ(0, run_ctl({"delete", "blog"}).status);

    const QString new_root = home_path("moved/blog2");
    // --name and --root rename the site and place its root elsewhere; the checks below show its
    // site, log and module directories point at the new site's config dir and this data root.
    const ctl_result imported = run_ctl({"import", file, "--name", "blog2", "--root", new_root, "--json"});
    ASSERT_EQ(0, imported.status) << imported.err.toStdString() << imported.out.toStdString();
    const auto moved = site_named("blog2");
    ASSERT_TRUE(moved);
    const config_map config = moved->load_config();
    EXPECT_EQ(new_root, config.value(config_key::site_dir));
    EXPECT_EQ(QString::fromStdString(moved->config_dir()) + "/log", config.value(config_key::log_dir));
    EXPECT_EQ(data_root_path() + "/core/module", config.value(config_key::module_dir));
    EXPECT_TRUE(QFileInfo(new_root + "/docs/home.html").isSymLink());
    const QFileInfo page(new_root + "/index.html");
    // The import keeps the page's modification time, compared in whole seconds.
    EXPECT_EQ(QFileInfo(root + "/index.html").lastModified().toSecsSinceEpoch(),
              page.lastModified().toSecsSinceEpoch());
    // The extracted page carries no execute bit and no group or other write bit.
    EXPECT_FALSE(page.isExecutable());
    EXPECT_FALSE(page.permissions() & (QFile::WriteGroup | QFile::WriteOther));

    ASSERT_EQ(0, run_ctl({"start", "blog2"}).status);
    EXPECT_EQ(before, fetch("/docs/home.html"));
    EXPECT_EQ(before, fetch("/"));
}

TEST_F(ctl_archive, certificates_and_paths_follow_the_site_and_the_name_by_default)
{
    const QString root = make_root("www/shop", "shop");
    ASSERT_EQ(
        0, run_ctl({"create", "shop", "--root", root, "--domain", "shop.localhost:" + site_port() + ":https"}).status);
    auto shop = site_named("shop");
    ASSERT_TRUE(shop);
    // Certificates kept outside the site, as the local authority's are.
    write_file("ca/shop.key", "KEY");
    write_file("ca/shop.pem", "PEM");
    config_map config = shop->load_config();
    // Absolute paths outside the config dir; after import they must point to copies under the
    // site's certs/<domain>/ directory.
    config.insert(config_key::domain_ssl_key("shop.localhost"), home_path("ca/shop.key"));
    config.insert(config_key::domain_ssl_pem("shop.localhost"), home_path("ca/shop.pem"));
    // An engine key the editor does not show travels too.
    config.insert(config_key::lua_memory_mb, "64");
    ASSERT_TRUE(shop->save_config(config));

    const QString file = home_path("shop.tar.gz");
    ASSERT_EQ(0, run_ctl({"export", "shop", "-o", file, "--json"}).status);
    ASSERT_EQ(0, run_ctl({"delete", "shop"}).status);
    // With the originals gone, the key read below can only have come from the archive.
    QDir(home_path("ca")).removeRecursively();

    // No web root in the archive: the site keeps its own, still there.
    const ctl_result imported = run_ctl({"import", file});
    ASSERT_EQ(0, imported.status) << imported.err.toStdString();
    EXPECT_EQ("创建网站成功：shop\n", imported.out);
    shop = site_named("shop");
    ASSERT_TRUE(shop);
    config = shop->load_config();
    EXPECT_EQ(root, config.value(config_key::site_dir));
    const QString key = config.value(config_key::domain_ssl_key("shop.localhost"));
    EXPECT_EQ(QString::fromStdString(shop->config_dir()) + "/certs/shop.localhost/shop.key", key);
    QFile key_file(key);
    ASSERT_TRUE(key_file.open(QIODevice::ReadOnly));
    EXPECT_EQ("KEY", key_file.readAll());
    // The https flag set by the domain's :https suffix at creation comes through the round trip,
    // as does the engine key after it.
    EXPECT_EQ("1", config.value("shop.localhost/https"));
    EXPECT_EQ("64", config.value(config_key::lua_memory_mb));

    // The same archive again: the name is taken, and nothing is left of the
    // second attempt.
    const ctl_result again = run_ctl({"import", file});
    EXPECT_EQ(1, again.status);
    EXPECT_EQ("已存在同名网站：请更换其它网站名称\n", again.err);
    ASSERT_TRUE(manager.sync());
    // Counting after sync() reads what the ctl process left on disk: only the first import's site.
    EXPECT_EQ(1u, manager.sites().size());
}

TEST_F(ctl_archive, hostile_archives_are_refused_whole_and_write_nothing)
{
    // A minimal valid config with a relative root and one domain on the fixture's port; each case
    // below adds one bad entry or changes one thing, so that fault alone causes the refusal.
    const std::string config =
        "[website]\ndir=root\ndomain=x.localhost\n[x.localhost]\nport=" + site_port().toStdString() + "\n";
    const crafted name{"name", AE_IFREG, "x"};
    const crafted config_ini{"config.ini", AE_IFREG, config};
    const crafted root_dir{"root/", AE_IFDIR};
    struct hostile {
        const char* what;
        std::vector<crafted> entries;
        const char* reason;
    };
    // An absolute path under the temporary home that no case may bring into being.
    const std::string outside = home() + "/outside";
    // Links are refused even when their target stays close: a relative link beside its target
    // among the certificates, or a hard link to the archive's own config.ini.
    const std::vector<hostile> cases{
        {"absolute path", {name, config_ini, {outside, AE_IFREG, "evil"}}, "目录外的路径"},
        {"climbing path", {name, config_ini, {"../outside", AE_IFREG, "evil"}}, "目录外的路径"},
        {"climbing inside root",
         {name, config_ini, root_dir, {"root/../../outside", AE_IFREG, "evil"}},
         "目录外的路径"},
        {"absolute link", {name, config_ini, root_dir, {"root/pw", AE_IFLNK, "", "/etc/passwd"}}, "目录外的链接"},
        {"link leaving the root",
         {name, config_ini, root_dir, {"root/up", AE_IFLNK, "", "../config.ini"}},
         "目录外的链接"},
        {"link among the certificates", {name, config_ini, {"certs/x/a.pem", AE_IFLNK, "", "b.pem"}}, "目录外的链接"},
        {"hard link out", {name, config_ini, root_dir, {"root/h", AE_IFREG, "", outside, true}}, "目录外的链接"},
        {"hard link to the config",
         {name, config_ini, root_dir, {"root/h", AE_IFREG, "", "config.ini", true}},
         "目录外的链接"},
        {"unknown entry", {name, config_ini, {"run.sh", AE_IFREG, "rm -rf ~"}}, "未知条目"},
        {"fifo", {name, config_ini, root_dir, {"root/pipe", AE_IFIFO}}, "不支持的文件"},
        {"no config", {name, root_dir}, "没有 config.ini"},
        {"config climbing out",
         {name, {"config.ini", AE_IFREG, config + "[log]\nenable=1\ndir=../../../outside\nname=x\n"}, root_dir},
         "路径越出目录：log/dir"},
    };
    // Each case gets a fresh archive, root and site name numbered from 1, so a leftover of one
    // case cannot pass or spoil the checks of another.
    int number = 0;
    for (const hostile& each : cases) {
        const QString file = write_archive(QString("hostile%1.tar.gz").arg(++number), each.entries);
        const QString root = home_path(QString("imported%1").arg(number));
        const ctl_result result = run_ctl({"import", file, "--root", root, "--name", QString("h%1").arg(number)});
        EXPECT_EQ(1, result.status) << each.what;
        EXPECT_TRUE(result.err.startsWith("导入网站失败：")) << each.what << ": " << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(each.reason)))
            << each.what << ": " << result.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outside))) << each.what;
        // The root given with --root must not exist either, so a refused archive wrote nothing
        // there.
        EXPECT_FALSE(QFileInfo::exists(root)) << each.what;
    }
    ASSERT_TRUE(manager.sync());
    EXPECT_TRUE(manager.sites().empty());
    // No directory under site/ shows that no refused import left a partial site config behind.
    EXPECT_TRUE(QDir(data_root_path() + "/site").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // A path naming no file fails too, with status 1.
    const ctl_result not_an_archive = run_ctl({"import", home_path("missing.tar.gz")});
    EXPECT_EQ(1, not_an_archive.status);
}

} // namespace
