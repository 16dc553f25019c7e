/*
 * Implements the C functions Lua pages call: output, logging, sleeping, sessions and module
 * lookup, plus the count hook that stops a page or moves it. Each function finds its page through
 * the state's home, so every coroutine of a state reaches the page running in it; with no page
 * current, the code is in the initialization script. Bodies run inside guarded, so that a C++
 * exception becomes a Lua error. Session calls load the stored session once per page, then record
 * the id, creation, destruction and renewal on the running page.
 */
#include "engine/lua_page.h"

#include <algorithm>
#include <thread>

namespace fs = std::filesystem;

namespace engine {
namespace {

lua_pool::running_page* page_of(lua_State* state)
{
    return home_of(state)->current;
}

lua_pool& pool_of(lua_State* state)
{
    return *home_of(state)->pool;
}

// luaL_tolstring honours __tostring and pushes its result, so each piece is popped once it is
// copied; the explicit length keeps embedded zero bytes.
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

} // namespace

// The answer's body counts against the state's memory limit too.
int lua_api::append_body(lua_State* state, const char* separator, const char* end)
{
    auto* page = page_of(state);
    // The check runs inside guarded, but the error is raised only after guarded returns, so
    // luaL_error's long jump never skips text's destructor. Example: body 900, text 200, memory
    // used 0 and limit 1000 give 1100 > 1000, so the call is refused and the body stays as it was.
    bool too_large = false;
    const int results = guarded(state, [&] {
        const std::string text = joined_arguments(state, separator) + end;
        const lua_pool::home* h = home_of(state);
        too_large = page->body.size() + text.size() + h->memory_used > h->memory_limit;
        if (!too_large)
            page->body += text;
        return 0;
    });
    if (too_large)
        return luaL_error(state, "not enough memory: the answer is larger than the page may hold");
    return results;
}

int lua_api::print(lua_State* state)
{
    // Inside a page, print writes to the answer with tabs between arguments and a trailing
    // newline; in the initialization script it goes to the site log as a lua entry.
    if (page_of(state))
        return append_body(state, "\t", "\n");
    return log(state);
}

int lua_api::log(lua_State* state)
{
    return guarded(state, [&] {
        pool_of(state).log_.write(log_type::lua, joined_arguments(state, "\t"));
        return 0;
    });
}

int lua_api::write(lua_State* state)
{
    if (!page_of(state))
        return luaL_error(state, "response.write outside a page");
    return append_body(state, "", "");
}

int lua_api::sleep(lua_State* state)
{
    const double seconds = luaL_checknumber(state, 1);
    // Negative and NaN inputs give 0. The cap of 1e9 seconds keeps the product inside long long,
    // and adding 0.5 rounds, so 0.0004 gives 0 ms and 1.5 gives 1500 ms.
    const long long ms = seconds > 0 ? static_cast<long long>(std::min(seconds, 1e9) * 1000 + 0.5) : 0;
    auto* page = page_of(state);
    // A stopped page never falls asleep: back from a C function in a state
    // the pool gave up, it must end where it is.
    if (page)
        raise_if_stopped(state, *page);
    // Only the page's own coroutine yields back to the pool, which then finds the wait in
    // sleep_ms; a coroutine the page made would instead hand the yield to the page's own code.
    if (page && page->co == state && lua_isyieldable(state)) {
        page->sleep_ms = ms;
        return lua_yield(state, 0);
    }
    // Where it cannot yield it blocks, in short steps, so that a stopped page
    // ends within one of them.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Called with no debug record, watch runs the same stop checks as the hook and raises out
        // of this loop once the page is stopped.
        watch(state, nullptr);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
    }
    return 0;
}

void lua_api::raise_if_stopped(lua_State* state, lua_pool::running_page& page)
{
    lua_pool::home* h = home_of(state);
    using reason = lua_pool::running_page::stop_reason;
    // The reason is chosen once, in this order, and then kept: a cancelled page that is also past
    // its deadline counts as cancelled.
    if (page.stopped == reason::none) {
        if (page.job->cancelled)
            page.stopped = reason::cancelled;
        else if (h->pool->stopping_flag())
            page.stopped = reason::shutdown;
        else if (std::chrono::steady_clock::now() >= page.job->deadline)
            page.stopped = reason::timed_out;
    }
    if (page.stopped == reason::none)
        return;
    // From now on at every instruction of this coroutine and of the page's
    // own, so that a pcall that catches the error gains one instruction at
    // most before the error is raised again.
    lua_sethook(state, watch, LUA_MASKCOUNT, 1);
    if (page.co != state)
        lua_sethook(page.co, watch, LUA_MASKCOUNT, 1);
    // Raised as running out of memory: Lua calls no message handler for
    // that (an xpcall handler would run here with hooks off, out of reach).
    // The state gets its memory back when the page is over.
    h->memory_limit = 0;
    // The allocation against the zero limit is what raises the error; the userdata itself is never
    // used.
    lua_newuserdatauv(state, 64, 0);
}

void lua_api::watch(lua_State* state, lua_Debug*)
{
    lua_pool::home* h = home_of(state);
    auto* page = h->current;
    if (!page) {
        // The initialization script.
        if (h->pool->stopping_flag() || std::chrono::steady_clock::now() >= h->init_deadline)
            luaL_error(state, "the initialization script was stopped");
        return;
    }
    raise_if_stopped(state, *page);
    // Moving needs a yield back to the pool, so only the page's own yieldable coroutine moves;
    // anywhere else the page stays on the I/O thread and is checked again at the next hook call.
    if (page->inline_until != no_deadline && page->co == state && lua_isyieldable(state)
        && std::chrono::steady_clock::now() >= page->inline_until) {
        page->moved = true;
        lua_yield(state, 0);
    }
}

