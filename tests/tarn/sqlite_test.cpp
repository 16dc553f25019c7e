/*
 * Exercises tarn::sqlite against real files in a temporary home, where each test starts with a
 * fresh data.db holding a websites table whose name column is UNIQUE. Rows come back as text keyed
 * by column name and are appended to the caller's vector. Any failure sets last_error, and a later
 * success leaves that message in place. Plain and bound statements, read-only opening, reopening
 * on another path and a closed connection are all held to the same rules for messages and rows.
 */
#include "tarn/sqlite.h"

#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

using rows = std::vector<tarn::sqlite::row>;

class sqlite : public test_support::temp_home {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that path() already points into the temporary home when the
        // database is opened.
        temp_home::SetUp();
        ASSERT_TRUE(db.open(path("data.db")));
        ASSERT_TRUE(db.exec("CREATE TABLE websites (id INTEGER PRIMARY KEY, name TEXT UNIQUE)"));
    }

    tarn::sqlite db;
};

TEST_F(sqlite, query_of_an_empty_table_succeeds_with_no_rows)
{
    rows result;
    EXPECT_TRUE(db.query("SELECT * FROM websites", result));
    EXPECT_TRUE(result.empty());
}

TEST_F(sqlite, counting_query_yields_one_row_keyed_by_the_expression)
{
    // Two statements go in one exec call, so exec must run text that holds several statements.
    ASSERT_TRUE(db.exec("INSERT INTO websites (name) VALUES ('a'); INSERT INTO websites (name) VALUES ('b')"));
    rows result;
    ASSERT_TRUE(db.query("SELECT COUNT(*) FROM websites", result));
    // COUNT(*) comes back as the text "2", keyed by the expression text itself.
    EXPECT_EQ((rows{{{"COUNT(*)", "2"}}}), result);
}

TEST_F(sqlite, rows_hold_text_values_with_null_as_empty_and_the_later_duplicate_column)
{
    rows result;
    ASSERT_TRUE(db.query("SELECT NULL AS n, '' AS e, 7 AS i, 1 AS d, 2 AS d "
                         "UNION ALL SELECT 'x', 'y', -3, 4, 5",
                         result));
    // Columns are listed by name. Each d holds 2 or 5, the later of the two columns named d. NULL
    // reads as the same empty text as ''.
    const rows expected = {
        {{"d", "2"}, {"e", ""}, {"i", "7"}, {"n", ""}},
        {{"d", "5"}, {"e", "y"}, {"i", "-3"}, {"n", "x"}},
    };
    EXPECT_EQ(expected, result);
}

TEST_F(sqlite, query_appends_to_the_rows_it_is_given)
{
    rows result = {{{"kept", "1"}}};
    ASSERT_TRUE(db.query("SELECT 5 AS v", result));
    EXPECT_EQ((rows{{{"kept", "1"}}, {{"v", "5"}}}), result);
}

TEST_F(sqlite, statements_run_in_order_until_the_first_failure_whose_message_stays)
{
    // The first insert is applied before the syntax error stops the run, and the third statement
    // never runs, so only 'a' is found below.
    EXPECT_FALSE(
        db.exec("INSERT INTO websites (name) VALUES ('a'); SELEC 1; INSERT INTO websites (name) VALUES ('b')"));
    EXPECT_EQ("near \"SELEC\": syntax error", db.last_error());
    rows result;
    ASSERT_TRUE(db.query("SELECT name FROM websites", result));
    EXPECT_EQ((rows{{{"name", "a"}}}), result);
    // A later success leaves the message of the failure.
    EXPECT_EQ("near \"SELEC\": syntax error", db.last_error());

    // A failing query replaces the kept message with its own.
    EXPECT_FALSE(db.query("SELECT * FROM missing", result));
    EXPECT_EQ("no such table: missing", db.last_error());
}

TEST_F(sqlite, last_insert_rowid_names_the_new_row_and_is_zero_when_closed)
{
    // The explicit id 41 makes the next automatic key 42, one past the largest id.
    ASSERT_TRUE(db.exec("INSERT INTO websites (id, name) VALUES (41, 'a')"));
    EXPECT_EQ(41, db.last_insert_rowid());
    ASSERT_TRUE(db.exec("INSERT INTO websites (name) VALUES ('b')"));
    EXPECT_EQ(42, db.last_insert_rowid());
    db.close();
    // Once closed, the connection reports 0 instead of the last id.
    EXPECT_EQ(0, db.last_insert_rowid());
}

TEST_F(sqlite, closed_connection_answers_false_and_keeps_the_last_error)
{
    EXPECT_FALSE(db.exec("bad"));
    const std::string failure = db.last_error();
    db.close();
    EXPECT_FALSE(db.is_open());
    rows result;
    EXPECT_FALSE(db.exec("SELECT 1"));
    EXPECT_FALSE(db.query("SELECT 1", result));
    EXPECT_FALSE(db.exec_bound("SELECT ?", {"1"}));
    EXPECT_TRUE(result.empty());
    // Calls on a closed connection fail without setting a message, so the one from "bad" stays.
    EXPECT_EQ(failure, db.last_error());
}

