/*
 * Tests the registry of websites against the websites table in data.db, through the fixture's
 * `manager`, with an id and a name per row. Each test changes sites through the manager or through
 * SQL of its own, then compares the two views the helpers give: the table read straight from the
 * database, and the manager's in-memory map of shared records. A row with an empty name is a
 * provisional site, and `load` drops such rows. Records returned by `add`, `find` or `sites` stay
 * usable after the manager drops them. The last test opens a second sqlite connection to show what
 * `sync` takes in from it.
 */
#include "app/data_root.h"
#include "app/registry_database.h"
#include "tests/app/app_home.h"

#include <QDir>
#include <QFile>

#include <string>
#include <vector>

namespace {

// Builds on app_home, from which the tests use `manager`, `registry_database()`, `path()`,
// `write_file()` and `data_root_path()`.
class registry : public app_test::app_home {
protected:
    // The table's rows as id -> name, straight from data.db.
    std::map<std::string, std::string> table()
    {
        std::vector<tarn::sqlite::row> rows;
        // EXPECT rather than ASSERT, so a failed query is recorded and the helper still returns,
        // with an empty map.
        EXPECT_TRUE(registry_database().query("SELECT id, name FROM websites", rows));
        // Keys are the id column as text, so tests compare against "1", "3" and not numbers.
        std::map<std::string, std::string> names;
        for (auto& row : rows)
            names[row["id"]] = row["name"];
        return names;
    }

    // Reads `sites()`, an id-to-shared-record map, so this is what the manager holds, not what the
    // table holds.
    std::map<std::int32_t, QString> names(website_manager& registry)
    {
        std::map<std::int32_t, QString> names;
        for (const auto& [id, site] : registry.sites())
            names[id] = site->name;
        return names;
    }
};

TEST_F(registry, load_drops_abandoned_creations_and_keeps_the_named_sites)
{
    // Row 2 has an empty name: a provisional site that was never named. `load` must drop it from
    // memory and delete its row.
    ASSERT_TRUE(registry_database().exec("INSERT INTO websites (id, name) VALUES (1, 'alpha'), (2, ''), (3, 'beta')"));
    ASSERT_TRUE(manager.load()) << manager.last_error();
    const std::map<std::int32_t, QString> expected{{1, "alpha"}, {3, "beta"}};
    EXPECT_EQ(expected, names(manager));
    const std::map<std::string, std::string> rows{{"1", "alpha"}, {"3", "beta"}};
    EXPECT_EQ(rows, table());
}

TEST_F(registry, load_fails_with_the_sqlite_message_when_the_table_cannot_be_read)
{
    ASSERT_TRUE(registry_database().exec("DROP TABLE websites"));
    EXPECT_FALSE(manager.load());
    // `last_error` carries the sqlite message as it is, with nothing added.
    EXPECT_EQ("no such table: websites", manager.last_error());
}

TEST_F(registry, add_of_a_taken_name_fails_and_inserts_nothing)
{
    ASSERT_TRUE(manager.add("alpha"));
    // A failed `add` returns a null pointer rather than throwing.
    EXPECT_EQ(nullptr, manager.add("alpha"));
    EXPECT_EQ("已存在同名网站", manager.last_error());
    EXPECT_EQ(1u, table().size());
    EXPECT_EQ(1u, manager.sites().size());
}

TEST_F(registry, one_provisional_site_with_an_empty_name_at_a_time)
{
    // An empty name counts as a name, so a second provisional site collides with the first.
    // Renaming the first frees the empty name again.
    const auto provisional = manager.add("");
    ASSERT_TRUE(provisional);
    EXPECT_EQ(nullptr, manager.add(""));
    EXPECT_EQ("已存在同名网站", manager.last_error());
    ASSERT_TRUE(manager.rename(provisional->id, "named"));
    EXPECT_TRUE(manager.add(""));
}

TEST_F(registry, names_with_quotes_are_stored_and_reloaded_unchanged)
{
    // Quotes and SQL text must be bound as values. The ids expected below follow insertion order
    // on a fresh table: 1 to 3 here, then 4 for "plain".
    const QString names_in[] = {"it's", "x'); DROP TABLE websites; --", QString::fromUtf8("网站 \"一\"")};
    for (const auto& name : names_in)
        ASSERT_TRUE(manager.add(name)) << manager.last_error();
    const auto renamed = manager.add("plain");
    ASSERT_TRUE(manager.rename(renamed->id, "o'clock'; DELETE FROM websites; --"));

    // A second manager reading the same data.db. Its background work is stopped and waited for
    // before its records are compared.
    website_manager reloaded;
    ASSERT_TRUE(reloaded.load()) << reloaded.last_error();
    reloaded.request_stop();
    reloaded.wait();
    const std::map<std::int32_t, QString> expected{
        {1, names_in[0]}, {2, names_in[1]}, {3, names_in[2]}, {4, "o'clock'; DELETE FROM websites; --"}};
    EXPECT_EQ(expected, names(reloaded));
}

TEST_F(registry, a_new_site_after_removing_the_highest_id_reuses_it_without_leftovers)
{
    ASSERT_TRUE(manager.add("alpha"));
    const auto beta = manager.add("beta");
    // Alpha took id 1, so beta gets 2. The steps below depend on this.
    ASSERT_EQ(2, beta->id);
    ASSERT_TRUE(beta->save_config({{"website/dir", "/srv"}}));
    // Writes the site's engine copy, the file the check below reaches through `data_root_path()`.
    write_file(".velquin/core/velquin_2.exe", "copy");

    // Removal moves site/2 into the trash with its config.ini and deletes the engine copy. It also
    // drops the record and the row.
    manager.remove(2);
    EXPECT_FALSE(QDir(data_root_path() + "/site/2").exists());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(path(".local/share/Trash/files/2/config.ini"))));
    EXPECT_FALSE(QFile::exists(data_root_path() + "/core/velquin_2.exe"));
    EXPECT_EQ(nullptr, manager.find(2));
    EXPECT_EQ(1u, table().size());

    // With id 2 gone, the next id is again 2. Gamma must not pick up beta's config.
    const auto gamma = manager.add("gamma");
    ASSERT_TRUE(gamma);
    EXPECT_EQ(2, gamma->id);
    EXPECT_FALSE(QFile::exists(gamma->config_path()));
    EXPECT_TRUE(gamma->load_config().isEmpty());
}

