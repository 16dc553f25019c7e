/*
 * Reads the request target as text. The path before "?" is percent-decoded strictly, the query is
 * returned raw, and a directory redirect location is rebuilt from the raw path. Form values are
 * decoded leniently, with "+" as a space, by the same decoder.
 */
#include "engine/url_path.h"

namespace engine {
namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Appends `text` to `out` with %XX decoded; false on a malformed escape when `strict`.
bool percent_decode(std::string_view text, bool plus_is_space, bool strict, std::string& out)
{
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Two characters must follow the "%": for "%4" at the end, room is false and the
            // escape is malformed.
            const bool room = i + 2 < text.size();
            const int high = room ? hex_value(text[i + 1]) : -1;
            const int low = room ? hex_value(text[i + 2]) : -1;
            if (high >= 0 && low >= 0) {
                // Any byte value can result, NUL included, and decoded_path rejects NUL
                // afterwards.
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
            // In lenient mode the "%" is kept as a literal, and decoding goes on with the next
            // character.
            if (strict)
                return false;
        }
        out += (plus_is_space && c == '+') ? ' ' : c;
    }
    return true;
}

std::string_view path_of(std::string_view target)
{
    return target.substr(0, target.find('?'));
}

} // namespace

std::optional<std::string> decoded_path(std::string_view target)
{
    const std::string_view raw = path_of(target);
    std::string path;
    // Decoding happens once, so "%252F" yields "%2F", not "/".
    if (raw.empty() || raw.front() != '/' || !percent_decode(raw, false, true, path)
        || path.find('\0') != std::string::npos)
        return std::nullopt;
    return path;
}

std::string_view query_of(std::string_view target)
{
    const auto question = target.find('?');
    return question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
}

std::string directory_location(std::string_view target)
{
    std::string location;
    for (const char c : path_of(target)) {
        // Runs of slashes collapse: "//host" becomes "/host/".
        if (c == '/' && !location.empty() && location.back() == '/')
            continue;
        // A browser reads a backslash as "/" ("/\host" would be "//host");
        // escaped it names the same directory.
        if (c == '\\')
            location += "%5C";
        else
            location += c;
    }
    // An empty path yields "/".
    if (location.empty() || location.back() != '/')
        location += '/';
    const auto question = target.find('?');
    if (question != std::string_view::npos)
        location += target.substr(question);
    return location;
}

std::string form_decoded(std::string_view text)
{
    std::string out;
    // Lenient decoding never fails, so the result is ignored.
    percent_decode(text, true, false, out);
    return out;
}

} // namespace engine
