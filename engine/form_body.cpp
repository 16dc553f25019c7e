/*
 * Splits a multipart/form-data body into plain fields and uploaded files. parse_multipart takes
 * the boundary from the Content-Type through header_parameter, then walks the parts between
 * delimiters. For each part it reads the Content-Disposition and Content-Type lines and uses
 * header_parameter again to take name and filename from the disposition. Header names and
 * parameter keys compare case-insensitively, and values lose the spaces and tabs around them.
 */
#include "engine/form_body.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Compares byte by byte through tolower, casting to unsigned char first because negative chars are
// outside tolower's domain.
bool iequals(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> header_parameter(std::string_view value, std::string_view name)
{
    constexpr auto none = std::string_view::npos;
    // The text before the first ';' is the value itself (form-data) and is never taken as a
    // parameter; each turn starts right after a ';'.
    std::size_t at = value.find(';');
    while (at != none) {
        const std::size_t start = at + 1;
        const auto eq = value.find('=', start);
        const auto semi = value.find(';', start);
        if (eq == none)
            return std::nullopt;
        // A segment with no '=' before the next ';' is skipped, so `a; flag; name=x` still finds
        // name.
        if (semi != none && semi < eq) {
            at = semi;
            continue;
        }
        const std::string_view key = trimmed(value.substr(start, eq - start));
        std::size_t i = eq + 1;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        std::string found;
        if (i < value.size() && value[i] == '"') {
            // Quoted: may hold ";", with backslash escapes.
            for (++i; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                found += value[i];
            }
        } else {
            // Unquoted, the value runs up to the next ';' or the end; with npos, substr takes the
            // rest.
            found = std::string(trimmed(value.substr(i, value.find(';', i) - i)));
        }
        // Keys must match whole, so a lookup of name does not match filename.
        if (iequals(key, name))
            return found;
        // The search resumes from the closing quote, so a ';' inside quotes never starts a
        // parameter.
        at = value.find(';', i);
    }
    return std::nullopt;
}

bool parse_multipart(std::string_view content_type, std::string_view body, field_list& fields,
                     std::vector<uploaded_file>& files)
{
    const std::string boundary = header_parameter(content_type, "boundary").value_or("");
    if (boundary.empty())
        return false;
    const std::string delimiter = "--" + boundary;
    // Text before the first delimiter is a preamble and is skipped; for example, boundary=XyZ
    // gives the delimiter --XyZ.
    std::size_t at = body.find(delimiter);
    if (at == std::string_view::npos)
        return false;
    at += delimiter.size();
    for (;;) {
        // After a delimiter, "--" marks the closing one and ends with success; otherwise a CRLF
        // must open the part's head. Parts stored before a later failure stay in fields and files.
        if (body.substr(at, 2) == "--")
            return true;
        if (body.substr(at, 2) != "\r\n")
            return false;
        at += 2;
        const auto head_end = body.find("\r\n\r\n", at);
        if (head_end == std::string_view::npos)
            return false;
        std::string disposition;
        std::string type;
        for (std::string_view head = body.substr(at, head_end - at); !head.empty();) {
            const auto line_end = head.find("\r\n");
            const std::string_view line = head.substr(0, line_end);
            const auto colon = line.find(':');
            if (colon != std::string_view::npos) {
                if (iequals(trimmed(line.substr(0, colon)), "content-disposition"))
                    disposition = trimmed(line.substr(colon + 1));
                else if (iequals(trimmed(line.substr(0, colon)), "content-type"))
                    type = trimmed(line.substr(colon + 1));
            }
            head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
        }
        const std::size_t content = head_end + 4;
        // A part's data ends at the CRLF that precedes the next delimiter, so that CRLF is not
        // part of the value.
        const auto next = body.find("\r\n" + delimiter, content);
        if (next == std::string_view::npos)
            return false;
        const std::string_view data = body.substr(content, next - content);
        const std::string name = header_parameter(disposition, "name").value_or("");
        // A file part has a filename parameter (empty when none was chosen).
        if (const auto filename = header_parameter(disposition, "filename"))
            files.push_back({name, *filename, type, std::string(data)});
        else
            fields.emplace_back(name, std::string(data));
        // Steps past the CRLF and the delimiter, landing on either "--" or the next part's CRLF.
        at = next + 2 + delimiter.size();
    }
}

} // namespace engine
