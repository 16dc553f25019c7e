/*
 * Wraps an fstream for whole-file reads and writes, and writes files atomically through a
 * temporary file renamed over the target; read_all and write_all open a file object, act on it and
 * let it close.
 */
#include "tarn/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

namespace tarn {

namespace {

// Minimum capacity of every buffer read returns, read_all's failure result included.
constexpr std::uint64_t read_capacity = 1024;

// fstream opens a directory for reading on Linux and then reports nonsense
// sizes; a directory is never a file here.
bool is_directory(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

} // namespace

bool file::open(const std::string& path, bool read_only)
{
    // Reopening first drops any stream and path held from before, so a failed open leaves the
    // object closed.
    close();
    const auto binary = std::ios::binary;
    // A directory never gets a stream, so read-only it fails and for writing it fails with the
    // "create" error.
    const bool directory = is_directory(path);
    if (!directory) {
        stream_ = std::make_unique<std::fstream>(
            path, read_only ? std::ios::in | binary : std::ios::in | std::ios::out | binary);
        if (!stream_->is_open())
            stream_.reset();
    }
    if (!stream_) {
        // A failed read-only open returns without setting the last error.
        if (read_only)
            return false;
        if (!directory) {
            // in|out refuses a missing file, so an empty one is made first; the reopen uses app,
            // and every later write goes to the end.
            std::ofstream(path, std::ios::out | binary).close();
            stream_ = std::make_unique<std::fstream>(path, std::ios::in | std::ios::app | binary);
        }
        if (!stream_ || !stream_->is_open()) {
            set_last_error("Failed to open or create file: " + path);
            close();
            return false;
        }
    }
    path_ = path;
    read_only_ = read_only;
    return true;
}

std::uint64_t file::size()
{
    if (!stream_)
        return 0;
    // clear() resets eof and fail bits left by an earlier read, which would otherwise make tellg
    // return -1.
    stream_->clear();
    const auto position = stream_->tellg();
    stream_->seekg(0, std::ios::end);
    const auto end = stream_->tellg();
    // The read position is restored, so asking for the size does not move the next read.
    stream_->seekg(position);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

buffer file::read(std::uint64_t n)
{
    // Sized once: a read larger than the default capacity allocates only once.
    buffer bytes(std::max(n, read_capacity));
    // n == 0 returns an empty buffer of capacity 1024 without touching the stream.
    if (n == 0)
        return bytes;
    bytes.resize(n);
    if (!stream_ || !stream_->read(bytes.data(), static_cast<std::streamsize>(n))) {
        if (stream_)
            stream_->clear();
        // A short read leaves length 0, not the bytes actually read; the stream's flags are
        // cleared so later calls work.
        bytes.clear();
        set_last_error("read failed,size:" + std::to_string(n));
    }
    return bytes;
}

bool file::clear()
{
    if (read_only_)
        throw exception("The file is read-only and cannot be clear");
    if (!stream_)
        return false;
    stream_->close();
    // Reopening with trunc empties the file; the second reopen uses ate, so writes start at the
    // (now zero) end.
    stream_->open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
    stream_->close();
    stream_->open(path_, std::ios::in | std::ios::out | std::ios::ate | std::ios::binary);
    return stream_->is_open();
}

bool file::write(const void* data, std::uint64_t n)
{
    if (!stream_ || !stream_->write(static_cast<const char*>(data), static_cast<std::streamsize>(n))) {
        set_last_error("write operation failed.");
        return false;
    }
    return true;
}

bool file::flush()
{
    if (!stream_ || !stream_->flush()) {
        set_last_error("flush operation failed.");
        return false;
    }
    return true;
}

void file::close()
{
    // Resets read_only_ too, so a closed object can be cleared or opened afresh.
    stream_.reset();
    path_.clear();
    read_only_ = false;
}

buffer read_all(const std::string& path)
{
    file f;
    if (!f.open(path, true))
        return buffer(read_capacity);
    return f.read(f.size());
}

bool read_all(const std::string& path, buffer& out)
{
    file f;
    if (!f.open(path, true))
        return false;
    out = f.read(f.size());
    return true;
}

bool write_all(const std::string& path, const void* data, std::uint64_t n)
{
    file f;
    // open creates a missing file and clear truncates it, so existing content is gone before the
    // write.
    if (!f.open(path, false) || !f.clear())
        return false;
    // Null data or zero bytes leave an empty file, which is still a success.
    if (data && n > 0 && !f.write(data, n))
        return false;
    return f.flush();
}

bool write_all(const std::string& path, const buffer& data)
{
    return write_all(path, data.data(), data.length());
}

bool write_all_atomic(const std::string& path, const std::string& data, bool sync_to_disk)
{
    // A link is replaced at its target, where an editor saving through it
    // would write too.
    std::filesystem::path target = path;
    std::error_code ec;
    // At most 40 links are followed; is_symlink on a missing path is false, which ends the loop
    // for a new file.
    for (int depth = 0; depth < 40 && std::filesystem::is_symlink(target, ec); ++depth) {
        const std::filesystem::path link = std::filesystem::read_symlink(target, ec);
        if (ec)
            return false;
        // A relative link target counts from the link's own directory: "dir/l" pointing at "x"
        // gives "dir/x".
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && (S_ISDIR(existing.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return false;

    // Beside the target, so that the rename stays on its file system; a new
    // file gets the permissions the umask leaves, a replaced one keeps its own.
    std::random_device random;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Up to 100 random names are tried; O_EXCL means an existing file is never opened, and
        // only EEXIST leads to another try.
        temp = target.string() + ".tmp" + std::to_string(random() % 1000000);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // The temporary is made 0600 when replacing, then given exactly the old file's mode bits
    // before any data go in.
    bool written = !exists || ::fchmod(fd, existing.st_mode & 07777) == 0;
    for (std::size_t done = 0; written && done < data.size();) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // An interrupted write is retried; a write of 0 bytes ends the loop as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? static_cast<std::size_t>(n) : 0;
    }
    written = written && (!sync_to_disk || ::fsync(fd) == 0);
    // close runs first in the expression, so the descriptor is closed even after a failed write or
    // fsync.
    written = ::close(fd) == 0 && written;
    written = written && ::rename(temp.c_str(), target.c_str()) == 0;
    // On any failure the temporary is removed and the target is left as it was.
    if (!written)
        ::unlink(temp.c_str());
    return written;
}

} // namespace tarn
