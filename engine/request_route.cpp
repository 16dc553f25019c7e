#include "engine/request_route.h"

#include "engine/url_path.h"
#include "serving/confined_path.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace engine {
namespace {

// One stat (following links) tells the type and stamps the file.
fs::file_type look_at(const fs::path& file, file_stamp& stamp)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        return fs::file_type::not_found;
    stamp = {static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
             static_cast<long long>(info.st_size)};
    if (S_ISDIR(info.st_mode))
        return fs::file_type::directory;
    return S_ISREG(info.st_mode) ? fs::file_type::regular : fs::file_type::unknown;
}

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

// Dot files (".git/config", ".env") and editors' backups ("page.lua~",
// ".page.lua.swp", "page.bak") anywhere in the path: such files are source,
// secrets or history, not pages.
bool names_hidden_file(const std::string& path)
{
    const auto ends_with = [](std::string_view name, std::string_view end) {
        return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
    };
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view name = rest.substr(0, slash);
        // "." and ".." are left to the confinement to the web root.
        const bool dot_file = !name.empty() && name.front() == '.' && name != "." && name != "..";
        if (dot_file || ends_with(name, "~") || ends_with(name, ".swp") || ends_with(name, ".bak"))
            return true;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return false;
}

request_route not_found(const site_settings& site, request_route route)
{
    const auto page =
        site.default_404.empty() ? std::nullopt : serving::confined_path(site.web_root, "/" + site.default_404);
    if (page && look_at(*page, route.stamp) == fs::file_type::regular)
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
    if (!site.serve_hidden_files && names_hidden_file(route.path))
        return not_found(site, std::move(route));
    const auto file = serving::confined_path(site.web_root, route.path);
    if (!file) {
        route.what = request_route::action::forbidden;
        return route;
    }
    const fs::file_type type = look_at(*file, route.stamp);
    if (type == fs::file_type::directory) {
        if (route.path.back() != '/') {
            // Relative links of the index page need the trailing slash.
            route.what = request_route::action::redirect;
            route.location = directory_location(target);
            return route;
        }
        for (const auto& name : site.default_index) {
            // An index page runs even when .lua files cannot be asked for by URL.
            const auto candidate = serving::confined_path(site.web_root, route.path + name);
            if (candidate && look_at(*candidate, route.stamp) == fs::file_type::regular)
                return serve(std::move(route), *candidate, 200);
        }
        return not_found(site, std::move(route));
    }
    if (type != fs::file_type::regular || (is_lua(*file) && !site.direct_url_mapping))
        return not_found(site, std::move(route));
    return serve(std::move(route), *file, 200);
}

} // namespace engine
