#include "engine/request_route.h"

#include "engine/url_path.h"
#include "tools/common/confined_path.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

bool is_lua(const fs::path& file)
{
    return file.extension() == ".lua";
}

// A file answers as itself, a .lua file runs.
request_route serve(request_route route, fs::path file, int status)
{
    route.what = is_lua(file) ? request_route::action::page : request_route::action::file;
    route.file = std::move(file);
    route.status = status;
    return route;
}

request_route not_found(const site_settings& site, request_route route)
{
    const auto page =
        site.default_404.empty() ? std::nullopt : tools::confined_path(site.web_root, "/" + site.default_404);
    std::error_code ec;
    if (page && fs::is_regular_file(*page, ec))
        return serve(std::move(route), *page, 404);
    route.what = request_route::action::not_found;
    return route;
}

} // namespace

request_route route_request(const site_settings& site, std::string_view target)
{
    request_route route;
    auto path = decoded_path(target);
    if (!path) {
        route.what = request_route::action::bad_request;
        return route;
    }
    route.path = std::move(*path);
    const auto file = tools::confined_path(site.web_root, route.path);
    if (!file) {
        route.what = request_route::action::forbidden;
        return route;
    }
    std::error_code ec;
    // One stat tells a directory from a file.
    const fs::file_type type = fs::status(*file, ec).type();
    if (type == fs::file_type::directory) {
        if (route.path.back() != '/') {
            // Relative links of the index page need the trailing slash.
            route.what = request_route::action::redirect;
            route.location = directory_location(target);
            return route;
        }
        for (const auto& name : site.default_index) {
            // An index page runs even when .lua files cannot be asked for by URL.
            const auto candidate = tools::confined_path(site.web_root, route.path + name);
            if (candidate && fs::is_regular_file(*candidate, ec))
                return serve(std::move(route), *candidate, 200);
        }
        return not_found(site, std::move(route));
    }
    if (type != fs::file_type::regular || (is_lua(*file) && !site.direct_url_mapping))
        return not_found(site, std::move(route));
    return serve(std::move(route), *file, 200);
}

} // namespace engine
