#include "tarn/http_cookie_jar.h"

#include "tarn/http_header_value.h"
#include "tarn/strings.h"

namespace tarn {

void http_cookie_jar::update(const std::string& set_cookie)
{
    for (const std::string& piece : split(set_cookie, ';')) {
        const std::vector<std::string> parts = split(piece, '=');
        if (parts.size() == 2)
            entries_[trim(parts[0], " ")] = trim(parts[1], " ");
    }
}

std::string http_cookie_jar::text() const
{
    std::string text;
    for (const auto& [name, value] : entries_) {
        if (name.empty())
            continue;
        text += name + "=" + value;
        if (entries_.size() != 1)
            text += "; ";
    }
    return trim_value_tail(text);
}

} // namespace tarn
