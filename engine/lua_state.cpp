#include "engine/lua_page.h"

#include "tarn/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace fs = std::filesystem;

// A Lua state's set-up for pages: the functions pages call, the module
// search, the initialization script, compiled pages and the request table.

namespace engine {
namespace {

void set_fields(lua_State* state, const char* name, const field_list& fields)
{
    lua_createtable(state, 0, static_cast<int>(fields.size()));
    for (const auto& [key, value] : fields) {
        lua_pushlstring(state, key.data(), key.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
    lua_setfield(state, -2, name);
}

} // namespace

void set_field(lua_State* state, const char* name, const std::string& value)
{
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, name);
}

std::vector<fs::path> lua_pool::installed_dirs() const
{
    std::set<fs::path> dirs; // in name order, so the search order is stable
    for (const fs::path& base : {site_.module_dir, core_dir_ / "module"}) {
        std::error_code ec;
        if (base.empty())
            continue;
        for (const auto& entry : fs::directory_iterator(base / ".install", ec))
            if (entry.is_directory(ec))
                dirs.insert(entry.path());
    }
    return {dirs.begin(), dirs.end()};
}

void lua_pool::make_state(home& h)
{
    lua_State* state = luaL_newstate();
    h.state = state;
    luaL_openlibs(state);
    *static_cast<running_page**>(lua_getextraspace(state)) = nullptr;
    const luaL_Reg globals[] = {{"print", lua_api::print}, {"log", lua_api::log}, {nullptr, nullptr}};
    lua_pushglobaltable(state);
    lua_pushlightuserdata(state, this);
    luaL_setfuncs(state, globals, 1);
    lua_pop(state, 1);
    lua_register(state, "sleep", lua_api::sleep);

    // Every page's environment falls back to the shared globals.
    lua_newtable(state);
    lua_pushglobaltable(state);
    lua_setfield(state, -2, "__index");
    lua_setfield(state, LUA_REGISTRYINDEX, env_meta_key);

    const luaL_Reg session[] = {{"get", lua_api::session_get},         {"set", lua_api::session_set},
                                {"id", lua_api::session_id},           {"timeout", lua_api::session_timeout},
                                {"destroy", lua_api::session_destroy}, {nullptr, nullptr}};
    luaL_newlib(state, session);
    // Global as well, so modules reach the session of the page that calls them.
    lua_pushvalue(state, -1);
    lua_setglobal(state, "session");
    lua_setfield(state, LUA_REGISTRYINDEX, session_table_key);

    std::string path;
    for (const fs::path& dir : {site_.web_root, site_.module_dir})
        if (!dir.empty())
            path += dir.string() + "/?.lua;" + dir.string() + "/?/init.lua;";
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "path");
    path += lua_tostring(state, -1);
    lua_pop(state, 1);
    set_field(state, "path", path);
    lua_getfield(state, -1, "searchers");
    lua_pushlightuserdata(state, this);
    lua_pushcclosure(state, lua_api::search_installed, 1);
    lua_rawseti(state, -2, static_cast<lua_Integer>(lua_rawlen(state, -2) + 1));
    lua_pop(state, 2);

    if (site_.init_script.empty())
        return;
    // Stored relative to the web root, with a leading "/" when it was picked
    // with the file dialog.
    const fs::path script = site_.web_root / fs::path(site_.init_script).relative_path();
    const bool ran = luaL_loadfile(state, script.c_str()) == LUA_OK && lua_pcall(state, 0, 0, 0) == LUA_OK;
    if (ran)
        log_.write(log_type::debug, "initialization script done: " + script.string());
    else
        log_.write(log_type::error, "initialization script failed: " + std::string(lua_tostring(state, -1)));
    lua_settop(state, 0);
}

// The compiled page on top of the home's stack, or its load error.
bool lua_pool::push_chunk(home& h, const fs::path& script, file_stamp stamp)
{
    lua_State* state = h.state;
    if (stamp.size < 0) {
        struct stat info {};
        if (::stat(script.c_str(), &info) != 0) {
            lua_pushfstring(state, "cannot open %s", script.c_str());
            return false;
        }
        stamp = {static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
                 static_cast<long long>(info.st_size)};
    }
    auto found = h.chunks.find(script.native());
    if (found != h.chunks.end() && found->second.stamp == stamp) {
        lua_rawgeti(state, LUA_REGISTRYINDEX, found->second.ref);
        return true;
    }
    tarn::buffer source;
    if (!tarn::read_all(script.string(), source)) {
        lua_pushfstring(state, "cannot read %s", script.c_str());
        return false;
    }
    // The page gets its environment as an argument, so one compiled chunk
    // serves pages running side by side; on the first line, so line numbers
    // stay as in the file (a "#!" line becomes a comment).
    std::string text = "local _ENV = ...; ";
    if (source.length() > 0 && source.data()[0] == '#')
        text += "--";
    text.append(source.data(), source.length());
    if (luaL_loadbuffer(state, text.data(), text.size(), ("@" + script.string()).c_str()) != LUA_OK)
        return false;
    auto& cached = h.chunks[script.native()];
    luaL_unref(state, LUA_REGISTRYINDEX, cached.ref);
    lua_pushvalue(state, -1);
    cached.ref = luaL_ref(state, LUA_REGISTRYINDEX);
    cached.stamp = stamp;
    return true;
}

void lua_pool::push_request(lua_State* state, const page_request& request)
{
    lua_createtable(state, 0, 16);
    set_field(state, "method", request.method);
    set_field(state, "target", request.target);
    set_field(state, "path", request.path);
    set_field(state, "query_string", request.query_string);
    set_field(state, "body", request.body);
    set_field(state, "remote_addr", request.remote_addr);
    set_field(state, "domain", request.domain);
    set_field(state, "scheme", request.scheme);
    set_fields(state, "headers", request.headers);
    set_fields(state, "query", request.query);
    set_fields(state, "form", request.form);
    lua_createtable(state, static_cast<int>(request.files.size()), 0);
    for (std::size_t i = 0; i < request.files.size(); ++i) {
        const auto& file = request.files[i];
        lua_createtable(state, 0, 5);
        set_field(state, "field", file.field);
        set_field(state, "filename", file.filename);
        set_field(state, "type", file.type);
        set_field(state, "data", file.data);
        lua_pushinteger(state, static_cast<lua_Integer>(file.data.size()));
        lua_setfield(state, -2, "size");
        lua_rawseti(state, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_setfield(state, -2, "files");
}

} // namespace engine
