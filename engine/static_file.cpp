/*
 * Decides a static file's answer from one open and one fstat. The ETag is built from the size and
 * the modification time in nanoseconds, and Last-Modified from the seconds. If-None-Match, or
 * If-Modified-Since when it is absent, can then give 304, and a single byte range checked against
 * If-Range gives 206 or 416. The descriptor stays open in the answer for the caller to send from
 * and close, on 304 and 416 as well. The parsing helpers take string views and keep no state.
 */
#include "engine/static_file.h"

#include "tarn/strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace engine {
namespace {

// One of the entity tags in an If-None-Match list matches ("*" too); weak
// comparison, as a conditional GET asks.
bool tag_matches(std::string_view list, const std::string& etag)
{
    // A "*" anywhere in the list matches every version.
    if (list.find('*') != std::string_view::npos)
        return true;
    while (!list.empty()) {
        const auto comma = list.find(',');
        std::string_view tag = list.substr(0, comma);
        while (!tag.empty() && tag.front() == ' ')
            tag.remove_prefix(1);
        while (!tag.empty() && tag.back() == ' ')
            tag.remove_suffix(1);
        // Only the listed tag loses its W/ prefix; answer_file builds etag without one, so W/"a-b"
        // matches "a-b".
        if (tag.substr(0, 2) == "W/")
            tag.remove_prefix(2);
        if (tag == etag)
            return true;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<std::uint64_t> decimal(std::string_view text)
{
    // At most 19 digits keeps the value below 10^19, inside 64 bits; signs, spaces and empty text
    // give empty.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text)
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// RFC 9110 14.1.2 and 14.2, one range only: "bytes=first-last",
// "bytes=first-" or "bytes=-suffix" (unit without case, spaces around the
// set allowed, none inside a range). False when the header is no such
// range, or asks for several (the whole file is then sent). `satisfiable`
// is false for a range past the end.
bool parse_range(std::string_view header, std::uint64_t size, std::uint64_t& first, std::uint64_t& last,
                 bool& satisfiable)
{
    const auto equals = header.find('=');
    if (equals == std::string_view::npos)
        return false;
    if (tarn::to_lower(tarn::trim(std::string(header.substr(0, equals)), " \t")) != "bytes")
        return false;
    const std::string trimmed = tarn::trim(std::string(header.substr(equals + 1)), " \t");
    const std::string_view spec = trimmed;
    const auto dash = spec.find('-');
    if (dash == std::string_view::npos || spec.find(',') != std::string_view::npos)
        return false;
    const std::string_view from_text = spec.substr(0, dash);
    const std::string_view to_text = spec.substr(dash + 1);
    const auto from = decimal(from_text);
    const auto to = decimal(to_text);
    // Suffix ranges for a 1000-byte file: "bytes=-200" gives 800-999 and "bytes=-5000" gives
    // 0-999. "bytes=-0" is unsatisfiable, as is any suffix of an empty file.
    if (from_text.empty()) { // the last `to` bytes
        if (!to)
            return false;
        satisfiable = *to > 0 && size > 0;
        first = *to >= size ? 0 : size - *to;
        last = size ? size - 1 : 0;
        return true;
    }
    // A last position below the first makes the header invalid rather than unsatisfiable, so the
    // whole file goes out with 200.
    if (!from || (!to_text.empty() && !to) || (to && *to < *from))
        return false;
    // For 1000 bytes: "bytes=500-" gives 500-999, "bytes=0-2000" is clipped to 0-999, and
    // "bytes=1000-" is past the end, which yields 416.
    satisfiable = *from < size;
    first = *from;
    last = to && *to < size ? *to : (size ? size - 1 : 0);
    return true;
}

} // namespace

std::string http_date(std::time_t when)
{
    std::tm parts{};
    gmtime_r(&when, &parts);
    char text[64];
    // strftime returns the count of characters written, or 0 when they do not fit, so the string
    // holds only what was produced.
    return std::string(text, std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts));
}

std::optional<std::time_t> parse_http_date(std::string_view text)
{
    const std::string copy(text);
    std::tm parts{};
    // Only this exact form is accepted, and any text after "GMT" gives empty. timegm reads the
    // fields as UTC.
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
    if (!end || *end != '\0')
        return std::nullopt;
    return timegm(&parts);
}

std::optional<static_answer> answer_file(const std::filesystem::path& file, const request_conditions& conditions)
{
    // O_CLOEXEC closes the descriptor in any program this process later executes.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // fstat works on the opened descriptor, so the type check and the size describe the very file
    // that will be read; a directory or device is rejected.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    static_answer answer;
    answer.fd = fd;
    answer.size = static_cast<std::uint64_t>(info.st_size);
    answer.length = answer.size;
    char tag[64];
    // Size and modification time in nanoseconds, in hex: a 10-byte file changed at 1.5 s gives
    // "a-59682f00", quotes included.
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_size),
                  static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull
                      + static_cast<unsigned long long>(info.st_mtim.tv_nsec));
    answer.etag = tag;
    answer.last_modified = http_date(info.st_mtim.tv_sec);

    // If-None-Match decides when present; If-Modified-Since only without it.
    bool not_modified = false;
    if (!conditions.if_none_match.empty())
        not_modified = tag_matches(conditions.if_none_match, answer.etag);
    else if (const auto since = parse_http_date(conditions.if_modified_since))
        not_modified = info.st_mtim.tv_sec <= *since;
    if (not_modified) {
        // A 304 still carries the open fd and the validators; a length of 0 means no body bytes
        // are sent.
        answer.status = 304;
        answer.length = 0;
        return answer;
    }

    // A range whose If-Range names another version of the file is ignored.
    const bool range_current = conditions.if_range.empty() || conditions.if_range == answer.etag
        || conditions.if_range == answer.last_modified;
    std::uint64_t first = 0, last = 0;
    bool satisfiable = false;
    // If-Range must equal the ETag or the Last-Modified text exactly. Otherwise, or without a
    // valid single range, the answer stays 200 for the whole file.
    if (range_current && parse_range(conditions.range, answer.size, first, last, satisfiable)) {
        if (!satisfiable) {
            answer.status = 416;
            answer.length = 0;
            answer.content_range = "bytes */" + std::to_string(answer.size);
            return answer;
        }
        answer.status = 206;
        answer.offset = first;
        // Both ends are inclusive, so 500-999 is 500 bytes.
        answer.length = last - first + 1;
        answer.content_range =
            "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(answer.size);
    }
    return answer;
}

} // namespace engine
