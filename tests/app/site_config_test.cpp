/*
 * Tests how a site's config.ini becomes the values a site reports: the access address, log paths,
 * the log database, and the cache between the file and its readers. Each test begins with one
 * site, "alpha", added by the fixture. `save_config` writes the file and updates the cache only
 * when the write succeeds. A cache of five or more entries is re-read from disk only by
 * `load_config`, while a smaller one is checked against the file on access. Tests change the file
 * behind the site's back with `ini_save`, or block it with a directory, to show which view a
 * reader gets.
 */
#include "app/data_root.h"
#include "tarn/strings.h"
#include "tests/app/app_home.h"

#include <QDir>
#include <QFile>

#include <ctime>
#include <filesystem>
#include <vector>

namespace {

class site_config : public app_test::app_home {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that `manager` exists. The ASSERT ends the test if the add
        // fails.
        app_home::SetUp();
        site = manager.add("alpha");
        ASSERT_TRUE(site);
    }

    std::shared_ptr<entity::website> site;
};

TEST_F(site_config, access_address_is_the_first_domain_and_its_port)
{
    struct address_case {
        config_map config;
        QString expected;
    };
    // Address is the first domain, a colon and that domain's port. With no port the colon stays.
    // An empty first domain (leading comma) or no config gives an empty address, even though
    // a.test has a port.
    const address_case cases[] = {
        {{{"website/domain", "a.example.com,b.example.com"}, {"a.example.com/port", "8080"}}, "a.example.com:8080"},
        {{{"website/domain", "solo.test"}}, "solo.test:"},
        {{{"website/domain", ",a.test"}, {"a.test/port", "80"}}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ASSERT_TRUE(site->save_config(c.config));
        EXPECT_EQ(c.expected, site->access_address());
    }
}

TEST_F(site_config, log_paths_exist_only_while_logging_is_on)
{
    // Noon on the fifth of March 2024, local time.
    std::tm noon{};
    noon.tm_year = 2024 - 1900;
    // tm_mon counts from zero, so 2 is March. A tm_isdst of -1 lets mktime decide daylight time,
    // keeping the result at local noon.
    noon.tm_mon = 2;
    noon.tm_mday = 5;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const std::time_t fifth_of_march = std::mktime(&noon);

    struct log_case {
        QString enable;
        QString dir;
        QString text_log;
    };
    // Only "1" turns logging on; "0", "true" and an absent key all leave both paths empty. With
    // logging on, %Y%m%d in log/name gives 20240305.log for the fifth.
    const log_case cases[] = {
        {"1", "/var/log/alpha", "/var/log/alpha/20240305.log"},
        {"0", "", ""},
        {"true", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("log/enable=" + c.enable.toStdString());
        config_map config{{"log/dir", "/var/log/alpha"}, {"log/name", "%Y%m%d.log"}};
        if (!c.enable.isEmpty())
            config.insert("log/enable", c.enable);
        ASSERT_TRUE(site->save_config(config));
        EXPECT_EQ(c.dir, site->log_dir());
        EXPECT_EQ(c.text_log, site->text_log_path(fifth_of_march));
    }
}

TEST_F(site_config, log_db_opens_nothing_while_logging_is_off)
{
    // The check before and after watches the root for a log.db, the file an empty log directory
    // joined with "/log.db" would name.
    ASSERT_FALSE(QFile::exists("/log.db")) << "a file /log.db exists before the test";
    // Off two ways: disabled with a directory, or enabled with an empty one.
    const config_map off[] = {
        {{"log/enable", "0"}, {"log/dir", QString::fromStdString(path("logs"))}},
        {{"log/enable", "1"}, {"log/dir", ""}},
    };
    for (const auto& config : off) {
        ASSERT_TRUE(site->save_config(config));
        auto db = site->log_db();
        EXPECT_FALSE(db->is_open());
        std::vector<tarn::sqlite::row> rows;
        // A closed database refuses queries, so no table is created or found.
        EXPECT_FALSE(db->query("SELECT COUNT(*) FROM log", rows));
    }
    EXPECT_FALSE(QFile::exists("/log.db"));
}

TEST_F(site_config, log_db_opens_log_db_in_the_log_directory_until_the_site_stops)
{
    const QString dir = QString::fromStdString(path("logs"));
    QDir().mkpath(dir);
    ASSERT_TRUE(site->save_config({{"log/enable", "1"}, {"log/dir", dir}}));
    {
        auto db = site->log_db();
        ASSERT_TRUE(db->is_open());
        EXPECT_TRUE(db->exec("CREATE TABLE log (id INTEGER, type INTEGER)"));
    }
    EXPECT_TRUE(QFile::exists(dir + "/log.db"));
    site->stop();
    // Closed by the stop: with its directory gone it cannot be opened again.
    ASSERT_TRUE(QDir(dir).removeRecursively());
    EXPECT_FALSE(site->log_db()->is_open());
}

TEST_F(site_config, save_config_creates_the_site_directory_and_reports_a_failed_write)
{
    // `add` creates no site directory; the first save creates it.
    ASSERT_FALSE(QDir(data_root_path() + "/site/" + QString::number(site->id)).exists());
    EXPECT_TRUE(site->save_config({{"website/dir", "/srv"}}));
    EXPECT_EQ(config_map({{"website/dir", "/srv"}}), ini_load(site->config_path()));

    // A directory where the file belongs cannot be replaced by the file.
    QFile::remove(site->config_path());
    // A directory at the config path makes the write fail.
    QDir().mkpath(site->config_path());
    EXPECT_FALSE(site->save_config({{"website/dir", "/www"}}));
}

TEST_F(site_config, a_failed_write_leaves_the_cache_with_the_saved_values)
{
    const config_map saved{{"website/dir", "/one"},
                           {"website/domain", "a.test"},
                           {"a.test/port", "1"},
                           {"log/enable", "0"},
                           {"mgr/watch_dog", "1"}};
    ASSERT_TRUE(site->save_config(saved));
    QFile::remove(site->config_path());
    QDir().mkpath(site->config_path());
    config_map unsaved = saved;
    unsaved["website/dir"] = "/two";
    unsaved["mgr/watch_dog"] = "0";
    // After the failed write the cache keeps the saved values: "/one" and watch_dog "1", not the
    // unsaved ones.
    EXPECT_FALSE(site->save_config(unsaved));
    EXPECT_EQ("/one", site->site_dir());
    EXPECT_EQ("1", site->config_value("mgr/watch_dog"));
}

TEST_F(site_config, a_full_cache_is_read_from_disk_only_by_load_config)
{
    // Five entries fill the cache, so a change written past the site is unseen until
    // `load_config`.
    const config_map five{{"website/dir", "/one"},
                          {"website/domain", "a.test"},
                          {"a.test/port", "1"},
                          {"log/enable", "0"},
                          {"mgr/watch_dog", "1"}};
    ASSERT_TRUE(site->save_config(five));
    config_map changed = five;
    changed["website/dir"] = "/two";
    ASSERT_TRUE(ini_save(site->config_path(), changed));
    EXPECT_EQ("/one", site->site_dir());
    EXPECT_EQ(changed, site->load_config());
    EXPECT_EQ("/two", site->site_dir());
}

TEST_F(site_config, a_cache_of_fewer_than_five_entries_is_read_from_disk_on_every_access)
{
    // One entry is below five, so the next access reads the file again.
    ASSERT_TRUE(site->save_config({{"website/dir", "/one"}}));
    ASSERT_TRUE(ini_save(site->config_path(), {{"website/dir", "/two"}}));
    EXPECT_EQ("/two", site->site_dir());
}

// The short file is read again only when it may have changed; every change
// is still seen at the next access: right after the last read, after the
// file had rested, with the same size, and with its modification time put
// back.
TEST_F(site_config, a_short_file_changed_at_any_time_is_seen_at_the_next_access)
{
    const std::string path = site->config_path().toStdString();
    // Longer than a file must rest before its look is trusted.
    const auto rest = [] { tarn::sleep_ms(2200); };
    ASSERT_TRUE(site->save_config({{"website/dir", "/aa"}}));
    EXPECT_EQ("/aa", site->site_dir());
    ASSERT_TRUE(ini_save(site->config_path(), {{"website/dir", "/bb"}}));
    EXPECT_EQ("/bb", site->site_dir()) << "at once";

    rest();
    EXPECT_EQ("/bb", site->site_dir());
    ASSERT_TRUE(ini_save(site->config_path(), {{"website/dir", "/cc"}}));
    // "/bb" and "/cc" have the same length, so a size check alone would miss this change.
    EXPECT_EQ("/cc", site->site_dir()) << "after a rest, same size";

    rest();
    EXPECT_EQ("/cc", site->site_dir());
    const auto modified = std::filesystem::last_write_time(path);
    ASSERT_TRUE(ini_save(site->config_path(), {{"website/dir", "/dd"}}));
    // The old modification time is put back, so a time check alone would miss the change.
    std::filesystem::last_write_time(path, modified);
    EXPECT_EQ("/dd", site->site_dir()) << "modification time put back";

    rest();
    EXPECT_EQ("/dd", site->site_dir());
    ASSERT_TRUE(QFile::remove(site->config_path()));
    // A removed file reads as no value, not as the last cached one.
    EXPECT_EQ("", site->site_dir()) << "file removed";
}

} // namespace