TEST_F(sqlite, opening_a_second_path_closes_the_first_connection)
{
    // An open write transaction holds the first file's lock until closed.
    ASSERT_TRUE(db.exec("BEGIN EXCLUSIVE; INSERT INTO websites (name) VALUES ('pending')"));
    // Opening second.db must release data.db and its exclusive lock. The pending insert was never
    // committed, so 'written' is the only row the other connection finds.
    ASSERT_TRUE(db.open(path("second.db")));
    rows result;
    // The new file has no tables, so sqlite_master is empty.
    EXPECT_TRUE(db.query("SELECT name FROM sqlite_master", result));
    EXPECT_TRUE(result.empty());

    tarn::sqlite other;
    ASSERT_TRUE(other.open(path("data.db")));
    // This insert would fail with a busy error if the first connection still held its lock.
    EXPECT_TRUE(other.exec("INSERT INTO websites (name) VALUES ('written')")) << other.last_error();
    ASSERT_TRUE(other.query("SELECT name FROM websites", result));
    EXPECT_EQ((rows{{{"name", "written"}}}), result);
}

TEST_F(sqlite, open_fails_in_a_missing_directory_and_a_foreign_file_fails_at_first_use)
{
    tarn::sqlite missing;
    EXPECT_FALSE(missing.open(path("no such dir/data.db")));
    EXPECT_FALSE(missing.is_open());
    EXPECT_EQ("unable to open database file", missing.last_error());

    // These 4096 bytes are not a database; open still succeeds, and the error shows only at the
    // first read.
    write_file("notes.db", std::string(4096, 'x'));
    tarn::sqlite foreign;
    ASSERT_TRUE(foreign.open(path("notes.db")));
    EXPECT_FALSE(foreign.exec("SELECT * FROM sqlite_master"));
    EXPECT_EQ("file is not a database", foreign.last_error());
}

TEST_F(sqlite, read_only_connections_read_but_neither_create_nor_write)
{
    tarn::sqlite missing;
    // A read-only open must not create the missing file, as the exists check below confirms.
    EXPECT_FALSE(missing.open_read_only(path("absent.db"), 0));
    EXPECT_FALSE(missing.is_open());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("absent.db"))));

    ASSERT_TRUE(db.exec("INSERT INTO websites (name) VALUES ('a')"));
    tarn::sqlite reader;
    ASSERT_TRUE(reader.open_read_only(path("data.db"), 0)) << reader.last_error();
    rows result;
    EXPECT_TRUE(reader.query("SELECT name FROM websites", result));
    EXPECT_EQ((rows{{{"name", "a"}}}), result);
    EXPECT_FALSE(reader.exec("INSERT INTO websites (name) VALUES ('b')"));
    EXPECT_EQ("attempt to write a readonly database", reader.last_error());
}

TEST_F(sqlite, bound_text_stays_data_however_it_looks)
{
    // The quote, statement separator, comment marker and non-ASCII text must all be stored exactly
    // as given when bound.
    const std::string hostile = "x'); DROP TABLE websites; -- \"名\"";
    ASSERT_TRUE(db.exec_bound("INSERT INTO websites (name) VALUES (?)", {hostile}));
    ASSERT_TRUE(db.exec_bound("UPDATE websites SET name = ? WHERE name = ?", {hostile + "!", hostile}));
    rows result;
    ASSERT_TRUE(db.query("SELECT name FROM websites", result));
    EXPECT_EQ((rows{{{"name", hostile + "!"}}}), result);
}

TEST_F(sqlite, bound_query_rows_match_the_plain_query_with_the_text_kept_as_data)
{
    const std::string hostile = "x' OR '1'='1";
    ASSERT_TRUE(db.exec_bound("INSERT INTO websites (name) VALUES (?)", {hostile}));
    ASSERT_TRUE(db.exec("INSERT INTO websites (name) VALUES ('y')"));
    rows bound = {{{"kept", "1"}}};
    // bound starts with a kept row, to show that query_bound appends just as query does.
    ASSERT_TRUE(db.query_bound("SELECT id, name, NULL AS n FROM websites WHERE name = ?", {hostile}, bound));
    rows plain = {{{"kept", "1"}}};
    // This is the same literal with each quote doubled, so both queries select the one matching
    // row.
    ASSERT_TRUE(db.query("SELECT id, name, NULL AS n FROM websites WHERE name = 'x'' OR ''1''=''1'", plain));
    EXPECT_EQ(plain, bound);
    // Two rows: the kept one plus the single match.
    EXPECT_EQ(2u, bound.size());
    rows none;
    EXPECT_FALSE(db.query_bound("SELECT * FROM nowhere WHERE name = ?", {"a"}, none));
    EXPECT_EQ("no such table: nowhere", db.last_error());
}

TEST_F(sqlite, bound_statement_failures_set_the_last_error)
{
    ASSERT_TRUE(db.exec_bound("INSERT INTO websites (name) VALUES (?)", {"a"}));
    struct row {
        std::string sql;
        std::vector<std::string> params;
        std::string error;
    };
    // Each case fails in its own way: a duplicate of the unique name, a missing table, and too few
    // or too many parameters for the one placeholder.
    const std::vector<row> cases = {
        {"INSERT INTO websites (name) VALUES (?)", {"a"}, "UNIQUE constraint failed: websites.name"},
        {"INSERT INTO nowhere VALUES (?)", {"a"}, "no such table: nowhere"},
        {"INSERT INTO websites (name) VALUES (?)", {}, "bind parameter count mismatch: statement has 1, given 0"},
        {"INSERT INTO websites (name) VALUES (?)",
         {"b", "c"},
         "bind parameter count mismatch: statement has 1, given 2"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(db.exec_bound(c.sql, c.params)) << c.sql;
        EXPECT_EQ(c.error, db.last_error());
    }
    rows result;
    ASSERT_TRUE(db.query("SELECT COUNT(*) FROM websites", result));
    // Only the first insert's row exists, so no failing case wrote anything.
    EXPECT_EQ((rows{{{"COUNT(*)", "1"}}}), result);
}

} // namespace
