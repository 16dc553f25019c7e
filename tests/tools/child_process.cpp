/*
 * Spawns a program with posix_spawn, its standard output redirected into a close-on-exec pipe
 * whose read end the object keeps. read_line cuts what arrives on that pipe into lines, buffering
 * leftovers in pending_, and wait_exit polls waitpid without blocking until the child ends or a
 * deadline passes. Once wait_exit has recorded a status, send_signal and the destructor no longer
 * touch the pid, which has then been reaped.
 */
#include "tests/tools/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

// The child inherits the test's own environment.
extern char** environ;

namespace tools_test {

child_process::child_process(const std::string& program, const std::vector<std::string>& args,
                             const std::string& work_dir)
{
    int pipe_ends[2];
    // On failure pid_ and output_ stay -1, so started() is false and read_line returns empty at
    // once.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_CLOEXEC keeps both pipe ends out of the child; only this dup2 copy on fd 1 survives the
    // exec, since dup2 clears the flag on the copy.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    if (!work_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // A failed spawn sets pid_ back to -1; the pipe is still closed and kept below either way.
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so read sees end of file once the child exits.
    close(pipe_ends[1]);
    output_ = pipe_ends[0];
}

child_process::~child_process()
{
    // Only an unreaped child is killed; after wait_exit has its status the pid may already belong
    // to another process.
    if (started() && !exit_status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0)
        close(output_);
}

bool child_process::send_signal(int signal_number) const
{
    return started() && !exit_status_ && kill(pid_, signal_number) == 0;
}

std::optional<std::string> child_process::read_line(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Whole lines already buffered are returned before any read, so one read that brought
        // several lines serves several calls.
        const auto end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd ready{output_, POLLIN, 0};
        // poll gives 0 on timeout and a negative value on error; both end the call empty.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return std::nullopt;
        char buffer[4096];
        const ssize_t got = read(output_, buffer, sizeof buffer);
        // A read of 0 is end of output: the child closed its stdout or exited.
        if (got <= 0)
            return std::nullopt;
        pending_.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<int> child_process::wait_exit(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started() && !exit_status_) {
        int status = 0;
        // A child ended by SIGTERM (15) reports 143.
        if (waitpid(pid_, &status, WNOHANG) == pid_)
            exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (std::chrono::steady_clock::now() >= deadline)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exit_status_;
}

} // namespace tools_test
