/*
 * Runs the site's Lua pages in one process-wide lua_State that a mutex lets only one caller use at
 * a time. The constructor opens the standard libraries, replaces print and log with C closures
 * that carry this runtime as their upvalue, and builds package.path. run_page compiles the script
 * and gives it a fresh environment table holding request and response, whose unknown names fall
 * back to the shared globals. While the page runs, page_body_ points at a local string that print
 * and response.write append to. Afterwards the response table is checked and copied into the
 * httplib response, and any failure becomes a 500 through fail_page.
 */
#include "engine/lua_runtime.h"

#include <httplib.h>
#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <set>

namespace fs = std::filesystem;

namespace engine {
namespace {

lua_runtime& runtime_of(lua_State* state)
{
    // Only valid inside closures created with the runtime pointer as their first upvalue, as the
    // constructor and push_response create them.
    return *static_cast<lua_runtime*>(lua_touserdata(state, lua_upvalueindex(1)));
}

// luaL_tolstring honours __tostring and converts non-strings, and each converted copy is popped so
// the arguments stay in place; print(1, nil, "a") gives "1\tnil\ta".
std::string joined_arguments(lua_State* state, const char* separator)
{
    std::string text;
    const int count = lua_gettop(state);
    for (int i = 1; i <= count; ++i) {
        std::size_t length = 0;
        const char* piece = luaL_tolstring(state, i, &length);
        if (i > 1)
            text += separator;
        text.append(piece, length);
        lua_pop(state, 1);
    }
    return text;
}

int lua_print(lua_State* state)
{
    lua_runtime& runtime = runtime_of(state);
    const std::string line = joined_arguments(state, "\t");
    // Inside a request the line goes into the page body with a trailing newline; outside one, such
    // as during the initialization script, it becomes a Lua log entry.
    if (std::string* body = runtime.page_body())
        *body += line + "\n";
    else
        runtime.log().write(log_type::lua, line);
    return 0;
}

int lua_log(lua_State* state)
{
    runtime_of(state).log().write(log_type::lua, joined_arguments(state, "\t"));
    return 0;
}

int lua_write(lua_State* state)
{
    // Unlike print, this adds no separator and no newline, and outside a request it raises a Lua
    // error instead of falling back to the log.
    std::string* body = runtime_of(state).page_body();
    if (!body)
        return luaL_error(state, "response.write outside a request");
    *body += joined_arguments(state, "");
    return 0;
}

// The message handler runs at the point of the error before the stack unwinds, so the traceback
// shows where the error was raised; level 1 starts the trace at the function that raised the
// error.
int with_traceback(lua_State* state)
{
    const char* message = lua_tostring(state, 1);
    luaL_traceback(state, state, message ? message : luaL_tolstring(state, 1, nullptr), 1);
    return 1;
}

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void set_field(lua_State* state, const char* name, const std::string& value)
{
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, name);
}

// query_string is everything after the first '?' of the raw target, so "/a?x=1&y" gives "x=1&y"
// and "/a" gives "". When a query or header name repeats, the later pair replaces the earlier one
// in the Lua table.
void push_request(lua_State* state, const httplib::Request& request)
{
    lua_newtable(state);
    set_field(state, "method", request.method);
    set_field(state, "path", request.path);
    const auto question = request.target.find('?');
    set_field(state, "query_string",
              question == std::string::npos ? std::string() : request.target.substr(question + 1));
    set_field(state, "body", request.body);
    set_field(state, "remote_addr", request.remote_addr);

    lua_newtable(state);
    for (const auto& [name, value] : request.params)
        set_field(state, name.c_str(), value);
    lua_setfield(state, -2, "query");

    lua_newtable(state);
    for (const auto& [name, value] : request.headers)
        set_field(state, lower_case(name).c_str(), value);
    lua_setfield(state, -2, "headers");
}

void push_response(lua_State* state, lua_runtime* runtime)
{
    lua_newtable(state);
    // A page that never sets response.status answers 200.
    lua_pushinteger(state, 200);
    lua_setfield(state, -2, "status");
    lua_newtable(state);
    lua_setfield(state, -2, "headers");
    lua_pushlightuserdata(state, runtime);
    lua_pushcclosure(state, lua_write, 1);
    lua_setfield(state, -2, "write");
}

// Reads the page's `response` table (at the top of the stack) into
// `response`; false with `error` set when it is unusable.
bool take_response(lua_State* state, httplib::Response& response, std::string& body,
                   std::string& error)
{
    if (!lua_istable(state, -1)) {
        error = "response is not a table";
        return false;
    }
    lua_getfield(state, -1, "status");
    int is_number = 0;
    // Integer-valued floats pass, so 404.0 is accepted while 404.5 or 1000 fail the check.
    const lua_Integer status = lua_tointegerx(state, -1, &is_number);
    lua_pop(state, 1);
    if (!is_number || status < 100 || status > 599) {
        error = "response.status is not an HTTP status";
        return false;
    }

    // Content-Type is kept apart from the other headers because set_content sets it itself; a
    // page's "content-type" in any letter case replaces this default.
    std::string type = "text/html; charset=utf-8";
    lua_getfield(state, -1, "headers");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        while (lua_next(state, -2)) {
            // Non-string keys are skipped. The value copy from luaL_tolstring is popped first, and
            // the pop at 148 drops the original value so that lua_next finds its key on top.
            if (lua_type(state, -2) == LUA_TSTRING) {
                const std::string name = lua_tostring(state, -2);
                const std::string value = luaL_tolstring(state, -1, nullptr);
                lua_pop(state, 1);
                if (lower_case(name) == "content-type")
                    type = value;
                else
                    response.set_header(name, value);
            }
            lua_pop(state, 1);
        }
    }
    lua_pop(state, 1);

