#pragma once
// The site over HTTP on 127.0.0.1: static files of the web root with their
// content types, default index pages, the 404 page, and .lua pages.

#include "engine/lua_runtime.h"
#include "engine/site_config.h"
#include "engine/site_log.h"

#include <httplib.h>

#include <filesystem>
#include <optional>

namespace engine {

class site_server {
public:
    site_server(const site_settings& site, site_log& log, lua_runtime& lua);

    // Takes the site's port; false when it is in use (or cannot be had).
    bool bind();
    httplib::Server& http() { return http_; }

private:
    void handle(const httplib::Request& request, httplib::Response& response);
    std::optional<std::filesystem::path> index_of(const std::string& dir_path) const;
    void serve_static(const std::filesystem::path& file, const httplib::Request& request,
                      httplib::Response& response);
    void serve_not_found(const httplib::Request& request, httplib::Response& response);

    const site_settings& site_;
    site_log& log_;
    lua_runtime& lua_;
    httplib::Server http_;
};

} // namespace engine
