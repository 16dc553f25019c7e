#pragma once
// The fields and files of a posted form. Pure functions, safe from any thread.

#include "engine/page.h"

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Reads a multipart/form-data `body` whose Content-Type is `content_type`;
// false when the type has no boundary or the body is malformed.
bool parse_multipart(std::string_view content_type, std::string_view body, field_list& fields,
                     std::vector<uploaded_file>& files);

// The value of parameter `name` in a header value such as
// `form-data; name="a"; filename="b.txt"` (quotes removed); empty when the
// parameter is absent (present but empty: an empty string).
std::optional<std::string> header_parameter(std::string_view value, std::string_view name);

} // namespace engine
