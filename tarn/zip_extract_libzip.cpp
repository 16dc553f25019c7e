// Zip extraction on libzip. Each file is unpacked to a temporary name beside
// its target and renamed into place only when it was read to its end: libzip
// reports a CRC mismatch on the read after the last bytes, so a file written
// straight to its target would be left corrupt.
#include "tarn/zip_extract.h"

#include "tarn/strings.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_set>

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

    bool made_on_unix() const { return opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X; }
    mode_t unix_mode() const { return (attributes >> 16) & 0777; }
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
    return true;
}

// mkdir on every directory along the path; "already exists" is fine. The
// directories made during one walk are remembered to spare the calls.
bool make_parents(const std::string& path, std::unordered_set<std::string>& made)
{
    const auto last = path.rfind('/');
    if (last == std::string::npos || last == 0 || made.count(path.substr(0, last)))
        return true;
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string dir = path.substr(0, slash);
        if (made.count(dir))
            continue;
        if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        made.insert(std::move(dir));
    }
    return true;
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

bool write_fully(int fd, const char* data, std::size_t n)
{
    while (n > 0) {
        const ssize_t written = ::write(fd, data, n);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copy_entry(zip_file_t* in, int fd, char* chunk)
{
    for (;;) {
        const zip_int64_t n = zip_fread(in, chunk, chunk_size);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!write_fully(fd, chunk, static_cast<std::size_t>(n)))
            return false;
    }
}

bool finish_file(int fd, const entry_info& info)
{
    if (info.made_on_unix() && info.unix_mode() != 0 && ::fchmod(fd, info.unix_mode()) != 0)
        return false;
    if (info.has_mtime) {
        const timespec times[2] = {{info.mtime, 0}, {info.mtime, 0}};
        if (::futimens(fd, times) != 0)
            return false;
    }
    return true;
}

bool unpack_file(zip_t* zip, zip_uint64_t index, const entry_info& info, const std::string& target, char* chunk)
{
    zip_file_t* in = zip_fopen_index(zip, index, 0);
    if (!in)
        return false;
    std::string temp;
    const int fd = create_temp_beside(target, temp);
    bool done = fd >= 0 && copy_entry(in, fd, chunk) && finish_file(fd, info);
    zip_fclose(in);
    if (fd >= 0)
        done = ::close(fd) == 0 && done;
    done = done && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!done && fd >= 0)
        ::unlink(temp.c_str());
    return done;
}

int walk(zip_t* zip, const std::string& root)
{
    const std::unique_ptr<char[]> chunk(new char[chunk_size]);
    std::unordered_set<std::string> made;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        entry_info info;
        if (!read_entry(zip, static_cast<zip_uint64_t>(index), info))
            return -3;
        if (info.raw_name.empty())
            return -2;
        const std::string name = replace_char(normalise_entry_name(info.raw_name), '\\', '/');
        const std::string path = root + name;
        // Too long for the path area: neither cut (a wrong file) nor skipped
        // (a silent loss), the walk ends as for a destination too long.
        if (path.size() + 1 > path_area)
            return -2;
        if (!make_parents(path, made))
            return -23;
        if (info.made_on_unix() && (info.attributes & symlink_bit))
            continue;
        const bool directory = is_separator(info.raw_name.back()) || name.empty() || name.back() == '/'
            || (info.attributes & dos_directory_bit);
        if (!directory && !unpack_file(zip, static_cast<zip_uint64_t>(index), info, path, chunk.get()))
            return -19;
    }
    return 0;
}

} // namespace

std::string normalise_entry_name(const std::string& name)
{
    std::string out;
    std::size_t begin = 0;
    while (begin < name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !is_separator(name[end]))
            ++end;
        const std::string segment = name.substr(begin, end - begin);
        if (!segment.empty() && segment != "." && segment != "..") {
            out += segment;
            if (end < name.size())
                out += name[end];
        }
        begin = end + 1;
    }
    return out;
}

int zip_extract(const std::string& archive, const std::string& destination)
{
    if (archive.empty() || destination.empty())
        return -22;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    const int result = destination.size() + 1 > path_area
        ? -2
        : walk(zip, destination.back() == '/' ? destination : destination + "/");
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        return -25;
    }
    return result;
}

} // namespace tarn