lua_pool::running_page& lua_api::session_page(lua_State* state)
{
    auto* page = page_of(state);
    if (!page)
        luaL_error(state, "session outside a page");
    // Loaded once per page even when absent, so later calls do not ask the store again; the id is
    // kept only when a session was found.
    if (!page->session_loaded) {
        page->session_loaded = true;
        page->session = page->pool->sessions_.load(page->job->request.session_id);
        if (page->session)
            page->session_id = page->job->request.session_id;
    }
    return *page;
}

lua_pool::running_page& lua_api::live_session(lua_State* state)
{
    auto& page = session_page(state);
    if (!page.session) {
        // Calls that write make a session when none exists, with a fresh id and the store's
        // default time-out; session_new marks it as made by this page.
        page.session_id = session_store::new_id();
        if (page.session_id.empty())
            luaL_error(state, "no random session id could be made");
        page.session = session_data{{}, page.pool->sessions_.default_timeout()};
        page.session_new = true;
    }
    return page;
}

int lua_api::session_get(lua_State* state)
{
    return guarded(state, [&] {
        const std::string name = luaL_checkstring(state, 1);
        auto& page = session_page(state);
        // Stored values carry a one-letter type tag: s, n or b.
        const auto found = page.session ? page.session->values.find(name) : decltype(page.session->values.end()){};
        if (!page.session || found == page.session->values.end() || found->second.empty()) {
            lua_pushnil(state);
            return 1;
        }
        // Example: "n42" gives the number 42, "b1" gives true and "shello" gives the string hello;
        // a number that does not parse gives nil.
        const std::string text = found->second.substr(1);
        switch (found->second[0]) {
        case 'n':
            if (!lua_stringtonumber(state, text.c_str()))
                lua_pushnil(state);
            break;
        case 'b':
            lua_pushboolean(state, text == "1");
            break;
        default:
            lua_pushlstring(state, text.data(), text.size());
        }
        return 1;
    });
}

int lua_api::session_set(lua_State* state)
{
    return guarded(state, [&] {
        const std::string name = luaL_checkstring(state, 1);
        std::string value;
        // The type is checked before live_session, so a value of another type makes no session;
        // nil still makes one and then erases the name.
        switch (lua_type(state, 2)) {
        case LUA_TNIL:
        case LUA_TNONE:
            break;
        case LUA_TNUMBER:
            value = std::string("n") + luaL_tolstring(state, 2, nullptr);
            break;
        case LUA_TBOOLEAN:
            value = lua_toboolean(state, 2) ? "b1" : "b0";
            break;
        case LUA_TSTRING:
            value = std::string("s") + lua_tostring(state, 2);
            break;
        default:
            return luaL_error(state, "a session value is a string, a number or a boolean");
        }
        auto& page = live_session(state);
        if (value.empty())
            page.session->values.erase(name);
        else
            page.session->values[name] = value;
        return 0;
    });
}

int lua_api::session_id(lua_State* state)
{
    return guarded(state, [&] {
        auto& page = live_session(state);
        lua_pushlstring(state, page.session_id.data(), page.session_id.size());
        return 1;
    });
}

int lua_api::session_timeout(lua_State* state)
{
    return guarded(state, [&] {
        const lua_Integer seconds = luaL_checkinteger(state, 1);
        // Negative seconds are stored as 0.
        live_session(state).session->timeout_sec = static_cast<long>(std::max<lua_Integer>(0, seconds));
        return 0;
    });
}

int lua_api::session_destroy(lua_State* state)
{
    return guarded(state, [&] {
        auto& page = session_page(state);
        // Destruction is recorded only for a session that existed. Clearing session_new lets a
        // later set start a new session with a fresh id.
        if (page.session)
            page.session_destroyed = true;
        page.session.reset();
        page.session_new = false;
        return 0;
    });
}

int lua_api::session_regenerate(lua_State* state)
{
    return guarded(state, [&] {
        auto& page = live_session(state);
        // Only the first replaced id of a stored session is kept. With stored id A, two
        // regenerates give B and then C, and renewed_from stays A; a session new on this page has
        // no stored id to remove.
        if (!page.session_new && page.renewed_from.empty())
            page.renewed_from = page.session_id;
        page.session_id = session_store::new_id();
        if (page.session_id.empty())
            return luaL_error(state, "no random session id could be made");
        page.session_new = true;
        lua_pushlstring(state, page.session_id.data(), page.session_id.size());
        return 1;
    });
}

// package.searchers entry: the modules installed under .install, looked
// up at every require so a module installed while the site runs is found.
int lua_api::search_installed(lua_State* state)
{
    return guarded(state, [&] {
        const std::string name = luaL_checkstring(state, 1);
        std::string relative = name;
        // Example: a.b is tried as a/b.lua, then as a/b/init.lua, in each directory in turn.
        std::replace(relative.begin(), relative.end(), '.', '/');
        std::string tried;
        for (const auto& dir : pool_of(state).installed_dirs()) {
            for (const fs::path& file : {dir / (relative + ".lua"), dir / relative / "init.lua"}) {
                std::error_code ec;
                if (!fs::is_regular_file(file, ec)) {
                    tried += "\n\tno file '" + file.string() + "'";
                    continue;
                }
                if (luaL_loadfile(state, file.c_str()) != LUA_OK)
                    return luaL_error(state, "error loading module '%s' from file '%s':\n\t%s", name.c_str(),
                                      file.c_str(), lua_tostring(state, -1));
                lua_pushstring(state, file.c_str());
                // As a searcher, this returns the loader and the file name to require; when
                // nothing matches, it returns the list of files tried, which require adds to its
                // error.
                return 2;
            }
        }
        lua_pushstring(state, tried.c_str());
        return 1;
    });
}
} // namespace engine
