/*
 * Tests for tarn's file layer on a POSIX system. They cover whole-file reads and writes, the file
 * class's open and read failures, atomic replacement, existence checks, directory creation and
 * listing, copying and cloning, and removal either into the user's trash or for good. The
 * temp_home helpers path, write_file, read_file and home name, fill and inspect files under one
 * scratch home. Several cases capture stdout to check the single line a failing call prints.
 */
#include "tarn/error.h"
#include "tarn/file.h"
#include "tarn/trash.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The process environment, handed to posix_spawn so the spawned program inherits it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One empty fixture per group gives each group its own suite name over the same temp_home setup.
class file : public test_support::temp_home {};
class file_status : public test_support::temp_home {};
class create_dirs : public test_support::temp_home {};
class copy_file : public test_support::temp_home {};
class clone_file : public test_support::temp_home {};
class list_dir : public test_support::temp_home {};
class remove_dir : public test_support::temp_home {};

// Sorted file names of one directory, so a case can assert that exactly the expected entries are
// present, with no leftover temporary, whatever order the directory yields.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    return st.st_mode & 07777;
}

TEST_F(file, read_all_of_missing_and_empty_files_gives_no_bytes)
{
    write_file("empty", "");
    for (const std::string name : {"missing", "empty"}) {
        const tarn::buffer bytes = tarn::read_all(path(name));
        EXPECT_EQ(0u, bytes.length()) << name;
        // A missing file and an empty file both give length 0 and capacity 1024. Only the
        // out-parameter form tells them apart: false for missing, true for empty.
        EXPECT_EQ(1024u, bytes.capacity()) << name;
    }
    tarn::buffer out;
    EXPECT_FALSE(tarn::read_all(path("missing"), out));
    EXPECT_TRUE(tarn::read_all(path("empty"), out));
}

TEST_F(file, read_all_into_a_buffer_replaces_its_bytes)
{
    write_file("data.bin", std::string("a\0b\xff", 4));
    // Starts longer than the file, so the check shows that no old tail survives.
    tarn::buffer out(std::string("older and longer"));
    ASSERT_TRUE(tarn::read_all(path("data.bin"), out));
    // The bytes include a NUL and 0xff, so the round trip must be binary rather than C-string
    // based.
    EXPECT_EQ(std::string("a\0b\xff", 4), out.to_string());
}

TEST_F(file, a_directory_is_not_a_readable_file)
{
    ASSERT_TRUE(fs::create_directory(path("dir")));
    EXPECT_EQ(0u, tarn::read_all(path("dir")).length());
    tarn::buffer out;
    EXPECT_FALSE(tarn::read_all(path("dir"), out));
    EXPECT_FALSE(tarn::write_all(path("dir"), "x", 1));
}

TEST_F(file, write_all_creates_replaces_and_empties)
{
    ASSERT_TRUE(tarn::write_all(path("new.txt"), "fresh", 5));
    EXPECT_EQ("fresh", read_file("new.txt"));

    write_file("long.txt", "a much longer old content");
    ASSERT_TRUE(tarn::write_all(path("long.txt"), tarn::buffer(std::string("short"))));
    EXPECT_EQ("short", read_file("long.txt"));

    // A length of 0 or a null pointer both truncate the file to empty instead of failing.
    ASSERT_TRUE(tarn::write_all(path("long.txt"), "ignored", 0));
    EXPECT_EQ("", read_file("long.txt"));
    ASSERT_TRUE(tarn::write_all(path("long.txt"), nullptr, 3));
    EXPECT_EQ("", read_file("long.txt"));
}

TEST_F(file, write_all_into_a_missing_directory_fails)
{
    EXPECT_FALSE(tarn::write_all(path("no/such/dir/f.txt"), "x", 1));
    // No parent directories are created on the way.
    EXPECT_FALSE(fs::exists(path("no")));
}

TEST_F(file, open_failures_and_their_last_error)
{
    tarn::file f;
    // A second argument of true opens read-only. A missing file then fails silently: no last error
    // is set and no file is created.
    EXPECT_FALSE(f.open(path("missing"), true));
    EXPECT_EQ("", f.last_error());
    EXPECT_FALSE(fs::exists(path("missing")));

    const std::string unreachable = path("no/dir/f.txt");
    // Opening for writing creates the file, so only a missing directory makes it fail, and the
    // path appears in the text.
    EXPECT_FALSE(f.open(unreachable, false));
    EXPECT_EQ("Failed to open or create file: " + unreachable, f.last_error());
    EXPECT_FALSE(f.is_open());

    // A later success keeps the text of the failure.
    ASSERT_TRUE(f.open(path("created"), false));
    EXPECT_TRUE(fs::exists(path("created")));
    EXPECT_EQ("Failed to open or create file: " + unreachable, f.last_error());
}