    // Status and body are written only after every check has passed, so a rejected table leaves
    // the response for fail_page to fill.
    response.status = static_cast<int>(status);
    response.set_content(body, type);
    return true;
}

} // namespace

lua_runtime::lua_runtime(const site_settings& site, site_log& log, const fs::path& core_dir)
    : site_(site)
    , log_(log)
    , state_(luaL_newstate())
{
    // The libraries are opened first so that the replacement print is not overwritten, and so that
    // the package table exists for set_package_path.
    luaL_openlibs(state_);
    lua_pushlightuserdata(state_, this);
    lua_pushcclosure(state_, lua_print, 1);
    lua_setglobal(state_, "print");
    lua_pushlightuserdata(state_, this);
    lua_pushcclosure(state_, lua_log, 1);
    lua_setglobal(state_, "log");
    set_package_path(core_dir);
}

lua_runtime::~lua_runtime()
{
    lua_close(state_);
}

void lua_runtime::set_package_path(const fs::path& core_dir)
{
    // Search order: the web root, then module_dir, then each installed directory in name order,
    // then Lua's default path; "/srv/site" contributes "/srv/site/?.lua;/srv/site/?/init.lua;".
    std::vector<fs::path> dirs = {site_.web_root};
    if (!site_.module_dir.empty())
        dirs.push_back(site_.module_dir);
    std::set<fs::path> installed; // in name order, so the search order is stable
    std::error_code ec;
    // With the error_code overload, a missing .install directory yields no entries instead of
    // throwing.
    for (const auto& entry : fs::directory_iterator(core_dir / "module" / ".install", ec))
        if (entry.is_directory())
            installed.insert(entry.path());
    dirs.insert(dirs.end(), installed.begin(), installed.end());

    std::string path;
    for (const auto& dir : dirs)
        path += dir.string() + "/?.lua;" + dir.string() + "/?/init.lua;";
    lua_getglobal(state_, "package");
    lua_getfield(state_, -1, "path");
    path += lua_tostring(state_, -1);
    lua_pop(state_, 1);
    // After the old path has been popped, index -2 is the package table again.
    set_field(state_, "path", path);
    lua_pop(state_, 1);
    log_.write(log_type::debug, "package.path: " + path);
}

void lua_runtime::run_init_script()
{
    if (site_.init_script.empty())
        return;
    // Stored relative to the web root, with a leading "/" when it was picked
    // with the file dialog.
    const fs::path script = site_.web_root / fs::path(site_.init_script).relative_path();
    std::lock_guard<std::mutex> lock(mutex_);
    // The handler sits at base + 1, and that index is passed to lua_pcall; on either failure the
    // message ends up on top, so one log line covers both.
    const int base = lua_gettop(state_);
    lua_pushcfunction(state_, with_traceback);
    const bool ran = luaL_loadfile(state_, script.c_str()) == LUA_OK
        && lua_pcall(state_, 0, 0, base + 1) == LUA_OK;
    if (ran)
        log_.write(log_type::debug, "initialization script done: " + script.string());
    else
        log_.write(log_type::error, "initialization script failed: " + std::string(lua_tostring(state_, -1)));
    // Drops the handler and any error message, leaving the shared stack as it was found.
    lua_settop(state_, base);
}

void lua_runtime::run_page(const fs::path& script, const httplib::Request& request,
                           httplib::Response& response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lua_State* state = state_;
    const int base = lua_gettop(state);
    lua_pushcfunction(state, with_traceback);
    // A load error gets no traceback, because the handler only takes part in lua_pcall.
    if (luaL_loadfile(state, script.c_str()) != LUA_OK) {
        fail_page(script, lua_tostring(state, -1), response);
        lua_settop(state, base);
        return;
    }

    // The page's own environment: request, response, and the shared
    // globals behind them.
    lua_newtable(state);
    // The metatable's __index is the global table, so reading an unknown name falls through to the
    // shared globals while assignments stay in this page's table.
    lua_newtable(state);
    lua_pushglobaltable(state);
    lua_setfield(state, -2, "__index");
    lua_setmetatable(state, -2);
    push_request(state, request);
    lua_setfield(state, -2, "request");
    push_response(state, this);
    lua_setfield(state, -2, "response");
    // lua_setupvalue pops the copy. The remaining environment is moved under the chunk, so once
    // lua_pcall has consumed the chunk it sits at base + 2.
    lua_pushvalue(state, -1);
    lua_setupvalue(state, -3, 1); // the chunk's _ENV
    lua_insert(state, -2);        // handler, environment, chunk

    std::string body;
    // Set only for the length of the call and cleared right after, so print issued outside a
    // request never writes into a destroyed string.
    page_body_ = &body;
    const bool ran = lua_pcall(state, 0, 0, base + 1) == LUA_OK;
    page_body_ = nullptr;

    std::string error;
    if (!ran) {
        error = lua_tostring(state, -1);
    } else {
        // The field is read back from the environment, so a page that replaced response with, say,
        // 5 fails with "response is not a table".
        lua_getfield(state, base + 2, "response");
        take_response(state, response, body, error);
    }
    if (!error.empty())
        fail_page(script, error, response);
    lua_settop(state, base);
}

void lua_runtime::fail_page(const fs::path& script, const std::string& message,
                            httplib::Response& response)
{
    log_.write(log_type::error, "lua error in " + script.string() + ": " + message);
    response.status = 500;
    // Headers the page had set are discarded so that none go out with the error.
    response.headers.clear();
    // The details help while developing; otherwise they stay in the log.
    response.set_content("500 Internal Server Error\n" + (site_.debug ? message + "\n" : std::string()),
                         "text/plain; charset=utf-8");
}

} // namespace engine
