/*
 * Splits archive entry names on "/" and "\" and judges each segment, either to strip the segments
 * that could leave the destination or to reject a name or link target.
 */
#include "tarn/archive_entry.h"

#include <vector>

namespace tarn {

namespace {

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

// The segments between separators, empty ones included; each with the
// separator that ends it, if any.
struct segment {
    std::string text;
    char separator = 0;
};

// A trailing separator adds no empty segment, while doubled or leading ones do: "a//b/" gives "a"
// '/', "" '/', "b" '/'.
std::vector<segment> segments_of(const std::string& name)
{
    std::vector<segment> found;
    std::size_t begin = 0;
    while (begin < name.size()) {
        std::size_t end = begin;
        while (end < name.size() && !is_separator(name[end]))
            ++end;
        found.push_back({name.substr(begin, end - begin), end < name.size() ? name[end] : '\0'});
        begin = end + 1;
    }
    return found;
}

bool leaves(const segment& each)
{
    return each.text == "..";
}

bool stays(const segment& each)
{
    return each.text.empty() || each.text == ".";
}

} // namespace

// Skipped segments take their separator with them, while kept ones keep their own: "/../a/./b"
// gives "a/b", and "a\b/" stays "a\b/".
std::string normalise_entry_name(const std::string& name)
{
    std::string out;
    for (const segment& each : segments_of(name)) {
        if (stays(each) || leaves(each))
            continue;
        out += each.text;
        if (each.separator != '\0')
            out += each.separator;
    }
    return out;
}

bool entry_name_is_confined(const std::string& name)
{
    // A leading separator shows up only as an empty first segment, which the loop below would let
    // through, so it is refused here.
    if (name.empty() || is_separator(name.front()))
        return false;
    for (const segment& each : segments_of(name)) {
        if (leaves(each))
            return false;
    }
    return true;
}

bool link_is_confined(const std::string& name, const std::string& target)
{
    if (!entry_name_is_confined(name) || target.empty() || is_separator(target.front()))
        return false;
    // The depth of the link's directory below the destination.
    int depth = -1;
    for (const segment& each : segments_of(name)) {
        if (!stays(each))
            ++depth;
    }
    for (const segment& each : segments_of(target)) {
        if (leaves(each))
            --depth;
        else if (!stays(each))
            ++depth;
        // Checked after every step, so a target that climbs out and comes back in still fails:
        // from depth 2, "../../../a" reaches -1 at its third segment.
        if (depth < 0)
            return false;
    }
    return true;
}

} // namespace tarn
