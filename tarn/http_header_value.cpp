#include "tarn/http_header_value.h"

#include "tarn/strings.h"

namespace tarn {

header_value header_value::parse(const std::string& text)
{
    header_value value;
    for (const std::string& piece : split(text, ';')) {
        const std::string trimmed = trim(piece, " ");
        const std::vector<std::string> parts = split(trimmed, '=');
        if (parts.size() == 2)
            value.attributes[parts[0]] = parts[1];
        else
            value.flags.push_back(trimmed);
    }
    return value;
}

std::string header_value::to_string() const
{
    std::string text;
    for (const std::string& flag : flags)
        text += flag + "; ";
    for (const auto& [key, attribute] : attributes)
        text += key + "=" + attribute + ";";
    return trim_value_tail(text);
}

std::string trim_value_tail(const std::string& text)
{
    const std::size_t end = text.find_last_not_of(" ;");
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

} // namespace tarn
