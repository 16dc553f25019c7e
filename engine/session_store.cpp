/*
 * Stores each session as a text file: a magic line, an expires line, a timeout line, then one
 * escaped name, tab, value line per entry. save writes the text to a mkstemp file and renames it
 * over the session's file. load parses it back and removes expired or malformed files, and sweep
 * runs load over every .session file. load, save and remove first check the id with valid_id, so
 * file_of only builds names of 32 hex digits inside dir_.
 */
#include "engine/session_store.h"

#include "tarn/file.h"

#include <openssl/rand.h>

#include <stdlib.h>
#include <unistd.h>

#include <sstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

constexpr const char* magic = "velquin-session 1";
constexpr const char* suffix = ".session";

// Backslash, newline and tab are escaped so that an entry stays on one line and its first tab
// parts the name from the value.
std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash as the last character is kept as it is; after a backslash, any character
        // other than n or t stands for itself, so an escaped backslash gives one backslash.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

struct header {
    std::time_t expires = 0;
    long timeout = 0;
};

// The first three lines; empty when the file is not a session file.
std::optional<header> read_header(std::istream& in)
{
    std::string line;
    header h;
    std::string word;
    if (!std::getline(in, line) || line != magic)
        return std::nullopt;
    if (!std::getline(in, line) || !(std::istringstream(line) >> word >> h.expires) || word != "expires")
        return std::nullopt;
    if (!std::getline(in, line) || !(std::istringstream(line) >> word >> h.timeout) || word != "timeout")
        return std::nullopt;
    return h;
}

} // namespace

session_store::session_store(fs::path dir, long default_timeout_sec)
    : dir_(std::move(dir)), default_timeout_(default_timeout_sec)
{}

fs::path session_store::file_of(const std::string& id) const
{
    return dir_ / (id + suffix);
}

std::optional<session_data> session_store::load(const std::string& id) const
{
    if (!valid_id(id) || dir_.empty())
        return std::nullopt;
    tarn::buffer content;
    if (!tarn::read_all(file_of(id).string(), content))
        return std::nullopt;
    std::istringstream in(content.to_string());
    const auto h = read_header(in);
    // 0: a lifetime of 0 seconds keeps the session until it is destroyed.
    if (!h || (h->expires != 0 && h->expires <= std::time(nullptr))) {
        remove(id);
        return std::nullopt;
    }
    session_data data;
    data.timeout_sec = h->timeout;
    std::string line;
    // Lines without a tab are skipped.
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            data.values[unescaped(line.substr(0, tab))] = unescaped(line.substr(tab + 1));
    }
    return data;
}

bool session_store::save(const std::string& id, const session_data& data) const
{
    if (!valid_id(id) || dir_.empty())
        return false;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    // A timeout of 1800 saved at time T writes expires T+1800; a zero or negative timeout writes
    // 0, which load treats as never expiring.
    const std::time_t expires = data.timeout_sec > 0 ? std::time(nullptr) + data.timeout_sec : 0;
    std::string text = std::string(magic) + "\nexpires " + std::to_string(expires) + "\ntimeout "
        + std::to_string(data.timeout_sec) + "\n";
    for (const auto& [name, value] : data.values)
        text += escaped(name) + "\t" + escaped(value) + "\n";
    // Readable by the site's user alone, written under a name of its own
    // (two pages of one session may save at once) and renamed into place.
    std::string temporary = (dir_ / (".saving-" + id + "-XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        // A failed or empty write ends the loop, and the shortfall in written makes the save fail
        // below.
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool complete = ::close(fd) == 0 && written == text.size();
    // rename replaces the old file in one step, so a concurrent load reads either the old text or
    // the new. On any failure the temporary file is unlinked.
    if (!complete || ::rename(temporary.c_str(), file_of(id).c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void session_store::remove(const std::string& id) const
{
    if (!valid_id(id) || dir_.empty())
        return;
    std::error_code ec;
    fs::remove(file_of(id), ec);
}

void session_store::sweep() const
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_, ec)) {
        const std::string name = entry.path().filename().string();
        // 8 is the length of ".session". The name must be longer so that an id is left. load
        // removes the file only when that id is valid and the session has expired or its header is
        // malformed.
        if (name.size() > 8 && name.compare(name.size() - 8, 8, suffix) == 0)
            load(name.substr(0, name.size() - 8)); // removes it when expired
    }
}

std::string session_store::new_id()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string id;
    // Each byte gives two lowercase hex digits, high nibble first (0xa7 gives "a7"), so 16 bytes
    // make the 32 digits valid_id requires.
    for (const unsigned char b : bytes) {
        id += digits[b >> 4];
        id += digits[b & 15];
    }
    return id;
}

bool session_store::valid_id(const std::string& id)
{
    // Uppercase hex is refused, so each session has exactly one file name.
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

} // namespace engine
