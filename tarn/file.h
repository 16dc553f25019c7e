#pragma once
// Whole-file reads and writes and the file and directory operations. Paths
// are narrow strings in the system code page, "/"-separated. Expected
// failures answer false or an empty result; nothing here shows a message.

#include "tarn/buffer.h"
#include "tarn/error.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace tarn {

class file : public error_base {
public:
    file() = default;
    ~file() { close(); }
    file(const file&) = delete;
    file& operator=(const file&) = delete;

    // Read-only: false when the file cannot be opened (last error untouched).
    // Otherwise creates the file when missing; failure sets
    // "Failed to open or create file: <path>".
    bool open(const std::string& path, bool read_only);
    std::uint64_t size();
    // Buffer of capacity 1024; n bytes when n > 0. On a failed read the
    // buffer is cleared and the last error is "read failed,size:<n>".
    buffer read(std::uint64_t n);
    // Empties the file; throws tarn::exception when opened read-only.
    bool clear();
    bool write(const void* data, std::uint64_t n);
    bool flush();
    void close();

    bool is_open() const { return stream_ != nullptr; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::unique_ptr<std::fstream> stream_;
    bool read_only_ = false;
};

buffer read_all(const std::string& path);
bool read_all(const std::string& path, buffer& out);
bool write_all(const std::string& path, const void* data, std::uint64_t n);
bool write_all(const std::string& path, const buffer& data);
// Writes to a temporary file in the same directory and renames it over the
// target, so that no reader ever sees half a file. Through a symbolic link,
// the link's target is replaced; a replaced file keeps its permissions. With
// `sync_to_disk`, the data are on the disk before the rename, so that a
// crash leaves the old file or the new one, never an empty one. False, the
// target untouched, when the target is a directory or not writable, or a
// step fails.
bool write_all_atomic(const std::string& path, const std::string& data, bool sync_to_disk = true);

// `path` with every symbolic link in its directory part resolved, as the
// kernel names a process's executable; the last component is kept as it is,
// so the file itself need not exist. Unchanged when the directory cannot be
// resolved.
std::string resolve_dir_links(const std::string& path);

bool file_exists(const std::string& path);
bool dir_exists(const std::string& path);
// True only when a directory was created.
bool create_dirs(const std::string& path);
// Overwrites the target, keeps the source's permission bits; the copy goes to
// a temporary name first and is renamed over the target.
bool copy_file(const std::string& source, const std::string& target);
// A copy of a file that is never written to in place (an installed
// program), made to cost no space where it can: a reflink (FICLONE) where
// the file system shares blocks, else a hard link on the same file system,
// else a full copy; under a temporary name renamed over the target, as
// copy_file. The target keeps its own path; a hard link shares the
// source's permission bits, other ways copy them.
bool clone_file(const std::string& source, const std::string& target);
// Deletes a file or directory tree for good (what a failed installation
// left is worth nothing in the trash); true when nothing is left at path.
bool delete_tree(const std::string& path);
// Name -> is directory, "." and ".." included. A path that cannot be listed
// yields one entry: the path itself, not a directory.
bool list_dir(const std::string& path, std::map<std::string, bool>& entries);

} // namespace tarn
