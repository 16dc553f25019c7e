// The manager's block in a hosts file, on temporary files: adding, adding
// again, removing, the lines around the block kept byte for byte, a file
// changed between the read and the rename, the backup and the file's mode.

#include "app/hosts_block.h"

#include "tests/support/temp_home.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

class hosts_file : public test_support::temp_home {
protected:
    std::string hosts() const { return path("hosts"); }
    std::string text() const { return read_file("hosts"); }
};

const std::string foreign = "127.0.0.1\tlocalhost\n::1 localhost ip6-localhost\n# the user's own\n";

std::string block(const std::vector<std::string>& names)
{
    std::string text = std::string(hosts_block::begin_line) + "\n";
    for (const std::string& name : names)
        text += "127.0.0.1 " + name + "\n::1 " + name + "\n";
    return text + hosts_block::end_line + "\n";
}

TEST(hosts_text, adds_once_removes_and_keeps_every_line_outside_the_block)
{
    const std::string added = hosts_block::with_names(foreign, {"demo.test", "b.test"});
    EXPECT_EQ(added, foreign + block({"demo.test", "b.test"}));
    EXPECT_EQ(hosts_block::names_in(added), (std::vector<std::string>{"demo.test", "b.test"}));
    // Again: nothing changes.
    EXPECT_EQ(hosts_block::with_names(added, {"b.test", "demo.test"}), added);

    // A line the user added below the block stays below it.
    const std::string with_after = added + "10.0.0.5 printer\n";
    EXPECT_EQ(hosts_block::with_names(with_after, {"c.test"}),
              foreign + block({"demo.test", "b.test", "c.test"}) + "10.0.0.5 printer\n");
    EXPECT_EQ(hosts_block::without_names(with_after, {"demo.test"}),
              foreign + block({"b.test"}) + "10.0.0.5 printer\n");
    // The last name out takes the block with it.
    EXPECT_EQ(hosts_block::without_names(with_after, {"demo.test", "b.test"}), foreign + "10.0.0.5 printer\n");
    // A begin line whose end was removed by hand is no block: its lines stay
    // the user's.
    const std::string unended = std::string(hosts_block::begin_line) + "\n10.0.0.5 printer\n";
    EXPECT_EQ(hosts_block::with_names(unended, {"demo.test"}), unended + block({"demo.test"}));
    EXPECT_EQ(hosts_block::without_names(unended + block({"demo.test"}), {"demo.test"}), unended);
    // A name the block does not hold: the text as it was, even without a
    // last line end.
    EXPECT_EQ(hosts_block::without_names("127.0.0.1 localhost", {"demo.test"}), "127.0.0.1 localhost");
}

TEST_F(hosts_file, edits_the_file_in_place_of_the_old_one_with_its_mode_and_a_backup)
{
    write_file("hosts", foreign);
    ASSERT_EQ(::chmod(hosts().c_str(), 0644), 0);

    EXPECT_EQ(hosts_block::edit_file(hosts(), hosts_block::edit::add, {"demo.test"}), "");
    EXPECT_EQ(text(), foreign + block({"demo.test"}));
    EXPECT_EQ(read_file("hosts.velquin-backup"), foreign);
    struct stat info {};
    ASSERT_EQ(::stat(hosts().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    EXPECT_EQ(hosts_block::edit_file(hosts(), hosts_block::edit::add, {"demo.test"}), "");
    EXPECT_EQ(text(), foreign + block({"demo.test"}));

    EXPECT_EQ(hosts_block::edit_file(hosts(), hosts_block::edit::remove, {"demo.test"}), "");
    EXPECT_EQ(text(), foreign);
    EXPECT_EQ(read_file("hosts.velquin-backup"), foreign + block({"demo.test"}));

    EXPECT_NE(hosts_block::edit_file(path("missing"), hosts_block::edit::add, {"demo.test"}), "");
}

TEST_F(hosts_file, a_file_changed_after_the_read_is_never_overwritten_with_what_was_read)
{
    write_file("hosts", foreign);
    const std::string read = text();
    // Another program adds a line after the read.
    write_file("hosts", foreign + "10.0.0.5 printer\n");
    std::string error;
    EXPECT_EQ(hosts_block::replace_file(hosts(), read, hosts_block::with_names(read, {"demo.test"}), error),
              hosts_block::replace_outcome::changed_meanwhile);
    EXPECT_EQ(text(), foreign + "10.0.0.5 printer\n");

    // The edit reads again and keeps both.
    EXPECT_EQ(hosts_block::edit_file(hosts(), hosts_block::edit::add, {"demo.test"}), "");
    EXPECT_EQ(text(), foreign + "10.0.0.5 printer\n" + block({"demo.test"}));
}

} // namespace
