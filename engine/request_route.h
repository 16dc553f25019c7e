#pragma once
// Where a request goes, decided from its target and the site's settings: a
// file of the web root to send, a Lua page to run, the 404 page, a redirect
// of a directory to its trailing "/", or a refusal. Whatever it names lies
// under the web root (serving::confined_path). Pure but for looking at the
// file system; safe from any thread. The entry point of the request fuzzer.

#include "engine/page.h"
#include "engine/site_config.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct request_route {
    enum class action {
        bad_request, // the path is malformed (400)
        forbidden,   // it leaves the web root (403)
        redirect,    // a directory asked for without its "/" (301 to `location`)
        file,        // send `file` with `status`
        page,        // run `file` with `status` as the page's first status
        not_found,   // nothing there and no 404 page (404)
    };
    action what = action::not_found;
    std::string path;           // the decoded path
    std::filesystem::path file; // for file and page
    file_stamp stamp;           // of `file`, for a page
    int status = 200;           // 404 for the 404 page
    std::string location;       // for redirect
};

request_route route_request(const site_settings& site, std::string_view target);

} // namespace engine