TEST_F(file, reading_past_the_end_gives_no_bytes_and_says_so)
{
    write_file("short.txt", "abc");
    tarn::file f;
    ASSERT_TRUE(f.open(path("short.txt"), true));
    EXPECT_EQ(3u, f.size());
    // Asking for 10 bytes of a 3-byte file fails as a whole; the 3 available bytes are not
    // returned.
    const tarn::buffer bytes = f.read(10);
    EXPECT_EQ(0u, bytes.length());
    EXPECT_EQ("read failed,size:10", f.last_error());
    // The stream is usable again after the failed read.
    EXPECT_EQ(3u, f.size());
}

TEST_F(file, clear_of_a_read_only_file_throws)
{
    write_file("kept.txt", "content");
    tarn::file f;
    ASSERT_TRUE(f.open(path("kept.txt"), true));
    try {
        f.clear();
        FAIL() << "no exception";
    } catch (const tarn::exception& e) {
        EXPECT_STREQ("The file is read-only and cannot be clear", e.what());
    }
    EXPECT_EQ("content", read_file("kept.txt"));
}

TEST_F(file, write_all_atomic_replaces_the_file_and_leaves_no_temporary)
{
    write_file("site/config.ini", "[old]\nkey=value with more text\n");
    ASSERT_EQ(0, ::chmod(path("site/config.ini").c_str(), 0640));
    // The replacement keeps the old file's 0640 mode. The listing afterwards holds only
    // config.ini, so any temporary used on the way is gone.
    ASSERT_TRUE(tarn::write_all_atomic(path("site/config.ini"), "[new]\n"));
    EXPECT_EQ("[new]\n", read_file("site/config.ini"));
    EXPECT_EQ(0640u, mode_of(path("site/config.ini")));
    EXPECT_EQ(std::vector<std::string>{"config.ini"}, names_in(path("site")));

    EXPECT_TRUE(tarn::write_all_atomic(path("site/new.json"), "{}"));
    EXPECT_EQ("{}", read_file("site/new.json"));
    EXPECT_FALSE(tarn::write_all_atomic(path("missing/new.json"), "{}"));
}

// A new file gets what the umask leaves of 0666, as one an editor makes; a
// link stays a link and its target is replaced; what may not be written is
// left as it was, with no temporary beside it.
TEST_F(file, write_all_atomic_makes_new_files_follows_links_and_refuses_what_it_may_not_write)
{
    fs::create_directories(path("site"));
    // With umask 022, 0666 & ~022 = 0644. The old mask is restored right away so later cases see
    // it.
    const mode_t mask = ::umask(022);
    EXPECT_TRUE(tarn::write_all_atomic(path("site/fresh.ini"), "a", false));
    EXPECT_EQ(0644u, mode_of(path("site/fresh.ini")));
    ::umask(mask);

    write_file("real/config.ini", "old");
    ASSERT_EQ(0, ::symlink(path("real/config.ini").c_str(), path("site/linked.ini").c_str()));
    ASSERT_TRUE(tarn::write_all_atomic(path("site/linked.ini"), "new"));
    EXPECT_TRUE(fs::is_symlink(path("site/linked.ini")));
    EXPECT_EQ("new", read_file("real/config.ini"));
    // The target's directory still holds only config.ini, so no temporary is left beside the
    // target.
    EXPECT_EQ(std::vector<std::string>{"config.ini"}, names_in(path("real")));

    write_file("site/locked.ini", "kept");
    ASSERT_EQ(0, ::chmod(path("site/locked.ini").c_str(), 0444));
    // Root may write anything.
    if (::geteuid() != 0) {
        // A 0444 file is refused and keeps its content, even though a rename in its writable
        // directory could have replaced it.
        EXPECT_FALSE(tarn::write_all_atomic(path("site/locked.ini"), "lost"));
        EXPECT_EQ("kept", read_file("site/locked.ini"));
    }
    ASSERT_TRUE(tarn::create_dirs(path("site/dir.ini")));
    EXPECT_FALSE(tarn::write_all_atomic(path("site/dir.ini"), "lost"));
    // Exactly these four names remain, so neither refused write left a temporary behind.
    EXPECT_EQ((std::vector<std::string>{"dir.ini", "fresh.ini", "linked.ini", "locked.ini"}), names_in(path("site")));
}

