/*
 * Builds and maintains the Lua states of a pool, one per home, each limited in memory by a
 * counting allocator. make_state stores the home in the state's extra space, registers the page
 * functions, the environment metatable and the session table in a protected call, extends the
 * module search, and then runs the initialization script under an instruction-count hook. chunk_of
 * compiles each page once per state and caches a registry reference keyed by path, recompiling
 * when the file's stamp changes. push_request turns a page_request into the table pages read.
 * run_protected lets C++ set-up code raise Lua errors, including running out of memory, and get
 * them back as text.
 */
#include "engine/lua_page.h"

#include "tarn/file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

namespace fs = std::filesystem;

// A Lua state's set-up for pages: the functions pages call, the module
// search, the initialization script, compiled pages and the request table.

namespace engine {
namespace {

// Lua's allocator, counting what the state holds against its limit: an
// allocation past it fails, which Lua raises as "not enough memory" after
// a full collection.
void* limited_alloc(void* ud, void* block, std::size_t old_size, std::size_t new_size)
{
    auto* h = static_cast<lua_pool::home*>(ud);
    // When block is null, old_size carries an object kind rather than a size, so nothing is
    // counted as held.
    const std::size_t held = block ? old_size : 0;
    if (new_size == 0) {
        std::free(block);
        h->memory_used -= held;
        return nullptr;
    }
    // Shrinking always succeeds; growing fails past the limit. With a limit of 1000 and 900 used,
    // growing a 50-byte block to 200 needs 900 - 50 + 200 = 1050, so nullptr is returned and Lua
    // keeps the old block.
    if (new_size > held && h->memory_used - held + new_size > h->memory_limit)
        return nullptr;
    void* moved = std::realloc(block, new_size);
    // A failed realloc leaves the count unchanged.
    if (moved)
        h->memory_used = h->memory_used - held + new_size;
    return moved;
}

int call_protected_body(lua_State* state)
{
    // The std::function arrives as light userdata in argument 1 and is popped, so body starts on
    // an empty stack and returns nothing to Lua.
    const auto& body = *static_cast<const std::function<void(lua_State*)>*>(lua_touserdata(state, 1));
    lua_pop(state, 1);
    return guarded(state, [&] {
        body(state);
        return 0;
    });
}

void set_fields(lua_State* state, const char* name, const field_list& fields)
{
    // rawset bypasses metamethods; when a key repeats, the last pair wins.
    lua_createtable(state, 0, static_cast<int>(fields.size()));
    for (const auto& [key, value] : fields) {
        lua_pushlstring(state, key.data(), key.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
    lua_setfield(state, -2, name);
}

} // namespace

std::string error_text(lua_State* state)
{
    // Only string errors keep their text, so error(42) or error({}) both give the fixed message.
    if (lua_type(state, -1) == LUA_TSTRING) {
        std::size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        return std::string(text, length);
    }
    return "(an error object that is not a string)";
}

bool run_protected(lua_State* state, const std::function<void(lua_State*)>& body, std::string& error)
{
    // No message handler is passed, so the error text carries no traceback. The stack is reset to
    // its entry height on both outcomes, and body only needs to outlive this synchronous call.
    const int top = lua_gettop(state);
    lua_pushcfunction(state, call_protected_body);
    lua_pushlightuserdata(state, const_cast<std::function<void(lua_State*)>*>(&body));
    const int status = lua_pcall(state, 1, 0, 0);
    if (status != LUA_OK)
        error = error_text(state);
    lua_settop(state, top);
    return status == LUA_OK;
}

void set_field(lua_State* state, const char* name, const std::string& value)
{
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, name);
}

std::vector<fs::path> lua_pool::installed_dirs() const
{
    std::set<fs::path> dirs; // in name order, so the search order is stable
    // Subdirectories of module_dir/.install and of the core module/.install merge into one ordered
    // set, so a path found under both appears once; an empty module_dir is skipped.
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
    // The home is filled before lua_newstate, because the allocator reads memory_limit from the
    // very first allocation.
    h.pool = this;
    h.memory_limit = site_.lua_memory_bytes;
    lua_State* state = lua_newstate(limited_alloc, &h);
    h.state = state;
    *static_cast<home**>(lua_getextraspace(state)) = &h;
    std::string error;
    // Set-up runs protected because any step can raise a memory error once the limit is reached.
    const bool ready = run_protected(
        state,
        [this](lua_State* L) {
            luaL_openlibs(L);
            lua_register(L, "print", lua_api::print);
            lua_register(L, "log", lua_api::log);
            lua_register(L, "sleep", lua_api::sleep);

            // Every page's environment falls back to the shared globals.
            lua_newtable(L);
            lua_pushglobaltable(L);
            lua_setfield(L, -2, "__index");
            lua_setfield(L, LUA_REGISTRYINDEX, env_meta_key);

            const luaL_Reg session[] = {{"get", lua_api::session_get},
                                        {"set", lua_api::session_set},
                                        {"id", lua_api::session_id},
                                        {"timeout", lua_api::session_timeout},
                                        {"destroy", lua_api::session_destroy},
                                        {"regenerate", lua_api::session_regenerate},
                                        {nullptr, nullptr}};
            luaL_newlib(L, session);
            // Global as well, so modules reach the session of the page that calls them.
            lua_pushvalue(L, -1);
            lua_setglobal(L, "session");
            lua_setfield(L, LUA_REGISTRYINDEX, session_table_key);

            // Only the web root and module_dir go on package.path. The extra searcher is appended
            // after the standard ones, so require tries it only when they all fail.
            std::string path;
            for (const fs::path& dir : {site_.web_root, site_.module_dir})
                if (!dir.empty())
                    path += dir.string() + "/?.lua;" + dir.string() + "/?/init.lua;";
            lua_getglobal(L, "package");
            lua_getfield(L, -1, "path");
            path += lua_tostring(L, -1);
            lua_pop(L, 1);
            set_field(L, "path", path);
            lua_getfield(L, -1, "searchers");
            lua_pushcfunction(L, lua_api::search_installed);
            lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2) + 1));
            lua_pop(L, 2);
        },
        error);
    if (!ready) {
        log_.write(log_type::error, "cannot set up a Lua state: " + error);
        return;
    }
    if (site_.init_script.empty())
        return;
    // Stored relative to the web root, with a leading "/" when it was picked
    // with the file dialog.
    const fs::path script = site_.web_root / fs::path(site_.init_script).relative_path();
    // Stopped like a page: when the engine stops or after the page time-out.
    h.init_deadline = std::chrono::steady_clock::now() + page_timeout;
    lua_sethook(state, lua_api::watch, LUA_MASKCOUNT, 10000);
    // The initialization script is loaded without the environment prefix, so it runs in the shared
    // globals, and its errors carry no traceback.
    const bool ran = luaL_loadfile(state, script.c_str()) == LUA_OK && lua_pcall(state, 0, 0, 0) == LUA_OK;
    if (ran)
        log_.write(log_type::debug, "initialization script done: " + script.string());
    else
        log_.write(log_type::error, "initialization script failed: " + error_text(state));
    // The hook is removed and the stack emptied, so pages start with neither.
    lua_sethook(state, nullptr, 0, 0);
    lua_settop(state, 0);
}

