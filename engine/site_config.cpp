#include "engine/site_config.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string trimmed(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, separator))
        pieces.push_back(piece);
    return pieces;
}

std::string value_of(const ini_map& ini, const std::string& key)
{
    const auto found = ini.find(key);
    return found == ini.end() ? std::string() : found->second;
}

bool flag(const ini_map& ini, const std::string& key)
{
    return value_of(ini, key) == "1";
}

// Decimal digits only; anything else counts as absent.
std::optional<long> number(const ini_map& ini, const std::string& key)
{
    const std::string text = value_of(ini, key);
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stol(text);
}

} // namespace

ini_map read_ini(const fs::path& file)
{
    ini_map entries;
    std::ifstream in(file, std::ios::binary);
    std::string section;
    std::string line;
    bool first_line = true;
    while (std::getline(in, line)) {
        if (first_line && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first_line = false;
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || line.find('=', equals + 1) != std::string::npos)
            continue;
        entries[section + "/" + trimmed(line.substr(0, equals))] = trimmed(line.substr(equals + 1));
    }
    return entries;
}

std::optional<site_settings> load_site_settings(const fs::path& config_file, std::string& error)
{
    if (!fs::is_regular_file(config_file)) {
        error = "cannot read the configuration file " + config_file.string();
        return std::nullopt;
    }
    const ini_map ini = read_ini(config_file);
    site_settings site;
    site.config_file = config_file;

    std::error_code ec;
    site.web_root = fs::canonical(value_of(ini, "website/dir"), ec);
    if (ec || !fs::is_directory(site.web_root)) {
        error = "the web root \"" + value_of(ini, "website/dir") + "\" is not a directory";
        return std::nullopt;
    }

    const auto domains = split(value_of(ini, "website/domain"), ',');
    const auto port = domains.empty() ? std::nullopt : number(ini, domains.front() + "/port");
    if (!port || *port < 1 || *port > 65535) {
        error = "the first domain has no port between 1 and 65535";
        return std::nullopt;
    }
    site.port = static_cast<int>(*port);

    for (const auto& name : split(value_of(ini, "website/default_index"), ','))
        if (!trimmed(name).empty())
            site.default_index.push_back(trimmed(name));
    site.default_404 = value_of(ini, "website/default_404");
    site.init_script = value_of(ini, "website/Initialization_script");
    site.direct_url_mapping = flag(ini, "website/direct_url_mapping");
    site.debug = flag(ini, "website/debug");
    site.module_dir = value_of(ini, "scripts/module_dir");
    site.log_enable = flag(ini, "log/enable");
    site.log_sqlite = flag(ini, "log/sqlite");
    site.log_dir = value_of(ini, "log/dir");
    site.log_name = value_of(ini, "log/name");
    if (const auto megabytes = number(ini, "website/max_upload_size"))
        site.max_upload_bytes = static_cast<std::size_t>(*megabytes) * 1024 * 1024;
    return site;
}

} // namespace engine
