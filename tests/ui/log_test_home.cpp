/*
 * Test scaffolding for log data. log_writer opens or creates log.db in a directory, runs the log
 * table schema, and inserts, counts and queries rows, turning every database failure into a failed
 * expectation that carries the database's last error. log_home prepares a data root with core and
 * site directories and opens the registry database before each test, and removes every registered
 * site and closes that database after it. make_site registers a site and saves a configuration
 * that puts its web root and log directory under the test home.
 */
#include "tests/ui/log_test_home.h"

#include "app/data_root.h"
#include "app/ini_file.h"
#include "app/registry_database.h"
#include "engine/contract.h"
#include "tarn/file.h"

#include <gtest/gtest.h>

#include <vector>

namespace log_test {

log_writer::log_writer(const std::string& dir)
{
    tarn::create_dirs(dir);
    EXPECT_TRUE(db_.open(dir + "/log.db")) << db_.last_error();
    // The viewer's worker writes the same file meanwhile.
    EXPECT_TRUE(db_.exec("PRAGMA busy_timeout = 5000")) << db_.last_error();
    EXPECT_TRUE(db_.exec(engine::log_table_schema)) << db_.last_error();
}

void log_writer::add(const entry& e)
{
    // All four values are bound as text; flag is converted from its number.
    EXPECT_TRUE(db_.exec_bound("INSERT INTO log (type, flag, content, create_at) VALUES (?, ?, ?, ?)",
                               {e.type, std::to_string(e.flag), e.content, e.create_at}))
        << db_.last_error();
}

void log_writer::add_many(int count, int type, const std::string& create_at, const std::string& prefix)
{
    // One transaction around all inserts, so the rows become visible together at COMMIT.
    EXPECT_TRUE(db_.exec("BEGIN"));
    for (int n = 1; n <= count; ++n)
        add({std::to_string(type), create_at, prefix + std::to_string(n)});
    EXPECT_TRUE(db_.exec("COMMIT")) << db_.last_error();
}

int log_writer::count(const std::string& condition)
{
    std::vector<tarn::sqlite::row> rows;
    EXPECT_TRUE(db_.query("SELECT COUNT(*) AS n FROM log WHERE " + condition, rows)) << db_.last_error();
    // The count comes back as text and is parsed with stoi; -1 means the query did not give
    // exactly one row.
    return rows.size() == 1 ? std::stoi(rows.front()["n"]) : -1;
}

bool log_writer::exec(const std::string& sql)
{
    const bool done = db_.exec(sql);
    EXPECT_TRUE(done) << db_.last_error();
    return done;
}

std::vector<tarn::sqlite::row> log_writer::rows(const std::string& query)
{
    std::vector<tarn::sqlite::row> result;
    EXPECT_TRUE(db_.query(query, result)) << db_.last_error();
    return result;
}

void log_home::SetUp()
{
    gui_test::SetUp();
    tarn::create_dirs(data_root() + "/core");
    tarn::create_dirs(data_root() + "/site");
    ASSERT_TRUE(open_registry_database()) << registry_database().last_error();
}

void log_home::TearDown()
{
    // Leaves the registry empty for the next test, which may reuse the same names.
    for (const auto& entry : registry().sites())
        registry().remove(entry.first);
    registry_database().close();
    gui_test::TearDown();
}

std::string log_home::make_dir(const std::string& relative) const
{
    tarn::create_dirs(path(relative));
    return path(relative);
}

std::string log_home::log_dir(const QString& name) const
{
    return path("logs/" + name.toStdString());
}

std::shared_ptr<entity::website> log_home::make_site(const QString& name, bool logging)
{
    auto site = registry().add(name);
    EXPECT_TRUE(site) << registry().last_error();
    // On failure the null pointer is returned after the failed expectation, so the caller sees it
    // rather than crashing here.
    if (!site)
        return site;
    // One flag drives both log/enable and log/sqlite, so a site made with logging false writes no
    // log database.
    const QString flag = logging ? QStringLiteral("1") : QStringLiteral("0");
    // Every site shares the fixture's port and the domain demo.test; the web root is created now,
    // the log directory only by a log_writer.
    site->save_config({{"website/dir", QString::fromStdString(make_dir("web/" + name.toStdString()))},
                       {"website/domain", "demo.test"},
                       {"demo.test/port", QString::number(site_port_.get())},
                       {"log/enable", flag},
                       {"log/sqlite", flag},
                       {"log/dir", QString::fromStdString(log_dir(name))},
                       {"log/name", "%Y%m%d.log"}});
    return site;
}

} // namespace log_test