int lua_pool::chunk_of(home& h, const fs::path& script, file_stamp stamp, std::string& error)
{
    // A size below zero means the route did not stat the file, so it is looked at here.
    if (stamp.size < 0) {
        struct stat info {};
        if (::stat(script.c_str(), &info) != 0) {
            error = "cannot open " + script.string();
            return LUA_NOREF;
        }
        stamp = {static_cast<long long>(info.st_mtim.tv_sec), static_cast<long long>(info.st_mtim.tv_nsec),
                 static_cast<long long>(info.st_size)};
    }
    auto found = h.chunks.find(script.native());
    // Any difference in seconds, nanoseconds or size recompiles the page; a failed compile leaves
    // the cache entry as it was.
    if (found != h.chunks.end() && found->second.stamp == stamp)
        return found->second.ref;
    tarn::buffer source;
    if (!tarn::read_all(script.string(), source)) {
        error = "cannot read " + script.string();
        return LUA_NOREF;
    }
    // The page gets its environment as an argument, so one compiled chunk
    // serves pages running side by side; on the first line, so line numbers
    // stay as in the file (a "#!" line becomes a comment).
    std::string text = "local _ENV = ...; ";
    if (source.length() > 0 && source.data()[0] == '#')
        text += "--";
    text.append(source.data(), source.length());
    // The "@" prefix makes Lua show the name as a file name in messages and tracebacks.
    const std::string name = "@" + script.string();
    int ref = LUA_NOREF;
    if (!run_protected(
            h.state,
            [&](lua_State* L) {
                if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != LUA_OK)
                    lua_error(L);
                // luaL_ref pops the compiled chunk and keeps it alive in the registry.
                ref = luaL_ref(L, LUA_REGISTRYINDEX);
            },
            error))
        return LUA_NOREF;
    auto& cached = h.chunks[script.native()];
    // Releases the previous compilation of this path so the registry does not keep stale chunks.
    luaL_unref(h.state, LUA_REGISTRYINDEX, cached.ref);
    cached.ref = ref;
    cached.stamp = stamp;
    return ref;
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
    // Uploads form a 1-based array, so two files are request.files[1] and [2], and size is the
    // byte length of data.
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
