/*
 * Sets up the Beast request parser in two steps that must run in order. prepare_parser makes a
 * fresh parser with a 16 KiB header cap and no body cap. Once the headers are parsed, limit_body
 * picks the body cap from Content-Type and the site's upload size.
 */
#include "engine/request_parser.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <string>

namespace http = boost::beast::http;

namespace engine {
namespace {

constexpr std::size_t header_limit = 16 * 1024;
constexpr std::size_t form_allowance = 64 * 1024; // bodies that are no upload, multipart framing

bool starts_without_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

void prepare_parser(std::optional<request_parser>& parser)
{
    parser.emplace();
    parser->header_limit(header_limit);
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
}

bool limit_body(request_parser& parser, const site_settings& site)
{
    // With max_upload_bytes of 10 MiB, a multipart body may take 10 MiB plus 64 KiB; with 0, any
    // other body still gets 64 KiB.
    const std::uint64_t limit = starts_without_case(parser.get()[http::field::content_type], "multipart/form-data")
        ? site.max_upload_bytes + form_allowance
        : std::max<std::uint64_t>(site.max_upload_bytes, form_allowance);
    if (parser.content_length() && *parser.content_length() > limit)
        return false;
    parser.body_limit(limit);
    return true;
}

} // namespace engine
