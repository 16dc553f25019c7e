/*
 * Routes every HTTP request of the site through one handler. The path is confined to the web root,
 * a directory without a trailing slash is redirected, and a directory with one is served by its
 * first existing default index. The resulting regular file is run as a Lua page or sent whole as a
 * static file, and anything else becomes the 404 answer, which may be the site's configured 404
 * page. The server keeps references to the settings, log and Lua runtime, so those objects must
 * outlive it, and its logger records one info line per answered request.
 */
#include "engine/site_server.h"

#include "tools/common/confined_path.h"
#include "tools/common/content_type.h"
#include "tools/common/exclusive_port.h"
#include "tools/common/whole_file.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

void answer_text(httplib::Response& response, int status, const std::string& text)
{
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

bool is_lua(const fs::path& file)
{
    return file.extension() == ".lua";
}

} // namespace

site_server::site_server(const site_settings& site, site_log& log, lua_runtime& lua)
    : site_(site)
    , log_(log)
    , lua_(lua)
{
    tools::use_exclusive_port(http_);
    // The limit is optional; when it is unset the server's payload length is left as it was.
    if (site_.max_upload_bytes)
        http_.set_payload_max_length(*site_.max_upload_bytes);

    // Every method goes to the same handler, and ".*" matches any path, so routing happens in
    // handle rather than in httplib.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    http_.Get(".*", handler);
    http_.Post(".*", handler);
    http_.Put(".*", handler);
    http_.Patch(".*", handler);
    http_.Delete(".*", handler);
    // Runs once per answered request and records method, target and final status at info level,
    // besides the lines handle writes itself.
    http_.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        log_.write(log_type::info,
                   request.method + " " + request.target + " " + std::to_string(response.status));
    });
}

bool site_server::bind()
{
    // Only the loopback address is bound, so the site is reachable from this machine alone.
    return http_.bind_to_port("127.0.0.1", site_.port);
}

void site_server::handle(const httplib::Request& request, httplib::Response& response)
{
    // An empty result means the path escapes the web root, and it is refused before any file test.
    auto file = tools::confined_path(site_.web_root, request.path);
    if (!file) {
        log_.write(log_type::warn, "refused a path outside the web root: " + request.target);
        answer_text(response, 403, "403 Forbidden");
        return;
    }
    if (fs::is_directory(*file)) {
        if (request.path.back() != '/') {
            // Relative links of the index page need the trailing slash.
            const auto question = request.target.find('?');
            // The query is kept after the added slash: "/docs?x=1" is sent to "/docs/?x=1".
            const std::string location = request.target.substr(0, question) + "/"
                + (question == std::string::npos ? "" : request.target.substr(question));
            response.set_redirect(location, 301);
            return;
        }
        // index_of gives empty when no default index exists, and that falls through to the 404
        // below.
        file = index_of(request.path);
    }
    // The Lua test also covers an index page, so with direct URL mapping off a directory whose
    // only index is index.lua answers 404.
    if (!file || !fs::is_regular_file(*file) || (is_lua(*file) && !site_.direct_url_mapping)) {
        serve_not_found(request, response);
        return;
    }
    log_.write(log_type::debug, request.method + " " + request.path + " -> " + file->string());
    if (is_lua(*file))
        lua_.run_page(*file, request, response);
    else
        serve_static(*file, request, response);
}

std::optional<fs::path> site_server::index_of(const std::string& dir_path) const
{
    for (const auto& name : site_.default_index) {
        const auto candidate = tools::confined_path(site_.web_root, dir_path + name);
        if (candidate && fs::is_regular_file(*candidate))
            return candidate;
    }
    return std::nullopt;
}

void site_server::serve_static(const fs::path& file, const httplib::Request& request,
                               httplib::Response& response)
{
    // Static files answer only GET and HEAD; any other method reaching a static file gets 405.
    if (request.method != "GET" && request.method != "HEAD") {
        answer_text(response, 405, "405 Method Not Allowed");
        return;
    }
    // The whole file is read into memory and sent as the body.
    const auto content = tools::read_whole_file(file);
    if (!content) {
        log_.write(log_type::error, "cannot read " + file.string());
        answer_text(response, 500, "500 Internal Server Error");
        return;
    }
    response.set_content(*content, tools::content_type(file));
}

void site_server::serve_not_found(const httplib::Request& request, httplib::Response& response)
{
    log_.write(log_type::error, "404 not found: " + request.target);
    // default_404 is taken relative to the web root and confined like any request path; an empty
    // setting means there is no page.
    const auto page = site_.default_404.empty()
        ? std::nullopt
        : tools::confined_path(site_.web_root, "/" + site_.default_404);
    // A Lua 404 page is never shown as source.
    const bool usable = page && fs::is_regular_file(*page) && !is_lua(*page);
    const auto content = usable ? tools::read_whole_file(*page) : std::nullopt;
    if (content)
        response.set_content(*content, tools::content_type(*page));
    else
        answer_text(response, 404, "404 Not Found");
    // Set after either branch so that a served 404 page still carries status 404.
    response.status = 404;
}

} // namespace engine
