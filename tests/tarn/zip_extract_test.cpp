/*
 * Tests tarn::zip_extract and its entry-name normalisation. Archives are built with the test
 * support builder inside a temporary home, unpacked into home/out, and the resulting tree,
 * contents, permissions and times are compared. Each failure code is checked together with what
 * stays on disk: a refused or failed extraction leaves no destination it created, keeps files that
 * were already there and removes what the failed walk wrote. Some tests patch archive bytes after
 * building, so that records understate sizes or data is damaged.
 */
#include "tarn/zip_extract.h"
#include "tests/support/temp_home.h"
#include "tests/support/zip_builder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using test_support::zip_entry;

class zip_extract : public test_support::temp_home {
protected:
    // Builds the archive home/archive.zip and unpacks it into home/out.
    int unpack(const std::vector<zip_entry>& entries)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns int. A build failure still fails the test.
        EXPECT_TRUE(test_support::build_zip(archive(), entries));
        return tarn::zip_extract(archive(), out());
    }

    std::string archive() const { return path("archive.zip"); }
    std::string out() const { return path("out"); }
    std::string out(const std::string& relative) const { return out() + "/" + relative; }
};

// Every path below dir, relative to it, sorted; directories end in '/'.
std::vector<std::string> tree_of(const std::string& dir)
{
    std::vector<std::string> found;
    // A missing directory gives an empty list, so tests can check that nothing was created.
    if (!fs::exists(dir))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Paths are made relative to dir so the expectations do not depend on where the temporary
        // home lives.
        const std::string relative = fs::relative(entry.path(), dir).string();
        found.push_back(entry.is_directory() ? relative + "/" : relative);
    }
    std::sort(found.begin(), found.end());
    return found;
}

mode_t permissions_of(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
    // Masks down to the rwx bits; the setuid and related bits are checked separately.
    return st.st_mode & 0777;
}

int open_descriptors()
{
    // Counts this process's open descriptors through /proc. The iterator's own descriptor is
    // counted on every call, so before and after still compare alike.
    const fs::directory_iterator fds("/proc/self/fd");
    return static_cast<int>(std::distance(fs::begin(fds), fs::end(fds)));
}

TEST(normalise_entry_name, drops_what_could_leave_the_destination)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"../../x", "x"},
        {"/a/./b", "a/b"},
        {"\\\\server\\share\\f", "server\\share\\f"},
        {"a//b/", "a/b/"},
        {"dir/", "dir/"},
        {"a/../b", "a/b"},
        {"..", ""},
        {"./", ""},
        {"x/..", "x/"},
        {"C:\\Windows\\f", "C:\\Windows\\f"},
        {"..\\..\\evil.dll", "evil.dll"},
        {"plain.txt", "plain.txt"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(expected, tarn::normalise_entry_name(name)) << name;
}

TEST_F(zip_extract, unpacks_nested_directories)
{
    ASSERT_EQ(0, unpack({{"dir/", ""}, {"dir/file.txt", "hello"}, {"dir/sub/deeper.txt", "deep"}}));
    EXPECT_EQ((std::vector<std::string>{"dir/", "dir/file.txt", "dir/sub/", "dir/sub/deeper.txt"}), tree_of(out()));
    EXPECT_EQ("hello", read_file("out/dir/file.txt"));
    EXPECT_EQ("deep", read_file("out/dir/sub/deeper.txt"));
}

TEST_F(zip_extract, names_never_leave_the_destination)
{
    // Every entry lands inside out: ../ and the leading slash are dropped, a/./../b.txt becomes
    // a/b.txt, and nothing appears beside out.
    ASSERT_EQ(0, unpack({{"../evil.dll", "e"}, {"/abs/x", "a"}, {"a/./../b.txt", "b"}}));
    EXPECT_EQ((std::vector<std::string>{"a/", "a/b.txt", "abs/", "abs/x", "evil.dll"}), tree_of(out()));
    EXPECT_EQ("e", read_file("out/evil.dll"));
    EXPECT_EQ("a", read_file("out/abs/x"));
    EXPECT_FALSE(fs::exists(path("evil.dll")));
}

