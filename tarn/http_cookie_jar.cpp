/*
 * Splits each Set-Cookie value into parts and keeps every name=value part in a name-ordered map,
 * so text() rebuilds one Cookie value from the last value seen per name.
 */
#include "tarn/http_cookie_jar.h"

#include "tarn/http_header_value.h"
#include "tarn/strings.h"

namespace tarn {

void http_cookie_jar::update(const std::string& set_cookie)
{
    for (const std::string& part : split_header_parts(set_cookie)) {
        const std::size_t equals = part.find('=');
        if (equals != std::string::npos)
            entries_[trim(part.substr(0, equals), " \t")] = trim(part.substr(equals + 1), " \t");
    }
}

std::string http_cookie_jar::text() const
{
    std::string text;
    for (const auto& [name, value] : entries_) {
        // An empty name, from a part such as "=x", is stored but never sent.
        if (!name.empty())
            text += (text.empty() ? "" : "; ") + name + "=" + value;
    }
    return text;
}

} // namespace tarn
