// The stand-in engine for tests: installed as core/velquin.exe and started by
// the manager as velquin_<id>.exe start2 <config.ini>. It appends one line to
// stand_in_launches.log next to the config file (pid, executable, working
// directory and arguments, tab-separated), prints one line to its standard
// output, writes the site's runtime file .velquin_runtime there with
// {"started": true} and runs until asked to end: on SIGTERM it writes
// {"started": false} there and exits. An engine that cannot start is played
// by a config.ini line "exit_message=<text>": it prints the text to its
// standard error and exits with status 3 at once; one that ignores SIGTERM
// by a line "ignore_sigterm=1".

#include "engine/contract.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string link_target(const char* link)
{
    char target[PATH_MAX];
    const ssize_t n = readlink(link, target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

std::string current_dir()
{
    char dir[PATH_MAX];
    return getcwd(dir, sizeof dir) ? std::string(dir) : std::string();
}

std::string parent_of(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool write_fully(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One write with O_APPEND, so lines of concurrent starts never mix.
void record_launch(const std::string& dir, int argc, char** argv)
{
    std::string line = std::to_string(getpid()) + "\t" + link_target("/proc/self/exe") + "\t" + current_dir();
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    line += "\n";
    const int fd = open((dir + "/stand_in_launches.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        write_fully(fd, line);
        close(fd);
    }
}

// Written beside and renamed into place: a reader never sees half of it.
void write_runtime_file(const std::string& dir, const char* started)
{
    const std::string path = dir + "/" + engine::runtime_file_name;
    const std::string temporary = path + "." + std::to_string(getpid());
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const bool written = write_fully(fd, std::string("{\"") + engine::runtime_started_key + "\": " + started + "}\n");
    close(fd);
    if (written)
        std::rename(temporary.c_str(), path.c_str());
}

// The value of the first line "<key>=..." of the config file; empty when
// there is none.
std::string config_line(const char* config_path, const std::string& name)
{
    const std::string key = name + "=";
    std::FILE* config = std::fopen(config_path, "r");
    if (config == nullptr)
        return {};
    std::string message;
    char line[1024];
    while (message.empty() && std::fgets(line, sizeof line, config) != nullptr) {
        const std::string text(line);
        if (text.compare(0, key.size(), key) == 0)
            message = text.substr(key.size(), text.find_last_not_of("\r\n") + 1 - key.size());
    }
    std::fclose(config);
    return message;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string dir = parent_of(argv[2]);
    record_launch(dir, argc, argv);
    if (argc != 3 || std::strcmp(argv[1], engine::start_command) != 0)
        return 2;
    const std::string message = config_line(argv[2], "exit_message");
    if (!message.empty()) {
        write_fully(STDERR_FILENO, message + "\n");
        return 3;
    }
    write_fully(STDOUT_FILENO, "stand-in engine " + std::to_string(getpid()) + " serving\n");
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    if (config_line(argv[2], "ignore_sigterm") == "1")
        std::signal(SIGTERM, SIG_IGN);
    else
        sigprocmask(SIG_BLOCK, &term, nullptr);
    write_runtime_file(dir, "true");
    int received = 0;
    while (sigwait(&term, &received) != 0 || received != SIGTERM) {}
    write_runtime_file(dir, "false");
    return 0;
}
