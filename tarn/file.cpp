#include "tarn/file.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace tarn {

namespace {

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
    close();
    const auto binary = std::ios::binary;
    const bool directory = is_directory(path);
    if (!directory) {
        stream_ = std::make_unique<std::fstream>(
            path, read_only ? std::ios::in | binary : std::ios::in | std::ios::out | binary);
        if (!stream_->is_open())
            stream_.reset();
    }
    if (!stream_) {
        if (read_only)
            return false;
        if (!directory) {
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
    stream_->clear();
    const auto position = stream_->tellg();
    stream_->seekg(0, std::ios::end);
    const auto end = stream_->tellg();
    stream_->seekg(position);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

buffer file::read(std::uint64_t n)
{
    // Sized once: a read larger than the default capacity allocates only once.
    buffer bytes(std::max(n, read_capacity));
    if (n == 0)
        return bytes;
    bytes.resize(n);
    if (!stream_ || !stream_->read(bytes.data(), static_cast<std::streamsize>(n))) {
        if (stream_)
            stream_->clear();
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
    if (!f.open(path, false) || !f.clear())
        return false;
    if (data && n > 0 && !f.write(data, n))
        return false;
    return f.flush();
}

bool write_all(const std::string& path, const buffer& data)
{
    return write_all(path, data.data(), data.length());
}

bool write_all_atomic(const std::string& path, const std::string& data)
{
    QSaveFile out(QFile::decodeName(path.c_str()));
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(data.size());
    // An uncommitted QSaveFile removes its temporary file and leaves the
    // target untouched.
    return out.write(data.data(), size) == size && out.commit();
}

} // namespace tarn
