/*
 * Splits header values at unquoted semicolons into trimmed parts and sorts each part into a
 * key=value attribute or a bare flag, keeping the parts in order so to_string() can reprint them.
 * attribute_key decides each part's kind, both while parsing and while finding an earlier
 * duplicate to drop.
 */
#include "tarn/http_header_value.h"

#include "tarn/strings.h"

#include <algorithm>

namespace tarn {

namespace {

const char* const blanks = " \t";

// Where the part that starts at `from` ends: the next ';' outside quotes,
// or the end of the text.
std::size_t part_end(const std::string& text, std::size_t from)
{
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        // Inside quotes a backslash skips the next character, so an escaped quote or semicolon
        // does not end the string.
        if (quoted && c == '\\')
            ++i;
        else if (c == '"')
            quoted = !quoted;
        else if (c == ';' && !quoted)
            return i;
    }
    return text.size();
}

} // namespace

std::vector<std::string> split_header_parts(const std::string& text)
{
    std::vector<std::string> parts;
    // With <=, the text after a final ';' is still visited; for "a;" from reaches 2, which yields
    // an empty part that is dropped, and then 3 ends the loop.
    for (std::size_t from = 0; from <= text.size();) {
        const std::size_t end = part_end(text, from);
        std::string part = trim(text.substr(from, end - from), blanks);
        if (!part.empty())
            parts.push_back(std::move(part));
        from = end + 1;
    }
    return parts;
}

bool attribute_key(const std::string& part, std::string& key)
{
    const std::size_t equals = part.find('=');
    if (equals == 0 || equals == std::string::npos)
        return false;
    key = part.substr(0, equals);
    return true;
}

header_value header_value::parse(const std::string& text)
{
    header_value value;
    for (std::string& part : split_header_parts(text)) {
        std::string key;
        if (attribute_key(part, key)) {
            // A repeated key drops its earlier part so that the key keeps only its last place;
            // "a=1; b; a=2" leaves the parts b and a=2.
            if (value.attributes.count(key) != 0) {
                const auto earlier = std::find_if(value.parts.begin(), value.parts.end(), [&](const std::string& p) {
                    std::string k;
                    return attribute_key(p, k) && k == key;
                });
                value.parts.erase(earlier);
            }
            value.attributes[key] = part.substr(key.size() + 1);
        } else {
            value.flags.push_back(part);
        }
        value.parts.push_back(std::move(part));
    }
    return value;
}

std::string header_value::to_string() const
{
    std::string text;
    for (const std::string& part : parts)
        text += (text.empty() ? "" : "; ") + part;
    return text;
}

} // namespace tarn
