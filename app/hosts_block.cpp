/*
 * Edits the manager's block in a hosts file. split cuts the text into the lines above the block,
 * the block's names and the lines below, join writes them back with two address lines for each
 * name, and with_names and without_names only change the name list in between. replace_file writes
 * a backup and then the new text only while the file still holds what was read, and edit_file
 * repeats read, edit and replace up to five times when another writer got there first.
 */
#include "app/hosts_block.h"

#include "app/atomic_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <sstream>

namespace hosts_block {

const char* const begin_line = "# BEGIN velquin: site names added by the Velquin site manager";
const char* const end_line = "# END velquin";

namespace {

struct split_text {
    std::vector<std::string> before; // lines above the block
    std::vector<std::string> names;  // the block's names
    std::vector<std::string> after;  // lines below it
    // Whether the original text ended with a newline, so that join can keep a user's last line as
    // it was.
    bool ends_with_newline = true;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline yields a last line without its newline too, and a final newline does not add an
    // empty line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The name of a block line "<address> <name>".
std::string name_of(const std::string& line)
{
    // The second whitespace-separated field; a line with no space gives an empty name, which
    // add_once skips.
    const std::size_t space = line.find_first_of(" \t");
    if (space == std::string::npos)
        return {};
    const std::size_t start = line.find_first_not_of(" \t", space);
    return start == std::string::npos ? std::string() : line.substr(start, line.find_first_of(" \t", start) - start);
}

void add_once(std::vector<std::string>& names, const std::string& name)
{
    // Linear search keeps the first-seen order, so each name's two address lines collapse to one
    // entry.
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
}

split_text split(const std::string& text)
{
    split_text parts;
    parts.ends_with_newline = text.empty() || text.back() == '\n';
    const std::vector<std::string> lines = lines_of(text);
    // A block is the first end line and the last begin line above it; a
    // begin line alone (its end removed by hand) is left as the user's text.
    const auto end = std::find(lines.begin(), lines.end(), end_line);
    // Searches backwards from the first end line, so the begin line nearest above it is the one
    // taken.
    const auto last_begin = std::find(std::make_reverse_iterator(end), lines.rend(), begin_line);
    // Without an end line, or with no begin line above it, every line counts as the user's and the
    // name list is empty.
    if (end == lines.end() || last_begin == lines.rend()) {
        parts.before = lines;
        return parts;
    }
    // A reverse iterator's base points one past its element, so prev gives the begin line itself.
    const auto begin = std::prev(last_begin.base());
    parts.before.assign(lines.begin(), begin);
    for (auto line = begin + 1; line != end; ++line)
        add_once(parts.names, name_of(*line));
    parts.after.assign(end + 1, lines.end());
    return parts;
}

std::string join(const split_text& parts)
{
    std::string text;
    auto append = [&text](const std::string& line) { text += line + '\n'; };
    std::for_each(parts.before.begin(), parts.before.end(), append);
    // An empty name list writes no block at all, which is how removing the last name deletes the
    // block.
    if (!parts.names.empty()) {
        append(begin_line);
        for (const std::string& name : parts.names) {
            append("127.0.0.1 " + name);
            append("::1 " + name);
        }
        append(end_line);
    }
    std::for_each(parts.after.begin(), parts.after.end(), append);
    // A last line without its end keeps it so, when it is the user's.
    if (!parts.ends_with_newline && parts.names.empty() && !text.empty())
        text.pop_back();
    return text;
}

} // namespace

std::vector<std::string> names_in(const std::string& text)
{
    return split(text).names;
}

std::string with_names(const std::string& text, const std::vector<std::string>& names)
{
    split_text parts = split(text);
    for (const std::string& name : names)
        add_once(parts.names, name);
    return join(parts);
}

std::string without_names(const std::string& text, const std::vector<std::string>& names)
{
    split_text parts = split(text);
    for (const std::string& name : names)
        parts.names.erase(std::remove(parts.names.begin(), parts.names.end(), name), parts.names.end());
    return join(parts);
}

replace_outcome replace_file(const std::string& path, const std::string& old_text, const std::string& new_text,
                             std::string& error)
{
    struct stat info {};
    // The mode and owner are taken from here; a missing file fails before anything is read or
    // written.
    if (::stat(path.c_str(), &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return replace_outcome::failed;
    }
    // Re-reads the file and compares it with old_text; it is checked once here and also handed to
    // write_atomically, whose refused outcome becomes changed_meanwhile.
    auto unchanged = [&] {
        std::string now;
        std::string ignored;
        return read_whole_file(path, now, ignored) && now == old_text;
    };
    if (!unchanged())
        return replace_outcome::changed_meanwhile;
    // Keeps the permission bits including setuid, setgid and sticky, and drops the file type.
    const mode_t mode = info.st_mode & 07777;
    // The backup comes first: if it cannot be written, the hosts file is not touched.
    if (write_atomically(path + ".velquin-backup", old_text, mode, error, {}, &info.st_uid, &info.st_gid)
        != atomic_write::written)
        return replace_outcome::failed;
    switch (write_atomically(path, new_text, mode, error, unchanged, &info.st_uid, &info.st_gid)) {
    case atomic_write::written:
        return replace_outcome::replaced;
    case atomic_write::refused:
        return replace_outcome::changed_meanwhile;
    case atomic_write::failed:
        break;
    }
    return replace_outcome::failed;
}

std::string edit_file(const std::string& path, edit what, const std::vector<std::string>& names)
{
    std::string error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string text;
        if (!read_whole_file(path, text, error))
            return error;
        const std::string edited = what == edit::add ? with_names(text, names) : without_names(text, names);
        // No change means success without a backup or a write.
        if (edited == text)
            return {};
        switch (replace_file(path, text, edited, error)) {
        case replace_outcome::replaced:
            return {};
        case replace_outcome::changed_meanwhile:
            continue;
        case replace_outcome::failed:
            return error;
        }
    }
    // Reached only after five changed_meanwhile outcomes in a row.
    return path + ": changed by another program while it was being edited";
}

} // namespace hosts_block
