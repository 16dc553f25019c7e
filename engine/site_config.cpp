/*
 * Turns the site's config.ini into site_settings. read_ini parses the file into a section/key map,
 * and load_site_settings reads each key with helpers that turn missing or malformed values into
 * empty text, false or 0. Loading stops with a message for a missing config file, a web root that
 * does not resolve to a directory, a domain without a port in range, or an empty domain list.
 */
#include "engine/site_config.h"

#include "tarn/file.h"
#include "tarn/ini_text.h"
#include "tarn/strings.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace engine {
namespace {

std::string value_of(const ini_map& ini, const std::string& key)
{
    const auto found = ini.find(key);
    return found == ini.end() ? std::string() : found->second;
}

bool flag(const ini_map& ini, const std::string& key)
{
    // Only the exact text "1" counts as set; "true" or "yes" read as false.
    return value_of(ini, key) == "1";
}

// Anything malformed is 0, as the manager takes it.
long number(const ini_map& ini, const std::string& key)
{
    return tarn::ini_number(value_of(ini, key)).value_or(0);
}

// A size in MB: `fallback` when unset, malformed or below `least`.
std::uint64_t megabytes(const ini_map& ini, const std::string& key, long fallback, long least)
{
    // A log/max_size_mb that is unset or 0 falls below least 1 and gives 100 MB, 104857600 bytes.
    // A lua_memory_mb of 4 falls below 8 and gives 256 MB.
    const long value = number(ini, key);
    return static_cast<std::uint64_t>(value >= least ? value : fallback) * 1024 * 1024;
}

} // namespace

ini_map read_ini(const fs::path& file)
{
    tarn::buffer bytes;
    return tarn::read_all(file.string(), bytes) ? tarn::ini_parse(bytes.to_string()) : ini_map();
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
    // canonical resolves links and sets ec when the path does not exist.
    site.web_root = fs::canonical(value_of(ini, "website/dir"), ec);
    if (ec || !fs::is_directory(site.web_root)) {
        error = "the web root \"" + value_of(ini, "website/dir") + "\" is not a directory";
        return std::nullopt;
    }
    for (const auto& name : tarn::split(value_of(ini, "website/domain"), ',')) {
        domain_settings domain;
        domain.name = name;
        // Each listed name is itself a section, read as "name/port" and the like. A malformed port
        // reads as 0 and is refused below.
        domain.port = static_cast<int>(number(ini, name + "/port"));
        if (domain.port < 1 || domain.port > 65535) {
            error = "the domain " + name + " has no port between 1 and 65535";
            return std::nullopt;
        }
        domain.https = flag(ini, name + "/https");
        domain.ssl_key = value_of(ini, name + "/ssl_key");
        domain.ssl_pem = value_of(ini, name + "/ssl_pem");
        site.domains.push_back(domain);
    }
    if (site.domains.empty()) {
        error = "no domain is listed";
        return std::nullopt;
    }
    site.default_index = tarn::split(value_of(ini, "website/default_index"), ',');
    site.default_404 = value_of(ini, "website/default_404");
    site.init_script = value_of(ini, "website/Initialization_script");
    site.direct_url_mapping = flag(ini, "website/direct_url_mapping");
    site.debug = flag(ini, "website/debug");
    site.module_dir = value_of(ini, "scripts/module_dir");
    site.session_dir = value_of(ini, "website/session_dir");
    site.session_timeout_sec = number(ini, "website/session_timeout_sec");
    site.log_enable = flag(ini, "log/enable");
    site.log_sqlite = flag(ini, "log/sqlite");
    site.log_dir = value_of(ini, "log/dir");
    site.log_name = value_of(ini, "log/name");
    // Unlike megabytes, there is no fallback here: an unset or negative size gives 0, and
    // limit_body still lets a body reach 64 KiB.
    site.max_upload_bytes =
        static_cast<std::size_t>(std::max(0L, number(ini, "website/max_upload_size"))) * 1024 * 1024;
    site.log_max_bytes = megabytes(ini, "log/max_size_mb", 100, 1);
    site.lua_memory_bytes = static_cast<std::size_t>(megabytes(ini, "website/lua_memory_mb", 256, 8));
    site.serve_hidden_files = flag(ini, "website/serve_hidden_files");
    return site;
}

} // namespace engine