TEST_F(file_status, tells_files_from_directories)
{
    write_file("dir/f.txt", "x");
    struct query_case {
        std::string relative;
        bool is_file;
        bool is_dir;
    };
    // A path below a regular file is neither a file nor a directory, since a file cannot be a
    // directory component.
    for (const query_case& c : {query_case{"dir/f.txt", true, false}, query_case{"dir", false, true},
                                query_case{"missing", false, false}, query_case{"dir/f.txt/below", false, false}}) {
        EXPECT_EQ(c.is_file, tarn::file_exists(path(c.relative))) << c.relative;
        EXPECT_EQ(c.is_dir, tarn::dir_exists(path(c.relative))) << c.relative;
    }
}

TEST_F(file_status, failure_is_printed_and_answered_false)
{
    // A 300-byte name exceeds the 255-byte name limit, so the query fails with a system error
    // rather than a plain not-found.
    const std::string too_long = path(std::string(300, 'n'));
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tarn::file_exists(too_long));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, output.find("File name too long")) << output;
    EXPECT_EQ('\n', output.back());
}

TEST_F(create_dirs, creates_missing_levels_only)
{
    ASSERT_TRUE(fs::create_directory(path("one")));
    EXPECT_TRUE(tarn::create_dirs(path("one/two/three")));
    EXPECT_TRUE(fs::is_directory(path("one/two/three")));
    EXPECT_FALSE(tarn::create_dirs(path("one/two/three")));
    // A trailing slash still creates the last level; an empty path is refused.
    EXPECT_TRUE(tarn::create_dirs(path("with/trailing/")));
    EXPECT_TRUE(fs::is_directory(path("with/trailing")));
    EXPECT_FALSE(tarn::create_dirs(""));
}

TEST_F(create_dirs, through_a_file_prints_one_line)
{
    write_file("plain", "x");
    const std::string target = path("plain/sub");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(tarn::create_dirs(target));
    const std::string output = testing::internal::GetCapturedStdout();
    // Only the tail of the line is fixed. Exactly one newline means the whole failure prints a
    // single line.
    const std::string tail = "\tfilepath:" + target + " create_parent_dir:1\n";
    ASSERT_GE(output.size(), tail.size());
    EXPECT_EQ(tail, output.substr(output.size() - tail.size())) << output;
    EXPECT_EQ(1, std::count(output.begin(), output.end(), '\n'));
}

TEST_F(copy_file, replaces_the_target_and_keeps_permission_bits)
{
    write_file("core/velquin.exe", "#!/bin/sh\necho new\n");
    ASSERT_EQ(0, ::chmod(path("core/velquin.exe").c_str(), 0755));
    write_file("core/velquin_7.exe", "an older and longer engine copy");
    ASSERT_EQ(0, ::chmod(path("core/velquin_7.exe").c_str(), 0600));

    // The 0600 target gets both the source's bytes and its 0755 mode, and no extra file is left in
    // the directory.
    ASSERT_TRUE(tarn::copy_file(path("core/velquin.exe"), path("core/velquin_7.exe")));
    EXPECT_EQ("#!/bin/sh\necho new\n", read_file("core/velquin_7.exe"));
    EXPECT_EQ(0755u, mode_of(path("core/velquin_7.exe")));
    EXPECT_EQ((std::vector<std::string>{"velquin.exe", "velquin_7.exe"}), names_in(path("core")));
}

TEST_F(copy_file, failures_leave_the_target_alone)
{
    write_file("target", "kept");
    EXPECT_FALSE(tarn::copy_file(path("missing"), path("target")));
    EXPECT_EQ("kept", read_file("target"));
    write_file("source", "data");
    EXPECT_FALSE(tarn::copy_file(path("source"), path("no/dir/target")));
    EXPECT_EQ((std::vector<std::string>{"source", "target"}), names_in(home()));
}

TEST_F(copy_file, replaces_a_running_executable)
{
    // Copies sleep into home, so the running program comes from a path the test may overwrite.
    ASSERT_TRUE(tarn::copy_file("/bin/sleep", path("velquin_7.exe")));
    pid_t child = 0;
    const std::string program = path("velquin_7.exe");
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(0, posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ));

    // Copies over the program while it runs. Opening a running executable for writing fails with
    // ETXTBSY, so success shows the copy did not write into it in place.
    const bool copied = tarn::copy_file("/bin/sleep", program);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child is killed and reaped before any check, so a failed expectation cannot leave it
    // running.
    EXPECT_TRUE(copied);
    EXPECT_EQ(0755u, mode_of(program) & 0777);
}

