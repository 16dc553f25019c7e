#pragma once
// The settings one engine process serves its site with, read from the site's
// config.ini by the reader the manager uses too, so both see the same keys.
// Plain data: safe to share read-only between threads once loaded.

#include "tarn/ini_text.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// "section/key" -> value (UTF-8), exactly as the manager reads the file.
using ini_map = tarn::ini_entries;

// The file's entries; empty when it cannot be opened.
ini_map read_ini(const std::filesystem::path& file);

struct domain_settings {
    std::string name; // as listed, compared without case
    int port = 0;
    bool https = false;
    std::filesystem::path ssl_key;
    std::filesystem::path ssl_pem;
};

struct site_settings {
    std::filesystem::path config_file;
    std::filesystem::path web_root;       // canonical
    std::vector<domain_settings> domains; // in listed order, at least one
    std::vector<std::string> default_index;
    std::string default_404;
    std::string init_script; // relative to the web root, may start with "/"
    bool direct_url_mapping = false;
    bool debug = false;
    std::filesystem::path module_dir;
    std::filesystem::path session_dir;
    long session_timeout_sec = 0;
    bool log_enable = false;
    bool log_sqlite = false;
    std::filesystem::path log_dir;
    std::string log_name; // strftime pattern
    std::size_t max_upload_bytes = 0;
    std::uint64_t log_max_bytes = 0;  // for log.db and for the text log, each
    std::size_t lua_memory_bytes = 0; // what one Lua state may hold
    bool serve_hidden_files = false;  // dot files and editor backups
};

// The settings of the site whose config.ini is `config_file`; empty with
// `error` set when the site cannot be served (no web root, a listed domain
// without a usable port).
std::optional<site_settings> load_site_settings(const std::filesystem::path& config_file, std::string& error);

} // namespace engine
