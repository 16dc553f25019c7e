#pragma once
// The settings one engine process serves its site with, read from the site's
// config.ini.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// "section/key" -> value, as the manager writes them.
using ini_map = std::map<std::string, std::string>;

// Reads an INI file: trimmed lines, ";" and "#" comments, "[section]"
// headers, and "key=value" lines with exactly one "=". Empty when the file
// cannot be opened.
ini_map read_ini(const std::filesystem::path& file);

struct site_settings {
    std::filesystem::path config_file;
    std::filesystem::path web_root; // canonical
    int port = 0;                   // of the first listed domain
    std::vector<std::string> default_index;
    std::string default_404;
    std::string init_script; // relative to the web root, may start with "/"
    bool direct_url_mapping = false;
    bool debug = false;
    std::filesystem::path module_dir;
    bool log_enable = false;
    bool log_sqlite = false;
    std::filesystem::path log_dir;
    std::string log_name; // strftime pattern
    std::optional<std::size_t> max_upload_bytes;
};

// The settings of the site whose config.ini is `config_file`; empty with
// `error` set when the site cannot be served (no web root, no usable port).
std::optional<site_settings> load_site_settings(const std::filesystem::path& config_file,
                                                std::string& error);

} // namespace engine