TEST_F(list_dir, empty_directory_has_only_dot_entries)
{
    ASSERT_TRUE(fs::create_directory(path("empty")));
    // The stale entry must be gone afterwards, so list_dir starts from an empty map.
    std::map<std::string, bool> entries{{"stale", false}};
    EXPECT_TRUE(tarn::list_dir(path("empty"), entries));
    EXPECT_EQ((std::map<std::string, bool>{{".", true}, {"..", true}}), entries);
}

TEST_F(list_dir, marks_directories_and_links_to_them)
{
    // Longer than the 195 bytes the Windows version could list.
    const std::string dir = path(std::string(200, 'd'));
    write_file(std::string(200, 'd') + "/file.txt", "x");
    fs::create_directory(dir + "/sub");
    // A link to a directory is also flagged true, so the flag follows links.
    fs::create_directory_symlink(dir + "/sub", dir + "/link");
    std::map<std::string, bool> entries;
    EXPECT_TRUE(tarn::list_dir(dir + "/", entries));
    const std::map<std::string, bool> expected{
        {".", true}, {"..", true}, {"file.txt", false}, {"sub", true}, {"link", true}};
    EXPECT_EQ(expected, entries);
}

TEST_F(list_dir, what_cannot_be_listed_yields_the_path)
{
    write_file("plain", "x");
    for (const std::string& target : {path("missing"), path("plain")}) {
        std::map<std::string, bool> entries{{"stale", true}};
        EXPECT_FALSE(tarn::list_dir(target, entries));
        // On failure the map holds one entry, the path itself, flagged false, replacing whatever
        // was there.
        EXPECT_EQ((std::map<std::string, bool>{{target, false}}), entries);
    }
}

TEST_F(remove_dir, moves_a_tree_into_the_trash)
{
    write_file("site/7/config.ini", "[website]\n");
    write_file("site/7/deep/er/f.txt", "x");
    // The tree is moved, not deleted. Its files appear under Trash/files with the directory's own
    // name, and a .trashinfo file records its origin and deletion time.
    ASSERT_TRUE(tarn::remove_dir(path("site/7")));
    EXPECT_FALSE(fs::exists(path("site/7")));

    // The fixture's XDG_DATA_HOME is home/.local/share.
    EXPECT_EQ("[website]\n", read_file(".local/share/Trash/files/7/config.ini"));
    EXPECT_EQ("x", read_file(".local/share/Trash/files/7/deep/er/f.txt"));
    const std::string info = read_file(".local/share/Trash/info/7.trashinfo");
    EXPECT_EQ(0u, info.find("[Trash Info]\n")) << info;
    EXPECT_NE(std::string::npos, info.find("Path=" + path("site/7") + "\n")) << info;
    EXPECT_NE(std::string::npos, info.find("DeletionDate=")) << info;
}

TEST_F(remove_dir, missing_path_is_false)
{
    EXPECT_FALSE(tarn::remove_dir(path("site/8")));
    EXPECT_FALSE(fs::exists(path(".local/share/Trash/info/8.trashinfo")));
}

TEST_F(remove_dir, unusable_trash_is_false_and_moves_nothing)
{
    // A plain file where the Trash directory belongs.
    write_file(".local/share/Trash", "");
    write_file("work/site/9/config.ini", "[website]\n");
    const fs::path old_cwd = fs::current_path();
    // Running from inside work lets the last check catch anything made relative to the working
    // directory, such as work/files.
    fs::current_path(path("work"));
    const bool removed = tarn::remove_dir(path("work/site/9"));
    // The old working directory is restored before any check, so a failed expectation does not
    // strand later cases in work.
    fs::current_path(old_cwd);

    EXPECT_FALSE(removed);
    EXPECT_EQ("[website]\n", read_file("work/site/9/config.ini"));
    EXPECT_FALSE(fs::exists(path("work/files")));
}

