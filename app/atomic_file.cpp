/*
 * Writes a replacement through a mkstemp file in the target's directory, fsyncs it and renames it
 * over the path, unlinking the temporary file on each failing branch. read_whole_file reads in 8
 * KiB chunks. Both retry calls interrupted by EINTR and turn errno into "path: message" through
 * reason.
 */
#include "app/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool write_all(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write that returns 0 would loop forever, so it counts as a failure like an error.
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::string reason(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

} // namespace

atomic_write write_atomically(const std::string& path, const std::string& text, mode_t mode, std::string& error,
                              const std::function<bool()>& before_rename, const uid_t* owner_uid,
                              const gid_t* owner_gid)
{
    const std::size_t slash = path.rfind('/');
    // The temporary file sits in the same directory, so rename stays on one filesystem; a path
    // without '/', such as "hosts", gives ".velquin-XXXXXX" in the working directory.
    std::string temp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".velquin-XXXXXX";
    const int fd = ::mkstemp(temp.data()); // 0600 from the start
    if (fd < 0) {
        error = reason(temp);
        return atomic_write::failed;
    }
    // Mode, content and fsync all come before rename, so the name never points at unflushed data.
    bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text) && ::fsync(fd) == 0;
    // Ownership changes only under euid 0 and only when both ids are given; one alone is ignored.
    if (ok && owner_uid && owner_gid && ::geteuid() == 0)
        ok = ::fchown(fd, *owner_uid, *owner_gid) == 0;
    // errno is read here, before close and unlink can change it.
    if (!ok)
        error = reason(temp);
    ::close(fd);
    if (!ok) {
        ::unlink(temp.c_str());
        return atomic_write::failed;
    }
    // The hook runs once the data is on disk, just before it becomes visible under the path.
    if (before_rename && !before_rename()) {
        ::unlink(temp.c_str());
        return atomic_write::refused;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = reason(path);
        ::unlink(temp.c_str());
        return atomic_write::failed;
    }
    return atomic_write::written;
}

bool read_whole_file(const std::string& path, std::string& text, std::string& error)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = reason(path);
        return false;
    }
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = reason(path);
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return true;
}
