#include "tarn/process.h"

#include "tarn/strings.h"
#include "tests/support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool eventually(const std::function<bool()>& condition)
{
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::vector<std::uint32_t> children_of_this_process()
{
    std::vector<std::uint32_t> ids;
    for (const auto& entry : tarn::list_processes()) {
        if (entry.parent_id == static_cast<std::uint32_t>(getpid()))
            ids.push_back(entry.id);
    }
    return ids;
}

class process : public test_support::temp_home {
protected:
    void TearDown() override
    {
        // Nothing started here may outlive a failed test.
        for (const auto id : started_) {
            if (tarn::process_path(id).rfind(home(), 0) == 0)
                tarn::terminate(id);
        }
        temp_home::TearDown();
    }

    // A copy of sleep named like a site's engine, in a directory with a space.
    std::string engine_copy()
    {
        const std::string copy = path("site dir/velquin_7.exe");
        fs::create_directories(path("site dir"));
        fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
        return copy;
    }

    std::uint32_t launch_detached(const std::string& program, const std::vector<std::string>& args)
    {
        std::uint64_t id = 0;
        EXPECT_TRUE(tarn::launch(program, home(), args, false, false, nullptr, &id));
        started_.push_back(static_cast<std::uint32_t>(id));
        return static_cast<std::uint32_t>(id);
    }

private:
    std::vector<std::uint32_t> started_;
};

TEST_F(process, detached_engine_copy_is_found_terminated_and_leaves_no_zombie)
{
    const std::string program = engine_copy();
    const std::uint32_t id = launch_detached(program, {"60"});
    ASSERT_NE(0u, id);
    // The launch helper is already reaped and the program is not our child.
    EXPECT_TRUE(children_of_this_process().empty());

    const std::vector<std::string> spellings = {
        program,
        tarn::to_upper(program),
        tarn::replace_char(program, '/', '\\'),
        tarn::replace_char(tarn::to_upper(program), '/', '\\'),
    };
    for (const auto& spelling : spellings)
        EXPECT_EQ(std::vector<std::uint32_t>{id}, tarn::find_processes(spelling)) << spelling;
    EXPECT_TRUE(tarn::is_alive(id));

    ASSERT_TRUE(tarn::terminate(id));
    EXPECT_TRUE(eventually([&] { return !tarn::is_alive(id); }));
    EXPECT_TRUE(eventually([&] { return tarn::find_processes(program).empty(); }));
    const pid_t reaped = waitpid(static_cast<pid_t>(id), nullptr, WNOHANG);
    const int reap_error = errno;
    EXPECT_EQ(-1, reaped);
    EXPECT_EQ(ECHILD, reap_error);
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(process, replaced_executable_still_finds_its_process)
{
    const std::string program = engine_copy();
    const std::uint32_t id = launch_detached(program, {"60"});
    ASSERT_NE(0u, id);
    // A running executable cannot be rewritten in place: it is deleted and
    // written anew, as a fresh engine copy is.
    fs::remove(program);
    engine_copy();

    EXPECT_EQ(program, tarn::process_path(id));
    EXPECT_EQ(std::vector<std::uint32_t>{id}, tarn::find_processes(program));
    EXPECT_TRUE(tarn::terminate(id));
}

TEST_F(process, program_that_cannot_run_answers_false_and_writes_nothing)
{
    write_file("not_executable.exe", "#!/bin/sh\n");
    struct row {
        std::string program;
        std::string work_dir;
        bool wait;
    };
    const std::vector<row> rows = {
        {path("missing.exe"), "", false},         {path("missing.exe"), "", true},
        {path("not_executable.exe"), "", false},  {"/bin/true", path("missing dir"), false},
        {"/bin/true", path("missing dir"), true},
    };
    for (const auto& r : rows) {
        std::uint32_t exit_code = 12345;
        std::uint64_t id = 12345;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const bool launched = tarn::launch(r.program, r.work_dir, {}, r.wait, false, &exit_code, &id);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(launched) << r.program;
        EXPECT_EQ("", out + err) << r.program;
        EXPECT_EQ(12345u, exit_code);
        EXPECT_EQ(12345u, id);
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(process, launch_with_wait_stores_the_exit_code)
{
    struct row {
        std::string script;
        std::uint32_t code;
    };
    // A program ended by a signal reports 128 + the signal, as a shell does.
    const std::vector<row> rows = {{"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -KILL $$", 137}};
    for (const auto& r : rows) {
        std::uint32_t exit_code = 12345;
        EXPECT_TRUE(tarn::launch("/bin/sh", "", {"-c", r.script}, true, false, &exit_code));
        EXPECT_EQ(r.code, exit_code) << r.script;
    }
    EXPECT_TRUE(children_of_this_process().empty());
}

TEST_F(process, working_directory_and_arguments_reach_the_child_unchanged)
{
    const std::string work_dir = path("work dir");
    fs::create_directories(work_dir);
    const std::string spaced = "C:\\Program Files\\a \"quoted\"  word\t";
    const std::string script = "pwd -P > where.txt; printf '%s\\n' \"$#\" \"$@\" > args.txt";
    const std::string expected_args = "2\n" + spaced + "\n\n";
    const std::string expected_dir = fs::canonical(work_dir).string() + "\n";

    for (const bool wait : {true, false}) {
        fs::remove(work_dir + "/where.txt");
        fs::remove(work_dir + "/args.txt");
        ASSERT_TRUE(tarn::launch("/bin/sh", work_dir, {"-c", script, "sh", spaced, ""}, wait, false));
        EXPECT_TRUE(eventually([&] { return read_file("work dir/args.txt") == expected_args; }))
            << "wait " << wait << ": " << read_file("work dir/args.txt");
        EXPECT_EQ(expected_dir, read_file("work dir/where.txt")) << "wait " << wait;
    }
}

TEST_F(process, ids_that_name_no_live_process_are_not_alive_and_cannot_be_terminated)
{
    std::uint64_t ended = 0;
    ASSERT_TRUE(tarn::launch("/bin/true", "", {}, true, false, nullptr, &ended));
    ASSERT_NE(0u, ended);
    for (const auto id : {std::uint32_t{0}, static_cast<std::uint32_t>(ended), std::uint32_t{4294967295u}}) {
        EXPECT_FALSE(tarn::is_alive(id)) << id;
        EXPECT_FALSE(tarn::terminate(id)) << id;
    }
}

TEST_F(process, snapshot_lists_this_process_with_its_parent_and_path)
{
    auto snapshot = tarn::list_processes();
    const auto self = std::find_if(snapshot.begin(), snapshot.end(), [](const tarn::process_entry& e) {
        return e.id == static_cast<std::uint32_t>(getpid());
    });
    ASSERT_NE(snapshot.end(), self);
    EXPECT_EQ(static_cast<std::uint32_t>(getppid()), self->parent_id);
    EXPECT_EQ("", self->full_path);
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").string(), tarn::path_of(*self));
    EXPECT_EQ(fs::read_symlink("/proc/self/exe").filename().string().substr(0, 15), self->exe_name);
}

} // namespace
