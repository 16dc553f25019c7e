// Zip extraction on libzip. Each file is unpacked to a temporary name beside
// its target and renamed into place only when it was read to its end: libzip
// reports a CRC mismatch on the read after the last bytes, so a file written
// straight to its target would be left corrupt. Part of the transfer module.
#include "tarn/transfer_backends.h"
#include "tarn/zip_extract.h"

#include "tarn/strings.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

namespace tarn {

namespace {

// The full path of an entry, with its terminating NUL, fits in the Windows
// path limit, as it always has for this program's archives.
constexpr std::size_t path_area = 260;
// Large reads keep the per-call cost of libzip's layered sources small.
constexpr std::size_t chunk_size = 1 << 20;
constexpr zip_uint32_t symlink_bit = 0x20000000;
constexpr zip_uint32_t dos_directory_bit = 0x10;

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

struct entry_info {
    std::string raw_name;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    bool has_mtime = false;
    time_t mtime = 0;
    zip_uint64_t size = 0; // declared, uncompressed

    bool made_on_unix() const { return opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X; }
    // Permission bits only: setuid, setgid and sticky never come from an archive.
    mode_t unix_mode() const { return (attributes >> 16) & 0777; }
    bool is_symlink() const { return made_on_unix() && (attributes & symlink_bit); }
};

bool read_entry(zip_t* zip, zip_uint64_t index, entry_info& info)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME)
        || zip_file_get_external_attributes(zip, index, 0, &info.opsys, &info.attributes) != 0)
        return false;
    info.raw_name = st.name;
    info.has_mtime = (st.valid & ZIP_STAT_MTIME) != 0;
    info.mtime = st.mtime;
    info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    return true;
}

// The umask, read without changing it; the umask(2) round trip is the
// fallback where /proc is missing.
mode_t process_umask()
{
    FILE* status = std::fopen("/proc/self/status", "re");
    if (status) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found)
            return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Bytes available to this user on the file system that holds `path`, or
// the nearest existing directory above it; the largest value when unknown.
std::uint64_t free_space(std::string path)
{
    struct statvfs info {};
    while (!path.empty()) {
        if (::statvfs(path.c_str(), &info) == 0)
            return std::uint64_t(info.f_bavail) * info.f_frsize;
        if (errno != ENOENT)
            break;
        const auto slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
        if (slash == std::string::npos)
            break;
        path.resize(slash == 0 ? 1 : slash);
    }
    return std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A new file beside `target` that no one else uses; created with 0666 so
// that the umask applies as it would to the target itself.
int create_temp_beside(const std::string& target, std::string& temp)
{
    static std::atomic<unsigned> counter{0};
    const auto slash = target.rfind('/');
    const std::string prefix = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1))
        + ".velquin_unzip_" + std::to_string(::getpid()) + "_";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = prefix + std::to_string(counter++);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// 0, or -28 when the disk is full, -19 for any other failure.
int write_fully(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno == ENOSPC || errno == EDQUOT ? -28 : -19;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return 0;
}

// One walk over an archive. Remembers what it created, so that a failed
// walk can take it all away again.
class extraction {
public:
    extraction(zip_t* zip, std::string root, std::uint64_t limit)
        : zip_(zip), root_(std::move(root)), limit_(limit), umask_(process_umask()), chunk_(new char[chunk_size])
    {}

    int run()
    {
        std::vector<entry_info> entries;
        int result = read_entries(entries);
        for (std::size_t index = 0; result == 0 && index < entries.size(); ++index)
            result = unpack(static_cast<zip_uint64_t>(index), entries[index]);
        if (result != 0)
            remove_created();
        return result;
    }

private:
    // Every record first: the declared sizes decide before anything is
    // written.
    int read_entries(std::vector<entry_info>& entries)
    {
        const zip_int64_t count = zip_get_num_entries(zip_, 0);
        std::uint64_t declared = 0;
        for (zip_int64_t index = 0; index < count; ++index) {
            entry_info info;
            if (!read_entry(zip_, static_cast<zip_uint64_t>(index), info))
                return -3;
            if (!info.is_symlink())
                declared = saturating_add(declared, info.size);
            entries.push_back(std::move(info));
        }
        if (declared > limit_)
            return -27;
        if (declared > free_space(root_))
            return -28;
        return 0;
    }