TEST_F(zip_extract, backslashes_separate_directories)
{
    // Backslashes become real directories on extraction, even though normalise_entry_name keeps
    // them in the name.
    ASSERT_EQ(0, unpack({{"lib\\lua\\init.lua", "return {}"}, {"bin\\", ""}}));
    EXPECT_EQ((std::vector<std::string>{"bin/", "lib/", "lib/lua/", "lib/lua/init.lua"}), tree_of(out()));
    EXPECT_EQ("return {}", read_file("out/lib/lua/init.lua"));
}

TEST_F(zip_extract, skips_unix_symbolic_links)
{
    // The link entry's data is its target. The entry is skipped without failing the walk, and the
    // file after it is still written.
    ASSERT_EQ(0, unpack({{"link", "/etc/passwd", false, S_IFLNK | 0777}, {"after.txt", "still here"}}));
    struct stat st {};
    EXPECT_NE(0, ::lstat(out("link").c_str(), &st));
    EXPECT_EQ((std::vector<std::string>{"after.txt"}), tree_of(out()));
}

// Sets the process umask for one test and puts the old one back.
class scoped_umask {
public:
    // umask returns the previous mask, which is kept so the destructor can restore it.
    explicit scoped_umask(mode_t mask) : old_(::umask(mask)) {}
    ~scoped_umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST_F(zip_extract, restores_unix_permission_bits_under_the_umask)
{
    // Expected mode bits per umask. Under 022, 0777 becomes 0755 and 0640 stays 0640, while the
    // entry without a Unix mode gets 0644 like a newly made file. Under 077 each mode loses every
    // group and other bit.
    const struct {
        mode_t umask;
        mode_t exe, world, setuid, notes, dos, dir;
    } cases[] = {
        {022, 0755, 0755, 0755, 0640, 0644, 0755},
        {077, 0700, 0700, 0700, 0600, 0600, 0700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        // out is cleared between cases so each round creates the files anew under its own umask.
        fs::remove_all(out());
        const scoped_umask mask(c.umask);
        ASSERT_EQ(0,
                  unpack({{"velquin.exe", "#!/bin/sh\n", false, S_IFREG | 0755},
                          {"world.lua", "w", false, S_IFREG | 0777},
                          {"setuid.exe", "s", false, S_IFREG | S_ISUID | S_ISGID | S_ISVTX | 0755},
                          {"notes.txt", "n", false, S_IFREG | 0640},
                          {"from_dos.txt", "d"},
                          {"lib/", "", false, S_IFDIR | 0777}}));
        struct stat st {};
        ASSERT_EQ(0, ::stat(out("setuid.exe").c_str(), &st));
        // The setuid, setgid and sticky bits are dropped, whatever the archive asks for.
        EXPECT_EQ(0u, st.st_mode & (S_ISUID | S_ISGID | S_ISVTX));
        EXPECT_EQ(c.exe, permissions_of(out("velquin.exe")));
        EXPECT_EQ(c.world, permissions_of(out("world.lua")));
        EXPECT_EQ(c.setuid, permissions_of(out("setuid.exe")));
        EXPECT_EQ(c.notes, permissions_of(out("notes.txt")));
        EXPECT_EQ(c.dos, permissions_of(out("from_dos.txt")));
        EXPECT_EQ(c.dir, permissions_of(out("lib")));
    }
}

// The outside of a zip bomb: a few bytes that declare 10 GiB. Refused
// before anything is written, by the limit or by the free space.
TEST_F(zip_extract, a_zip_bomb_stops_at_the_limit_with_nothing_left_behind)
{
    constexpr std::uint64_t ten_gib = std::uint64_t(10) << 30;
    ASSERT_TRUE(test_support::build_declaring_zip(archive(), "lib/bomb.bin", ten_gib));
    // The archive stays under 1 KiB, so only the declared size can trigger the refusal.
    ASSERT_LT(fs::file_size(archive()), 1024u);
    EXPECT_EQ(-27, tarn::zip_extract(archive(), out()));
    EXPECT_FALSE(fs::exists(out()));

    // An existing destination keeps what it held and gains nothing.
    write_file("out/kept.txt", "kept");
    // A limit one byte below the declared size is enough to refuse.
    EXPECT_EQ(-27, tarn::zip_extract(archive(), out(), ten_gib - 1));
    EXPECT_EQ((std::vector<std::string>{"kept.txt"}), tree_of(out()));

    // Within the limit but not within any disk.
    ASSERT_TRUE(test_support::build_declaring_zip(archive(), "huge.bin", std::uint64_t(1) << 60));
    // Even with the largest possible limit, 1 << 60 bytes exceeds free space, which gives -28
    // instead.
    EXPECT_EQ(-28, tarn::zip_extract(archive(), out(), std::numeric_limits<std::uint64_t>::max()));
    EXPECT_EQ((std::vector<std::string>{"kept.txt"}), tree_of(out()));
}

TEST_F(zip_extract, the_limit_counts_the_declared_sizes_of_all_entries)
{
    const std::vector<zip_entry> entries{{"a/one.bin", std::string(600, '1')}, {"a/two.bin", std::string(600, '2')}};
    ASSERT_TRUE(test_support::build_zip(archive(), entries));
    // Two 600-byte entries declare 1200 in all: 1199 is refused and 1200 accepted, so the sum is
    // compared and a limit equal to it passes.
    EXPECT_EQ(-27, tarn::zip_extract(archive(), out(), 1199));
    EXPECT_FALSE(fs::exists(out()));
    EXPECT_EQ(0, tarn::zip_extract(archive(), out(), 1200));
    EXPECT_EQ((std::vector<std::string>{"a/", "a/one.bin", "a/two.bin"}), tree_of(out()));
}

// An archive that understates an entry's size: the bytes written count
// against the limit, whatever the records say.
TEST_F(zip_extract, the_limit_counts_the_bytes_written_when_the_records_understate_them)
{
    ASSERT_TRUE(
        test_support::build_zip(archive(), {{"first.txt", "first"}, {"big.bin", std::string(5000, 'b'), true}}));
    std::fstream zip(archive(), std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    const auto understate = [&](const std::string& signature, std::size_t size_at) {
        // Tries each occurrence of the signature and rewrites the first whose size field reads
        // 5000, which leaves first.txt's records alone.
        for (auto at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            if (bytes.compare(at + size_at, 4, std::string("\x88\x13\0\0", 4)) != 0) // 5000
                continue;
            zip.seekp(static_cast<std::streamoff>(at + size_at));
            zip.write("\x64\0\0\0", 4); // 100
            return true;
        }
        return false;
    };
    // In the ZIP format the uncompressed size sits at offset 22 of a local file header and at
    // offset 24 of a central directory record.
    ASSERT_TRUE(understate("PK\x03\x04", 22));
    ASSERT_TRUE(understate("PK\x01\x02", 24));
    zip.close();

    // The records now declare 5 + 100 = 105 bytes, well within 1000, yet writing big.bin's real
    // 5000 bytes must hit the limit, and the partial output is removed.
    EXPECT_EQ(-27, tarn::zip_extract(archive(), out(), 1000));
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(zip_extract, gives_files_the_entry_modification_time)
{
    std::tm when{};
    when.tm_year = 2021 - 1900;
    when.tm_mon = 4;
    when.tm_mday = 17;
    when.tm_hour = 9;
    when.tm_min = 30;
    when.tm_sec = 12;
    when.tm_isdst = -1;
    // mktime reads the fields as local time; tm_isdst of -1 lets it decide on daylight saving.
    const std::time_t mtime = std::mktime(&when);
    ASSERT_EQ(0, unpack({{"dated.txt", "x", false, 0, mtime}}));
    struct stat st {};
    ASSERT_EQ(0, ::stat(out("dated.txt").c_str(), &st));
    EXPECT_EQ(mtime, st.st_mtime);
}

TEST_F(zip_extract, replaces_an_existing_file)
{
    write_file("out/dir/file.txt", "an older and much longer content");
    // A read-only file longer than the new content: the result must read exactly "new", with no
    // old tail left and despite the 0444 mode.
    ASSERT_EQ(0, ::chmod(out("dir/file.txt").c_str(), 0444));
    ASSERT_EQ(0, unpack({{"dir/file.txt", "new"}}));
    EXPECT_EQ("new", read_file("out/dir/file.txt"));
    EXPECT_EQ((std::vector<std::string>{"dir/", "dir/file.txt"}), tree_of(out()));
}

TEST_F(zip_extract, corrupted_entry_fails_and_leaves_the_target_alone)
{
    // Larger than one read, so the mismatch shows only after several reads.
    std::string data;
    for (int i = 0; data.size() < 3 * 1024 * 1024; ++i)
        data += "line " + std::to_string(i) + " of the stored engine\n";
    write_file("out/engine.bin", "the previous engine");
    ASSERT_TRUE(test_support::build_zip(archive(), {{"first.txt", "ok"}, {"engine.bin", data, true}}));

    std::fstream zip(archive(), std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    // Finds the entry's data in the archive bytes by its first 64 bytes.
    const auto at = bytes.find(data.substr(0, 64));
    ASSERT_NE(std::string::npos, at);
    // Damages the byte halfway through the data, so the earlier reads succeed and the mismatch
    // shows late.
    zip.seekp(static_cast<std::streamoff>(at + data.size() / 2));
    zip.put('#');
    zip.close();

    // The damage yields -19, and the existing engine.bin keeps its old contents.
    EXPECT_EQ(-19, tarn::zip_extract(archive(), out()));
    EXPECT_EQ("the previous engine", read_file("out/engine.bin"));
    // What the failed walk had written is deleted; what was there stays.
    EXPECT_EQ((std::vector<std::string>{"engine.bin"}), tree_of(out()));
}

TEST_F(zip_extract, not_a_zip_gives_minus_one_and_creates_nothing)
{
    // Plain text and an empty file are both rejected with -1.
    for (const std::string& content : {std::string("this is plain text, no archive"), std::string()}) {
        write_file("archive.zip", content);
        EXPECT_EQ(-1, tarn::zip_extract(archive(), out())) << content.size();
        EXPECT_FALSE(fs::exists(out()));
    }
    // A missing archive also gives -1.
    EXPECT_EQ(-1, tarn::zip_extract(path("missing.zip"), out()));
}

TEST_F(zip_extract, missing_arguments_give_minus_twenty_two)
{
    EXPECT_EQ(-22, tarn::zip_extract("", out()));
    EXPECT_EQ(-22, tarn::zip_extract(archive(), ""));
}

TEST_F(zip_extract, long_destination_gives_minus_two_and_closes_the_archive)
{
    ASSERT_TRUE(test_support::build_zip(archive(), {{"a.txt", "a"}}));
    std::string destination = out() + "/";
    // A destination of 260 characters is already too long, so it is refused with -2 before
    // anything is created.
    destination.resize(260, 'd');
    const int before = open_descriptors();
    EXPECT_EQ(-2, tarn::zip_extract(archive(), destination));
    // The descriptor count is unchanged, so the refusal left no archive handle open.
    EXPECT_EQ(before, open_descriptors());
    EXPECT_FALSE(fs::exists(out()));
}

TEST_F(zip_extract, an_entry_path_of_260_characters_ends_the_walk)
{
    // destination + '/' + name: 259 characters fit, 260 do not.
    const std::size_t room = 259 - (out().size() + 1);
    const std::string fits = "sub/" + std::string(room - 4, 'f');
    const std::string too_long = "sub/" + std::string(room - 3, 't');
    // The walk stops at the long entry, so later.txt is never reached.
    ASSERT_EQ(-2, unpack({{fits, "fits"}, {too_long, "too long"}, {"later.txt", "never"}}));
    // The walk's partial tree, destination included, is gone again.
    EXPECT_FALSE(fs::exists(out()));
    // The fitting entry on its own succeeds, which shows the failure came from the long one.
    ASSERT_EQ(0, unpack({{fits, "fits"}}));
    EXPECT_EQ("fits", read_file("out/" + fits));
}

TEST_F(zip_extract, a_file_in_the_way_of_a_directory_gives_minus_twenty_three)
{
    write_file("out/core", "a file, not a directory");
    // core exists as a file where the entry needs a directory, and that file is left as it was.
    EXPECT_EQ(-23, unpack({{"core/module/x.lua", "x"}}));
    EXPECT_EQ("a file, not a directory", read_file("out/core"));
}

} // namespace
