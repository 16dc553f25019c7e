#pragma once
// Inside the Lua pool: a page between its start and its answer, the Lua
// state ("home") it runs in, and the functions pages call. Shared by the
// pool's pieces only; the threading rules are lua_pool.h's.

#include "engine/lua_pool.h"

#include <lua.hpp>

#include <chrono>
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
    // While it runs on an I/O thread: past this it yields to move to a worker.
    std::chrono::steady_clock::time_point deadline = no_deadline;
    bool moved = false; // set by the hook before it yields
    // The session, read on first use.
    bool session_loaded = false;
    std::optional<session_data> session;
    std::string session_id;
    bool session_new = false;
    bool session_destroyed = false;
};

struct lua_pool::home {
    struct chunk {
        file_stamp stamp;
        int ref = LUA_NOREF;
    };
    lua_State* state = nullptr; // made by the first thread that uses it
    std::unordered_map<std::string, chunk> chunks;
    // Under the pool's mutex: a thread runs in it (a worker, or the I/O
    // thread that holds it), and its pages to go on with.
    bool busy = false;
    std::deque<std::shared_ptr<running_page>> resumes;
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
    // The count hook: stops a page that was cancelled or runs while the
    // engine stops, and moves a page off its I/O thread once past its
    // budget there.
    static void watch(lua_State* state, lua_Debug*);
    static int session_get(lua_State* state);
    static int session_set(lua_State* state);
    static int session_id(lua_State* state);
    static int session_timeout(lua_State* state);
    static int session_destroy(lua_State* state);
    // package.searchers entry: the modules installed under .install.
    static int search_installed(lua_State* state);

private:
    static lua_pool::running_page& session_page(lua_State* state);
    static lua_pool::running_page& live_session(lua_State* state);
};

// Sets t[name] = value on the table on top of the stack.
void set_field(lua_State* state, const char* name, const std::string& value);

} // namespace engine
