#pragma once
// The keys of a site's config.ini ("section/key"), named once: the site
// record, the monitor, the site editor and the row actions read and write
// them through these names, so that a mistyped key does not compile.
// Flags are "1" for on and anything else for off.

#include <QString>

namespace config_key {

constexpr const char* site_dir = "website/dir";
// The bound domains, comma-separated; each has a section of its own.
constexpr const char* domains = "website/domain";
constexpr const char* init_script = "website/Initialization_script";
constexpr const char* direct_url_mapping = "website/direct_url_mapping";
constexpr const char* debug = "website/debug";
constexpr const char* session_dir = "website/session_dir";
constexpr const char* session_timeout_sec = "website/session_timeout_sec";
constexpr const char* max_upload_size = "website/max_upload_size";
// The default pages, comma-separated.
constexpr const char* default_index = "website/default_index";
constexpr const char* default_404 = "website/default_404";
constexpr const char* module_dir = "scripts/module_dir";
constexpr const char* log_enable = "log/enable";
constexpr const char* log_dir = "log/dir";
// A strftime pattern for the text log's file name.
constexpr const char* log_name = "log/name";
constexpr const char* log_sqlite = "log/sqlite";
constexpr const char* watch_dog = "mgr/watch_dog";
// Read by the engine and set by hand; the site editor does not show them.
constexpr const char* lua_memory_mb = "website/lua_memory_mb";
constexpr const char* serve_hidden_files = "website/serve_hidden_files";
constexpr const char* log_max_size_mb = "log/max_size_mb";

constexpr const char* on = "1";
constexpr const char* off = "0";

// The section of one bound domain.
inline QString domain_port(const QString& domain)
{
    return domain + QStringLiteral("/port");
}
inline QString domain_https(const QString& domain)
{
    return domain + QStringLiteral("/https");
}
inline QString domain_ssl_key(const QString& domain)
{
    return domain + QStringLiteral("/ssl_key");
}
inline QString domain_ssl_pem(const QString& domain)
{
    return domain + QStringLiteral("/ssl_pem");
}

} // namespace config_key
