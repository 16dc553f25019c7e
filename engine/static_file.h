#pragma once
// How a file of the web root is answered: validators (ETag, Last-Modified),
// 304 for a matching conditional request, 206 for one byte range, 416 for a
// range past the end. Pure but for opening and reading the file.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct request_conditions {
    std::string_view if_none_match;
    std::string_view if_modified_since;
    std::string_view range;
    std::string_view if_range;
};

struct static_answer {
    int status = 200; // 200, 206, 304 or 416
    int fd = -1;      // open on the file; the caller closes it
    std::uint64_t offset = 0;
    std::uint64_t length = 0; // bytes to send from offset
    std::uint64_t size = 0;   // of the whole file
    std::string etag;
    std::string last_modified;
    std::string content_range; // for 206 and 416
};

// Empty when the file cannot be opened.
std::optional<static_answer> answer_file(const std::filesystem::path& file, const request_conditions& conditions);

// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") and back; parsing gives
// empty for anything else.
std::string http_date(std::time_t when);
std::optional<std::time_t> parse_http_date(std::string_view text);

} // namespace engine