    int unpack(zip_uint64_t index, const entry_info& info)
    {
        if (info.raw_name.empty())
            return -2;
        const std::string name = replace_char(normalise_entry_name(info.raw_name), '\\', '/');
        const std::string path = root_ + name;
        // Too long for the path area: neither cut (a wrong file) nor skipped
        // (a silent loss), the walk ends as for a destination too long.
        if (path.size() + 1 > path_area)
            return -2;
        if (!make_parents(path))
            return -23;
        if (info.is_symlink())
            return 0;
        const bool directory = is_separator(info.raw_name.back()) || name.empty() || name.back() == '/'
            || (info.attributes & dos_directory_bit);
        return directory ? 0 : unpack_file(index, info, path);
    }

    // mkdir on every directory along the path; "already exists" is fine.
    // The directories seen during the walk are remembered to spare the calls.
    bool make_parents(const std::string& path)
    {
        const auto last = path.rfind('/');
        if (last == std::string::npos || last == 0 || seen_dirs_.count(path.substr(0, last)))
            return true;
        for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
            std::string dir = path.substr(0, slash);
            if (seen_dirs_.count(dir))
                continue;
            if (::mkdir(dir.c_str(), 0777) == 0)
                created_dirs_.push_back(dir);
            else if (errno != EEXIST)
                return false;
            seen_dirs_.insert(std::move(dir));
        }
        return true;
    }

    int unpack_file(zip_uint64_t index, const entry_info& info, const std::string& target)
    {
        zip_file_t* in = zip_fopen_index(zip_, index, 0);
        if (!in)
            return -19;
        std::string temp;
        const int fd = create_temp_beside(target, temp);
        int result = fd >= 0 ? copy_entry(in, fd) : -19;
        if (result == 0 && !finish_file(fd, info))
            result = -19;
        zip_fclose(in);
        if (fd >= 0 && ::close(fd) != 0 && result == 0)
            result = -19;
        struct stat existing {};
        const bool replaces = ::lstat(target.c_str(), &existing) == 0;
        if (result == 0 && std::rename(temp.c_str(), target.c_str()) != 0)
            result = -19;
        if (result != 0 && fd >= 0)
            ::unlink(temp.c_str());
        if (result == 0 && !replaces)
            created_files_.push_back(target);
        return result;
    }

    int copy_entry(zip_file_t* in, int fd)
    {
        for (;;) {
            const zip_int64_t n = zip_fread(in, chunk_.get(), chunk_size);
            if (n < 0)
                return -19;
            if (n == 0)
                return 0;
            // The declared sizes were within the limit; the bytes that come
            // out of the archive must be too.
            written_ += static_cast<std::uint64_t>(n);
            if (written_ > limit_)
                return -27;
            if (const int result = write_fully(fd, chunk_.get(), static_cast<std::size_t>(n)))
                return result;
        }
    }

    bool finish_file(int fd, const entry_info& info) const
    {
        if (info.made_on_unix() && info.unix_mode() != 0 && ::fchmod(fd, info.unix_mode() & ~umask_) != 0)
            return false;
        if (info.has_mtime) {
            const timespec times[2] = {{info.mtime, 0}, {info.mtime, 0}};
            if (::futimens(fd, times) != 0)
                return false;
        }
        return true;
    }

    // Deleted, not trashed: a half-unpacked tree is worth nothing and may
    // be large.
    void remove_created()
    {
        for (auto file = created_files_.rbegin(); file != created_files_.rend(); ++file)
            ::unlink(file->c_str());
        for (auto dir = created_dirs_.rbegin(); dir != created_dirs_.rend(); ++dir)
            ::rmdir(dir->c_str());
    }

    zip_t* zip_;
    const std::string root_;
    const std::uint64_t limit_;
    const mode_t umask_;
    const std::unique_ptr<char[]> chunk_;
    std::uint64_t written_ = 0;
    std::unordered_set<std::string> seen_dirs_;
    std::vector<std::string> created_dirs_;
    std::vector<std::string> created_files_;
};

} // namespace

int zip_extract_libzip(const std::string& archive, const std::string& destination, std::uint64_t unpacked_limit)
{
    if (archive.empty() || destination.empty())
        return -22;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    const int result = destination.size() + 1 > path_area
        ? -2
        : extraction(zip, destination.back() == '/' ? destination : destination + "/", unpacked_limit).run();
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return -25;
    }
    return result;
}

} // namespace tarn
