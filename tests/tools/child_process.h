#pragma once
// A program the test starts itself, with its standard output on a pipe, that
// the test can signal and wait for with bounded waits. Killed and reaped at
// destruction if it still runs.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tools_test {

class child_process {
public:
    // Starts `program` with `args` in `work_dir` (inherited when empty).
    child_process(const std::string& program, const std::vector<std::string>& args, const std::string& work_dir = {});
    ~child_process();
    child_process(const child_process&) = delete;
    child_process& operator=(const child_process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    bool send_signal(int signal_number) const;

    // The next line of standard output without its line end; empty when none
    // arrives within `timeout` or the output ends.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);

    // The exit status, or 128 + the signal that ended the process; empty when
    // it still runs after `timeout`.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout);

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string pending_;
    std::optional<int> exit_status_;
};

} // namespace tools_test
