#pragma once
// Inside the Lua pool: a page between its start and its answer, the Lua
// state ("home") it runs in, and the functions pages call. Shared by the
// pool's pieces only; the threading rules are lua_pool.h's.

#include "engine/lua_pool.h"

#include <lua.hpp>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace engine {

constexpr const char* session_cookie = "VQSESSID";
constexpr const char* env_meta_key = "velquin.page_env";
constexpr const char* session_table_key = "velquin.session";
constexpr auto no_deadline = std::chrono::steady_clock::time_point::max();

// A page between its start and its answer; alive while it sleeps.
struct lua_pool::running_page {
    std::shared_ptr<page_job> job;
    lua_pool* pool = nullptr;
    home* at = nullptr;
    lua_State* co = nullptr;
    int co_ref = LUA_NOREF;
    int env_ref = LUA_NOREF;
    std::string body;
    long long sleep_ms = -1; // set by sleep before it yields
    // Why the hook stopped it, once it did; it then raises on every count
    // until the page's own coroutine has unwound, pcall or not.
    enum class stop_reason { none, cancelled, timed_out, shutdown } stopped = stop_reason::none;
    // While it runs on an I/O thread: past this it yields to move to a worker.
    std::chrono::steady_clock::time_point inline_until = no_deadline;
    bool moved = false; // set by the hook before it yields
    // The session, read on first use.
    bool session_loaded = false;
    std::optional<session_data> session;
    std::string session_id;
    bool session_new = false;
    bool session_destroyed = false;
    std::string renewed_from; // the id session.regenerate() replaced, removed at the end
};

struct lua_pool::home {
    struct chunk {
        file_stamp stamp;
        int ref = LUA_NOREF;
    };
    lua_State* state = nullptr; // made by the first thread that uses it
    lua_pool* pool = nullptr;
    // The page running in it now (null while none, as in the initialization
    // script): every coroutine of the state finds it through the state.
    running_page* current = nullptr;
    // Bytes the state holds, against the site's limit; touched only by the
    // thread running in it.
    std::size_t memory_used = 0;
    std::size_t memory_limit = 0;
    // When the initialization script running in the state is stopped;
    // touched only by the thread that makes the state.
    std::chrono::steady_clock::time_point init_deadline;
    std::unordered_map<std::string, chunk> chunks;
    // Under the pool's mutex: a thread runs in it (a worker, or the I/O
    // thread that holds it), and its pages to go on with.
    bool busy = false;
    std::deque<std::shared_ptr<running_page>> resumes;
    // Under the pool's mutex: the page the state runs now, the worker (its
    // index; -1 for an I/O thread) that has it in use, and whether the
    // pool gave it up to the thread stuck in it, which then owns it. It is
    // given up only while a page runs, so the thread reads it unlocked
    // once its page has returned.
    std::shared_ptr<running_page> running;
    int worker = -1;
    bool abandoned = false;
    // The stuck-page watch's own: the page it saw overdue there, and since when.
    std::shared_ptr<running_page> overdue;
    std::chrono::steady_clock::time_point overdue_since;
    // Pages begun here and not yet answered or dropped; changed only by the
    // thread that has the home in use.
    int live = 0;
};

// The functions pages call; C linkage not needed, Lua only sees pointers.
struct lua_api {
    static int print(lua_State* state);
    static int log(lua_State* state);
    static int write(lua_State* state);
    static int sleep(lua_State* state);
    static int append_body(lua_State* state, const char* separator, const char* end);
    // The count hook: stops a page that was cancelled or runs while the
    // engine stops, and moves a page off its I/O thread once past its
    // budget there.
    static void watch(lua_State* state, lua_Debug*);
    // Raises an error the page cannot keep once it is cancelled, past its
    // time-out or the engine stops.
    static void raise_if_stopped(lua_State* state, lua_pool::running_page& page);
    static int session_get(lua_State* state);
    static int session_set(lua_State* state);
    static int session_id(lua_State* state);
    static int session_timeout(lua_State* state);
    static int session_destroy(lua_State* state);
    static int session_regenerate(lua_State* state);
    // package.searchers entry: the modules installed under .install.
    static int search_installed(lua_State* state);

private:
    static lua_pool::running_page& session_page(lua_State* state);
    static lua_pool::running_page& live_session(lua_State* state);
};

// The home a state belongs to (any of its coroutines).
inline lua_pool::home* home_of(lua_State* state)
{
    return *static_cast<lua_pool::home**>(lua_getextraspace(state));
}

// Runs `body` as a C++ function called from Lua: a C++ exception (out of
// memory) becomes a Lua error after the exception has been handled, so that
// none crosses Lua's C frames.
template <class F>
int guarded(lua_State* state, F&& body)
{
    int results = 0;
    bool failed = false;
    try {
        results = body();
    } catch (const std::exception&) {
        failed = true;
    }
    if (failed)
        return luaL_error(state, "not enough memory");
    return results;
}

// Runs `body` in protected mode on `state` (the stack as it was): false
// with `error` set when it raised a Lua error (running out of memory too)
// or threw. The stack is as before either way.
bool run_protected(lua_State* state, const std::function<void(lua_State*)>& body, std::string& error);

// The error on top of the stack as text.
std::string error_text(lua_State* state);

// Sets t[name] = value on the table on top of the stack.
void set_field(lua_State* state, const char* name, const std::string& value);

} // namespace engine