TEST_F(registry, remove_of_an_unknown_id_does_nothing)
{
    ASSERT_TRUE(manager.add("alpha"));
    const auto rows = table();
    // Id 7 was never added, so both the table and the map must stay as they were.
    manager.remove(7);
    EXPECT_EQ(rows, table());
    EXPECT_EQ(1u, manager.sites().size());
}

TEST_F(registry, rename_updates_the_table_and_the_record_the_caller_holds)
{
    // `held` shares the manager's record, so a rename shows through it without another look-up.
    const auto held = manager.add("alpha");
    ASSERT_TRUE(manager.add("beta"));
    ASSERT_TRUE(manager.rename(held->id, "gamma"));
    EXPECT_EQ("gamma", held->name);
    EXPECT_EQ("gamma", table()[std::to_string(held->id)]);

    // Another site's name is refused, and so is the name the site already has. An unknown id gives
    // the not-found message. No failure changes the held name.
    EXPECT_FALSE(manager.rename(held->id, "beta"));
    EXPECT_EQ("已存在同名网站", manager.last_error());
    EXPECT_FALSE(manager.rename(held->id, "gamma"));
    EXPECT_EQ("已存在同名网站", manager.last_error());
    EXPECT_FALSE(manager.rename(99, "delta"));
    EXPECT_EQ("未找到该网站,请重启网站管理器后重试。", manager.last_error());
    EXPECT_EQ("gamma", held->name);
}

TEST_F(registry, name_exists_ignores_the_excepted_site_only)
{
    const auto alpha = manager.add("alpha");
    // The second argument excepts that id from the search. With 0, alpha's own name counts. The
    // match is case-sensitive, so "Alpha" is not found.
    EXPECT_TRUE(manager.name_exists("alpha", 0));
    EXPECT_FALSE(manager.name_exists("alpha", alpha->id));
    EXPECT_FALSE(manager.name_exists("Alpha", 0));
}

TEST_F(registry, a_copy_taken_before_remove_still_holds_the_removed_record)
{
    const auto alpha = manager.add("alpha");
    // A copy of the map keeps the shared records alive. After `remove` the kept record is not
    // running and has no config on disk.
    const auto copy = manager.sites();
    manager.remove(alpha->id);
    ASSERT_EQ(1u, copy.count(alpha->id));
    const auto& kept = copy.at(alpha->id);
    EXPECT_EQ("alpha", kept->name);
    EXPECT_FALSE(kept->is_running());
    EXPECT_TRUE(kept->load_config().isEmpty());
    EXPECT_TRUE(manager.sites().empty());
}

} // namespace

// Another process (the command line) writes data.db through a connection of
// its own; the registry takes in its named sites and deletions on the next
// sync, leaves its provisional rows alone and keeps its own records.
TEST_F(registry, sync_takes_in_what_another_connection_changed)
{
    const auto own = manager.add("own");
    ASSERT_TRUE(own);
    const auto provisional_own = manager.add(QString());
    ASSERT_TRUE(provisional_own);
    ASSERT_TRUE(manager.sync()) << manager.last_error();
    // The generation before another connection writes. Each sync that changes the records must
    // change it.
    const unsigned before = manager.generation();

    tarn::sqlite other;
    ASSERT_TRUE(other.open(data_root() + "/data.db"));
    // Row 40 is named and row 41 is provisional. The sync takes in 40 and leaves 41 out, while
    // keeping the manager's own provisional site.
    ASSERT_TRUE(other.exec("INSERT INTO websites (id, name) VALUES (40, 'from_ctl'), (41, '')"));
    ASSERT_TRUE(manager.sync()) << manager.last_error();
    EXPECT_NE(before, manager.generation());
    const std::map<std::int32_t, QString> added{{own->id, "own"}, {provisional_own->id, ""}, {40, "from_ctl"}};
    EXPECT_EQ(added, names(manager));
    const auto taken_in = manager.find(40);
    ASSERT_TRUE(taken_in);

    // Unchanged table: the same records, no new generation.
    const unsigned unchanged = manager.generation();
    // The table is unchanged, so the generation and the record object for 40 must both stay the
    // same.
    ASSERT_TRUE(manager.sync());
    EXPECT_EQ(unchanged, manager.generation());
    EXPECT_EQ(taken_in, manager.find(40));

    // Naming row 41 brings it in. Deleting 40 and `own` elsewhere drops both, while `taken_in`
    // keeps its last name.
    ASSERT_TRUE(other.exec("UPDATE websites SET name = 'named_later' WHERE id = 41"));
    ASSERT_TRUE(other.exec("DELETE FROM websites WHERE id IN (40, " + std::to_string(own->id) + ")"));
    ASSERT_TRUE(manager.sync());
    const std::map<std::int32_t, QString> after{{provisional_own->id, ""}, {41, "named_later"}};
    EXPECT_EQ(after, names(manager));
    EXPECT_EQ("from_ctl", taken_in->name) << "a dropped record stays valid for its holder";
}
