// Processes over fork/exec and /proc.

#include "tarn/process.h"

#include "tarn/file.h"
#include "tarn/strings.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarn {
namespace {

// What a child tells the launcher through the close-on-exec pipe. The pipe
// reaches end of file once exec has succeeded and the helper child is gone.
struct child_report {
    int kind;
    int value;
};
constexpr int report_pid = 1;
constexpr int report_error = 2;

void send_report(int fd, int kind, int value)
{
    const child_report report{kind, value};
    // Far below PIPE_BUF, so the write is atomic; a failed write leaves the
    // launcher to see plain end of file.
    const ssize_t written = write(fd, &report, sizeof report);
    (void)written;
}

// The standard streams a child gets instead of this process's own: -1 for
// the inherited one. Opened before fork.
struct child_streams {
    int input = -1;
    int output = -1;
};

// dup2 onto a descriptor that is already the same one keeps its
// close-on-exec flag, which must go.
void put_stream(int fd, int target)
{
    if (fd < 0)
        return;
    if (fd == target)
        fcntl(target, F_SETFD, 0);
    else
        dup2(fd, target);
}

// Runs in a forked child: only async-signal-safe calls from here on.
[[noreturn]] void exec_child(const char* program, char* const argv[], const char* work_dir, const sigset_t& no_signals,
                             int report_fd, const child_streams& streams)
{
    put_stream(streams.input, STDIN_FILENO);
    put_stream(streams.output, STDOUT_FILENO);
    put_stream(streams.output, STDERR_FILENO);
    // The launcher's blocked signals must not leak into the new program.
    sigprocmask(SIG_SETMASK, &no_signals, nullptr);
    // Like a start without handle inheritance: only the standard streams
    // reach the new program. Best effort; a kernel without it keeps them.
    close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
    if (work_dir == nullptr || chdir(work_dir) == 0)
        execv(program, argv);
    send_report(report_fd, report_error, errno);
    _exit(127);
}

struct launch_reports {
    pid_t started = 0;
    bool failed = false;
};

launch_reports read_reports(int fd)
{
    launch_reports result;
    for (;;) {
        child_report report{};
        const ssize_t n = read(fd, &report, sizeof report);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof report))
            return result;
        if (report.kind == report_pid)
            result.started = report.value;
        else
            result.failed = true;
    }
}

