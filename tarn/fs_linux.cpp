// File and directory operations on Linux: std::filesystem for status,
// creation and copying, opendir/readdir for listing.
#include "tarn/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace tarn {

namespace {

// Status failures other than "not found" (access denied, for instance) are
// written to the console and answered as "no such thing".
fs::file_type type_of(const std::string& path)
{
    try {
        return fs::status(path).type();
    } catch (const fs::filesystem_error& e) {
        std::cout << e.what() << std::endl;
        return fs::file_type::none;
    }
}

std::string parent_of(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string join(const std::string& dir, const std::string& name)
{
    return !dir.empty() && dir.back() == '/' ? dir + name : dir + "/" + name;
}

} // namespace

std::string resolve_dir_links(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return path;
    char* dir = realpath(parent_of(path).c_str(), nullptr);
    if (dir == nullptr)
        return path;
    std::string resolved = join(dir, path.substr(slash + 1));
    std::free(dir);
    return resolved;
}

bool file_exists(const std::string& path)
{
    return type_of(path) == fs::file_type::regular;
}

bool dir_exists(const std::string& path)
{
    return type_of(path) == fs::file_type::directory;
}

bool create_dirs(const std::string& path)
{
    if (path.empty())
        return false;
    try {
        return fs::create_directories(path);
    } catch (const std::exception& e) {
        std::cout << e.what() << "\tfilepath:" << path << " create_parent_dir:" << 1 << std::endl;
        return false;
    }
}

bool copy_file(const std::string& source, const std::string& target)
{
    std::error_code ec;
    const auto status = fs::status(source, ec);
    if (ec || !fs::is_regular_file(status))
        return false;
    // The copy is made beside the target and renamed over it: writing into a
    // running executable fails ("Text file busy"), and a reader must never
    // see a half-written file.
    std::string temp = join(parent_of(target), ".velquin_copy_XXXXXX");
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    ::close(fd);
    bool copied = fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
    if (copied)
        fs::permissions(temp, status.permissions(), ec);
    copied = copied && !ec && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!copied)
        ::unlink(temp.c_str());
    return copied;
}

bool clone_file(const std::string& source, const std::string& target)
{
    struct stat from {
    }, to{};
    if (::stat(source.c_str(), &from) != 0 || !S_ISREG(from.st_mode))
        return false;
    // Already the same file (linked at an earlier start): rename would
    // leave the temporary behind.
    if (::stat(target.c_str(), &to) == 0 && to.st_dev == from.st_dev && to.st_ino == from.st_ino)
        return true;
    std::string temp = join(parent_of(target), ".velquin_clone_XXXXXX");
    const int out = mkstemp(temp.data());
    if (out < 0)
        return false;
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    bool made = in >= 0 && ::ioctl(out, FICLONE, in) == 0 && ::fchmod(out, from.st_mode & 07777) == 0;
    if (in >= 0)
        ::close(in);
    ::close(out);
    if (!made) {
        ::unlink(temp.c_str());
        made = ::link(source.c_str(), temp.c_str()) == 0;
    }
    if (made && std::rename(temp.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return copy_file(source, target);
}

bool delete_tree(const std::string& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    return !error && !std::filesystem::exists(std::filesystem::symlink_status(path));
}

bool list_dir(const std::string& path, std::map<std::string, bool>& entries)
{
    entries.clear();
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        entries[path] = false;
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Links count as what they point to, as the directory attribute
            // of a junction does.
            struct stat st;
            is_dir = ::stat(join(path, entry->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        entries[entry->d_name] = is_dir;
    }
    closedir(dir);
    return true;
}

} // namespace tarn
