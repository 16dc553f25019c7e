/*
 * Keeps a site's engine.log: open_engine_log rotates the file when it is past the limit and hands
 * out an appending descriptor, append_manager_line opens the file on each call and appends one
 * timestamped line carrying the manager's mark, and last_engine_line reads the file's tail
 * backwards for the newest line without that mark. The three share nothing but the file and its
 * format: a mark at a fixed column 19 is what tells the manager's lines from the engine's.
 */
#include "app/engine_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace {

// What marks the manager's lines after their timestamp.
const std::string manager_mark = " [velquin] ";
// The strftime pattern below gives 4+1+2+1+2+1+2+1+2+1+2 = 19 characters, so the mark always
// starts at this column.
constexpr std::size_t timestamp_size = 19; // yyyy-MM-dd HH:mm:ss
constexpr off_t tail_size = 64 * 1024;

bool is_manager_line(const std::string& line)
{
    // Strictly longer: a line must hold text after the mark to count as the manager's, and any
    // shorter line is taken as the engine's.
    return line.size() > timestamp_size + manager_mark.size()
        && line.compare(timestamp_size, manager_mark.size(), manager_mark) == 0;
}

std::string timestamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own tm, so calls from several threads do not share a static
    // result.
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

int open_for_append(const std::string& path)
{
    // O_APPEND moves every write to the current end, so the engine's descriptor and these
    // short-lived ones never write over each other; 0644 applies only when the file is created.
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

} // namespace

std::string engine_log_path(const std::string& config_dir)
{
    return config_dir + "/engine.log";
}

int open_engine_log(const std::string& config_dir)
{
    const std::string path = engine_log_path(config_dir);
    struct stat status {};
    // A file of exactly engine_log_limit bytes stays; the rename replaces any older engine.log.1,
    // and when it fails the big file is simply appended to.
    if (stat(path.c_str(), &status) == 0 && static_cast<std::uint64_t>(status.st_size) > engine_log_limit)
        std::rename(path.c_str(), (path + ".1").c_str());
    return open_for_append(path);
}

void append_manager_line(const std::string& config_dir, const std::string& text)
{
    const int fd = open_for_append(engine_log_path(config_dir));
    if (fd < 0)
        return;
    // One write, so that the line is not split by the engine's own writes.
    const std::string line = timestamp() + manager_mark + text + "\n";
    ssize_t written;
    // Only an interrupted write is retried; a short or failed write is dropped silently.
    do {
        written = write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    close(fd);
}

engine_line last_engine_line(const std::string& config_dir)
{
    engine_line result;
    const int fd = open(engine_log_path(config_dir).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat status {};
    std::vector<char> tail;
    if (fstat(fd, &status) == 0) {
        result.written = status.st_mtime;
        // For a 100000-byte file, start is 100000 - 65536 = 34464 and 65536 bytes are read; a file
        // of 64 KiB or less is read whole.
        const off_t start = status.st_size > tail_size ? status.st_size - tail_size : 0;
        tail.resize(static_cast<std::size_t>(status.st_size - start));
        const ssize_t n = pread(fd, tail.data(), tail.size(), start);
        // A failed pread leaves the tail empty, so the text stays empty while the modification
        // time is still reported.
        tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    }
    close(fd);

    std::size_t end = tail.size();
    while (end > 0) {
        std::size_t begin = end;
        // Walks back to the previous newline; the first line of a cut tail may be only the end of
        // a longer line.
        while (begin > 0 && tail[begin - 1] != '\n')
            --begin;
        std::string line(tail.data() + begin, end - begin);
        // Trailing CR, spaces and tabs go, so CRLF endings and blank lines do not count as the
        // engine's last line.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (!line.empty() && !is_manager_line(line)) {
            result.text = line;
            return result;
        }
        // Steps over the newline before this line; when begin is already 0 the whole tail has been
        // read.
        end = begin > 0 ? begin - 1 : 0;
    }
    return result;
}
