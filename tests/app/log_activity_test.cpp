// The dashboard's hours: requests and errors per local hour over the day
// ending with the current hour, read incrementally from log databases the
// tests write, old and new, and databases that go away or are locked.

#include "app/log_activity.h"
#include "engine/contract.h"
#include "tarn/sqlite.h"
#include "tests/support/temp_home.h"

#include <QFile>

#include <string>

namespace {

const char* const old_schema = "CREATE TABLE log (id INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER, "
                               "flag INTEGER DEFAULT 0, content TEXT, create_at TEXT)";

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromUtf8(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class log_activity_test : public test_support::temp_home {
protected:
    void SetUp() override
    {
        temp_home::SetUp();
        file = path("log.db");
        open(engine::log_table_schema);
    }

    void open(const char* schema)
    {
        ASSERT_TRUE(db.open(file)) << db.last_error();
        ASSERT_TRUE(db.exec(schema)) << db.last_error();
    }

    // A request answered with `status` (type success, or error for 5xx).
    void request(const std::string& when, int status)
    {
        ASSERT_TRUE(db.exec_bound("INSERT INTO log (type, content, create_at, client_addr, status, bytes_sent, "
                                  "duration_ms) VALUES (?, 'GET / x', ?, '127.0.0.1', ?, 10, 1)",
                                  {status >= 500 ? "3" : "1", when, std::to_string(status)}))
            << db.last_error();
    }
    // An entry that is no request, of `type`.
    void entry(const std::string& when, int type)
    {
        ASSERT_TRUE(db.exec_bound("INSERT INTO log (type, content, create_at) VALUES (?, 'text', ?)",
                                  {std::to_string(type), when}))
            << db.last_error();
    }

    std::string file;
    tarn::sqlite db;
    log_activity activity;
};

// The day of 2024-03-02 10:30 runs from 2024-03-01 11:00 (hour 0) to
// 2024-03-02 10:59 (hour 23), across midnight.
TEST_F(log_activity_test, rows_fall_into_their_local_hour_at_hour_edges_and_across_midnight)
{
    const QDateTime now = at("2024-03-02 10:30:00");
    request("2024-03-01 10:59:59", 200); // the hour before the day
    request("2024-03-01 11:00:00", 200); // hour 0
    request("2024-03-01 12:59:59", 200); // hour 1
    request("2024-03-01 13:00:00", 500); // hour 2, an error too
    entry("2024-03-01 13:59:59", 3);     // hour 2, an error, no request
    entry("2024-03-01 13:30:00", 6);     // neither
    request("2024-03-01 23:59:59", 404); // hour 12
    request("2024-03-02 00:00:00", 200); // hour 13
    request("2024-03-02 10:29:59", 200); // hour 23
    activity.look(file, now);

    day_counts expected{};
    expected[0] = {1, 0};
    expected[1] = {1, 0};
    expected[2] = {1, 2};
    expected[12] = {1, 0};
    expected[13] = {1, 0};
    expected[23] = {1, 0};
    EXPECT_EQ(expected, activity.day(file, hours_of_day(now)));
    EXPECT_EQ(day_counts{}, activity.day(path("never.db"), hours_of_day(now)));

    // An hour later the oldest hour has left the day, and the rest moved up.
    day_counts later{};
    later[0] = {1, 0};
    later[1] = {1, 2};
    later[11] = {1, 0};
    later[12] = {1, 0};
    later[22] = {1, 0};
    activity.look(file, now.addSecs(3600));
    EXPECT_EQ(later, activity.day(file, hours_of_day(now.addSecs(3600))));
}

// A look reads only what was written since the last one: a row changed
// after it was counted is not counted again, a new one is counted once.
TEST_F(log_activity_test, each_look_reads_only_the_entries_above_the_last_one_seen)
{
    const QDateTime now = at("2024-03-02 10:30:00");
    request("2024-03-02 10:00:00", 200);
    activity.look(file, now);
    ASSERT_TRUE(db.exec("UPDATE log SET status = NULL, type = 3"));
    request("2024-03-02 10:10:00", 200);
    activity.look(file, now);
    activity.look(file, now);
    EXPECT_EQ((hour_counts{2, 0}), activity.day(file, hours_of_day(now))[23]);
}

// A log.db an older engine made has no status: its entries count as errors
// or nothing, never as requests.
TEST_F(log_activity_test, an_old_log_without_request_columns_counts_only_its_errors)
{
    ASSERT_TRUE(db.exec("DROP TABLE log"));
    ASSERT_TRUE(db.exec(old_schema));
    const QDateTime now = at("2024-03-02 10:30:00");
    entry("2024-03-02 10:00:00", 3);
    entry("2024-03-02 10:00:01", 1);
    activity.look(file, now);
    EXPECT_EQ((hour_counts{0, 1}), activity.day(file, hours_of_day(now))[23]);
}

// A database that goes away takes its hours with it; one made anew in its
// place (its ids starting again) is read from its start.
TEST_F(log_activity_test, a_log_that_disappears_or_is_made_anew_starts_over)
{
    const QDateTime now = at("2024-03-02 10:30:00");
    for (int i = 0; i < 3; ++i)
        request("2024-03-02 10:00:00", 200);
    activity.look(file, now);
    ASSERT_EQ((hour_counts{3, 0}), activity.day(file, hours_of_day(now))[23]);

    db.close();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    activity.look(file, now);
    EXPECT_EQ(day_counts{}, activity.day(file, hours_of_day(now)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file))) << "a look creates nothing";

    open(engine::log_table_schema);
    request("2024-03-02 10:00:00", 500);
    activity.look(file, now);
    EXPECT_EQ((hour_counts{1, 1}), activity.day(file, hours_of_day(now))[23]);

    // Replaced between two looks by one with fewer entries than were seen.
    request("2024-03-02 10:00:00", 200);
    activity.look(file, now);
    db.close();
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    open(engine::log_table_schema);
    request("2024-03-02 09:00:00", 200);
    activity.look(file, now);
    EXPECT_EQ(hour_counts{}, activity.day(file, hours_of_day(now))[23]);
    EXPECT_EQ((hour_counts{1, 0}), activity.day(file, hours_of_day(now))[22]);
}

// A database locked past the short wait keeps what was counted; the look
// after the lock has gone adds what was written meanwhile, once.
TEST_F(log_activity_test, a_locked_log_keeps_its_hours_and_is_read_once_free_again)
{
    const QDateTime now = at("2024-03-02 10:30:00");
    request("2024-03-02 10:00:00", 200);
    activity.look(file, now);

    ASSERT_TRUE(db.exec("BEGIN EXCLUSIVE"));
    request("2024-03-02 10:05:00", 200);
    activity.look(file, now);
    EXPECT_EQ((hour_counts{1, 0}), activity.day(file, hours_of_day(now))[23]);

    ASSERT_TRUE(db.exec("COMMIT"));
    activity.look(file, now);
    EXPECT_EQ((hour_counts{2, 0}), activity.day(file, hours_of_day(now))[23]);
}

TEST_F(log_activity_test, keep_only_forgets_the_other_logs)
{
    const QDateTime now = at("2024-03-02 10:30:00");
    request("2024-03-02 10:00:00", 200);
    activity.look(file, now);
    activity.keep_only({file});
    EXPECT_EQ((hour_counts{1, 0}), activity.day(file, hours_of_day(now))[23]);
    activity.keep_only({path("other.db")});
    EXPECT_EQ(day_counts{}, activity.day(file, hours_of_day(now)));
}

} // namespace
