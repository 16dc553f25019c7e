#pragma once
// The request target as the engine reads it: pure functions of the text, no
// state, safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The path part of `target` (before "?") with %XX decoded once; empty when
// the target does not start with "/", holds a malformed escape or a NUL
// byte after decoding.
std::optional<std::string> decoded_path(std::string_view target);

// The query part of `target` (after the first "?"), raw.
std::string_view query_of(std::string_view target);

// Where a request for a directory without its trailing "/" is sent: the path
// as requested with runs of "/" made one and backslashes escaped (so never
// "//host" or "/\host", which a browser reads alike), a "/", then the query.
std::string directory_location(std::string_view target);

// "a=1&b=x%20y" -> pairs in order, "+" read as a space; malformed escapes
// are kept as written.
template <class Add>
void for_each_form_field(std::string_view text, Add add);

// %XX and "+" decoding of a form or query value; bad escapes stay as they are.
std::string form_decoded(std::string_view text);

template <class Add>
void for_each_form_field(std::string_view text, Add add)
{
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            add(form_decoded(pair.substr(0, eq)),
                eq == std::string_view::npos ? std::string() : form_decoded(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        text.remove_prefix(amp + 1);
    }
}

} // namespace engine