TEST_F(remove_dir, delete_tree_removes_for_good_and_never_follows_links)
{
    write_file("core/velquin.exe", "engine");
    write_file("core/module/.install/7/init.lua", "x");
    write_file("outside/kept.txt", "kept");
    // The link points outside the tree; deleting the tree must remove the link and leave its
    // target.
    fs::create_directory_symlink(path("outside"), path("core/module/link"));
    EXPECT_TRUE(tarn::delete_tree(path("core")));
    // symlink_status, so a dangling link left at core would still count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path("core"))));
    EXPECT_EQ("kept", read_file("outside/kept.txt"));
    EXPECT_FALSE(fs::exists(path(".local/share/Trash/files/core")));

    // A second call on the missing tree still returns true, and a single file counts as a tree.
    EXPECT_TRUE(tarn::delete_tree(path("core")));
    write_file("single.zip", "z");
    EXPECT_TRUE(tarn::delete_tree(path("single.zip")));
    EXPECT_FALSE(fs::exists(path("single.zip")));
}

} // namespace

namespace {

// Whether two paths hold one file's data without a second copy of it: the
// same file (a hard link), or on a file system that shares blocks (btrfs,
// XFS), where a clone cannot be told from a copy by its inode.
bool shares_data(const std::string& a, const std::string& b)
{
    struct stat first {
    }, second{};
    struct statfs system {};
    // Any failing stat or statfs call answers false.
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0 || ::statfs(a.c_str(), &system) != 0)
        return false;
    constexpr long btrfs = 0x9123683e, xfs = 0x58465342;
    // On btrfs or XFS any pair counts, since a reflink clone keeps its own inode. Elsewhere only a
    // hard link (same device and inode) passes.
    return (first.st_dev == second.st_dev && first.st_ino == second.st_ino) || system.f_type == btrfs
        || system.f_type == xfs;
}

TEST_F(clone_file, replaces_the_target_without_a_second_copy_of_the_data)
{
    write_file("core/velquin.exe", std::string(1 << 20, 'e'));
    ASSERT_EQ(0, ::chmod(path("core/velquin.exe").c_str(), 0755));
    write_file("core/velquin_7.exe", "an older engine copy");
    ASSERT_EQ(0, ::chmod(path("core/velquin_7.exe").c_str(), 0600));

    // Twice: the second time the target already is the source's data.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(tarn::clone_file(path("core/velquin.exe"), path("core/velquin_7.exe"))) << round;
        EXPECT_EQ(std::string(1 << 20, 'e'), read_file("core/velquin_7.exe")) << round;
        EXPECT_EQ(0755u, mode_of(path("core/velquin_7.exe"))) << round;
        EXPECT_TRUE(shares_data(path("core/velquin.exe"), path("core/velquin_7.exe"))) << round;
        EXPECT_EQ((std::vector<std::string>{"velquin.exe", "velquin_7.exe"}), names_in(path("core"))) << round;
    }

    // A new engine (installed under a new inode) reaches the copy at the next clone.
    write_file("core/new.exe", "new engine");
    // The rename puts a new inode at the source path, and the earlier target still holds the old
    // megabyte, so it was not tied to the path.
    ASSERT_EQ(0, ::rename(path("core/new.exe").c_str(), path("core/velquin.exe").c_str()));
    EXPECT_EQ(std::string(1 << 20, 'e'), read_file("core/velquin_7.exe"));
    ASSERT_TRUE(tarn::clone_file(path("core/velquin.exe"), path("core/velquin_7.exe")));
    EXPECT_EQ("new engine", read_file("core/velquin_7.exe"));
}

TEST_F(clone_file, copies_across_file_systems_and_fails_like_copy_file)
{
    // Memory's file system, where neither a clone nor a link reaches the home.
    char source[] = "/dev/shm/velquin_clone_XXXXXX";
    // mkstemp replaces the XXXXXX and creates the file, giving a unique source outside home's file
    // system.
    const int fd = ::mkstemp(source);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(9, ::write(fd, "elsewhere", 9));
    ::close(fd);
    EXPECT_TRUE(tarn::clone_file(source, path("copy.exe")));
    ::unlink(source);
    // Read back after the source was unlinked, so the target holds the bytes itself.
    EXPECT_EQ("elsewhere", read_file("copy.exe"));
    write_file("target", "kept");
    EXPECT_FALSE(tarn::clone_file(path("missing"), path("target")));
    EXPECT_EQ("kept", read_file("target"));
    write_file("source", "data");
    EXPECT_FALSE(tarn::clone_file(path("source"), path("no/dir/target")));
    // The failures left nothing behind: only the copy and the two files written here remain.
    EXPECT_EQ((std::vector<std::string>{"copy.exe", "source", "target"}), names_in(home()));
}

} // namespace
