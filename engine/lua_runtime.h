#pragma once
// The site's Lua: one state for the whole process, shared by the
// initialization script and every page, used by one request at a time.
//
// What a page sees:
//   request.method, .path, .query_string, .body, .remote_addr
//   request.query[name], request.headers[lower-case name]
//   response.status (200), response.headers[name], response.write(...)
//   print(...)  writes to the response body, tab-separated, one line
//   log(...)    writes a Lua entry to the site's log
// Each page runs in its own environment whose globals fall back to the
// shared ones, so what the initialization script defines is visible to
// every page while a page's own globals end with its request.

#include "engine/site_config.h"
#include "engine/site_log.h"

#include <filesystem>
#include <mutex>
#include <string>

struct lua_State;

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace engine {

class lua_runtime {
public:
    // `core_dir` is the engine's installation directory; every directory
    // under its module/.install, the web root and "scripts/module_dir" go on
    // package.path.
    lua_runtime(const site_settings& site, site_log& log, const std::filesystem::path& core_dir);
    ~lua_runtime();
    lua_runtime(const lua_runtime&) = delete;
    lua_runtime& operator=(const lua_runtime&) = delete;

    // Runs "website/Initialization_script" in the shared environment, if one
    // is set. A failure is logged as an error; the site serves all the same.
    void run_init_script();

    // Answers one request with `script`; a Lua error answers 500.
    void run_page(const std::filesystem::path& script, const httplib::Request& request,
                  httplib::Response& response);

    // Output of print and response.write: the body of the page running now,
    // or none (print then goes to the log).
    std::string* page_body() { return page_body_; }
    site_log& log() { return log_; }

private:
    void set_package_path(const std::filesystem::path& core_dir);
    void fail_page(const std::filesystem::path& script, const std::string& message,
                   httplib::Response& response);

    const site_settings& site_;
    site_log& log_;
    std::mutex mutex_;
    lua_State* state_ = nullptr;
    std::string* page_body_ = nullptr;
};

} // namespace engine