bool reap(pid_t pid, int& status)
{
    for (;;) {
        if (waitpid(pid, &status, 0) == pid)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// A signal's end is reported the way a shell does, as 128 + the signal.
std::uint32_t exit_code_of(int status)
{
    if (WIFSIGNALED(status))
        return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
    return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

struct stat_fields {
    bool found = false;
    std::string comm;
    char state = '?';
    std::uint32_t parent_id = 0;
};

// /proc/<id>/stat: "pid (comm) state ppid ..."; comm may itself hold ") ",
// so the fields after it are found from the last ')'.
stat_fields read_stat(std::uint32_t id)
{
    stat_fields fields;
    // Plain reads into the stack: the monitor asks for every running site's
    // engine each second, and a stream's buffer and locale cost more than
    // the kernel's answer.
    const int fd = ::open(("/proc/" + std::to_string(id) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fields;
    char buffer[1024];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return fields;
    const std::string line(buffer, static_cast<std::size_t>(n));
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 4 > line.size())
        return fields;
    fields.found = true;
    fields.comm = line.substr(open + 1, close - open - 1);
    fields.state = line[close + 2];
    fields.parent_id = static_cast<std::uint32_t>(std::strtoul(line.c_str() + close + 4, nullptr, 10));
    return fields;
}

bool is_process_id(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

std::string normalized(const std::string& path)
{
    return replace_char(to_lower(path), '\\', '/');
}

} // namespace

bool launch(const std::string& program, const std::string& work_dir, const std::vector<std::string>& args, bool wait,
            bool show_window, std::uint32_t* exit_code, std::uint64_t* process_id, int output_fd)
{
    (void)show_window; // programs started here have no window to hide
    // Everything the children need is prepared before fork: a forked copy of
    // a threaded process may not allocate.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const char* dir = work_dir.empty() ? nullptr : work_dir.c_str();
    sigset_t no_signals;
    sigemptyset(&no_signals);

    child_streams streams;
    if (output_fd >= 0) {
        streams.output = output_fd;
        streams.input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (streams.input < 0)
            return false;
    }
    const auto close_input = [&streams] {
        if (streams.input >= 0)
            close(streams.input);
    };

    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        close_input();
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        close_input();
        return false;
    }
    if (child == 0) {
        close(pipe_fds[0]);
        if (wait)
            exec_child(program.c_str(), argv.data(), dir, no_signals, pipe_fds[1], streams);
        // Detached: a helper in a new session forks the program and exits at
        // once, so the program is adopted by init and is never our zombie.
        setsid();
        const pid_t grandchild = fork();
        if (grandchild == 0)
            exec_child(program.c_str(), argv.data(), dir, no_signals, pipe_fds[1], streams);
        if (grandchild < 0)
            send_report(pipe_fds[1], report_error, errno);
        else
            send_report(pipe_fds[1], report_pid, grandchild);
        _exit(0);
    }
    close(pipe_fds[1]);
    close_input();
    launch_reports reports = read_reports(pipe_fds[0]);
    close(pipe_fds[0]);
    if (wait)
        reports.started = child;

    // The waited program itself, or the detached launch's helper.
    int status = 0;
    const bool reaped = reap(child, status);
    if (reports.failed || reports.started <= 0)
        return false;
    if (wait && reaped && exit_code != nullptr)
        *exit_code = exit_code_of(status);
    if (process_id != nullptr)
        *process_id = static_cast<std::uint64_t>(reports.started);
    return true;
}

std::vector<std::uint32_t> process_ids()
{
    std::vector<std::uint32_t> ids;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return ids;
    while (const dirent* entry = readdir(proc)) {
        if (is_process_id(entry->d_name))
            ids.push_back(static_cast<std::uint32_t>(std::strtoul(entry->d_name, nullptr, 10)));
    }
    closedir(proc);
    return ids;
}

process_snapshot list_processes()
{
    process_snapshot snapshot;
    for (const auto id : process_ids()) {
        // A process that ended while the table was read is left out.
        stat_fields fields = read_stat(id);
        if (!fields.found)
            continue;
        process_entry item;
        item.exe_name = std::move(fields.comm);
        item.parent_id = fields.parent_id;
        item.id = id;
        snapshot.push_back(std::move(item));
    }
    return snapshot;
}

std::string process_path(std::uint32_t id)
{
    char target[PATH_MAX];
    const std::string link = "/proc/" + std::to_string(id) + "/exe";
    const ssize_t n = readlink(link.c_str(), target, sizeof target);
    // A full buffer may be a cut path, which must not match anything.
    if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
        return {};
    std::string path(target, static_cast<std::size_t>(n));
    // An executable replaced or deleted after the start still names the
    // process's program.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

const std::string& path_of(process_entry& entry)
{
    if (entry.full_path.empty())
        entry.full_path = replace_char(process_path(entry.id), '\\', '/');
    return entry.full_path;
}

std::vector<std::uint32_t> find_processes(const std::string& program)
{
    std::vector<std::uint32_t> ids;
    const std::string target = normalized(resolve_dir_links(program));
    // Only the executable paths: reading every process's status as well
    // would make the scan several times slower.
    for (const auto id : process_ids()) {
        // Processes that cannot be inspected have no path and match nothing.
        const std::string path = process_path(id);
        if (!path.empty() && normalized(path) == target)
            ids.push_back(id);
    }
    return ids;
}

bool is_alive(std::uint32_t id)
{
    const stat_fields fields = read_stat(id);
    return fields.found && fields.state != 'Z' && fields.state != 'X';
}

namespace {

bool send_signal(std::uint32_t id, int signal)
{
    // 0 and ids beyond pid_t would address whole process groups in kill.
    if (id == 0 || id > static_cast<std::uint32_t>(INT_MAX))
        return false;
    // A zombie has ended already; only a live process can be signalled.
    return is_alive(id) && kill(static_cast<pid_t>(id), signal) == 0;
}

} // namespace

bool ask_to_end(std::uint32_t id)
{
    return send_signal(id, SIGTERM);
}

bool terminate(std::uint32_t id)
{
    return send_signal(id, SIGKILL);
}

} // namespace tarn
