#include "engine/lua_pool.h"

#include "tarn/file.h"

#include <lua.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace engine {

namespace {

constexpr const char* session_cookie = "VQSESSID";
constexpr const char* env_meta_key = "velquin.page_env";
constexpr const char* session_table_key = "velquin.session";
// How long a page may run on an I/O thread before it moves to a worker.
constexpr auto inline_budget = std::chrono::milliseconds(2);
constexpr auto no_deadline = std::chrono::steady_clock::time_point::max();

} // namespace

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

namespace {

// The home the calling I/O thread holds, with the pool it belongs to.
thread_local const lua_pool* inline_pool = nullptr;
thread_local lua_pool::home* inline_home = nullptr;

} // namespace

namespace {

lua_pool::running_page* page_of(lua_State* state)
{
    return *static_cast<lua_pool::running_page**>(lua_getextraspace(state));
}

lua_pool& pool_of(lua_State* state)
{
    return *static_cast<lua_pool*>(lua_touserdata(state, lua_upvalueindex(1)));
}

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

void set_field(lua_State* state, const char* name, const std::string& value)
{
    lua_pushlstring(state, value.data(), value.size());
    lua_setfield(state, -2, name);
}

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

std::string lower_case(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The functions pages call; C linkage not needed, Lua only sees pointers.
struct lua_api {
    static int print(lua_State* state)
    {
        const std::string line = joined_arguments(state, "\t");
        if (auto* page = page_of(state))
            page->body += line + "\n";
        else
            pool_of(state).log_.write(log_type::lua, line);
        return 0;
    }

    static int log(lua_State* state)
    {
        pool_of(state).log_.write(log_type::lua, joined_arguments(state, "\t"));
        return 0;
    }

    static int write(lua_State* state)
    {
        auto* page = page_of(state);
        if (!page)
            return luaL_error(state, "response.write outside a page");
        page->body += joined_arguments(state, "");
        return 0;
    }

    static int sleep(lua_State* state)
    {
        const double seconds = luaL_checknumber(state, 1);
        const long long ms = seconds > 0 ? static_cast<long long>(seconds * 1000 + 0.5) : 0;
        auto* page = page_of(state);
        if (page && page->co == state && lua_isyieldable(state)) {
            page->sleep_ms = ms;
            return lua_yield(state, 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return 0;
    }

    // Stops a page that was cancelled or runs while the engine stops, and
    // moves a page off its I/O thread once past its budget there.
    static void watch(lua_State* state, lua_Debug*)
    {
        auto* page = page_of(state);
        if (!page)
            return;
        if (page->job->cancelled || page->pool->stopping_flag())
            luaL_error(state, "the page was stopped");
        if (page->deadline != no_deadline && page->co == state && lua_isyieldable(state)
            && std::chrono::steady_clock::now() >= page->deadline) {
            page->moved = true;
            lua_yield(state, 0);
        }
    }

    static lua_pool::running_page& session_page(lua_State* state)
    {
        auto* page = page_of(state);
        if (!page)
            luaL_error(state, "session outside a page");
        if (!page->session_loaded) {
            page->session_loaded = true;
            page->session = page->pool->sessions_.load(page->job->request.session_id);
            if (page->session)
                page->session_id = page->job->request.session_id;
        }
        return *page;
    }

    static lua_pool::running_page& live_session(lua_State* state)
    {
        auto& page = session_page(state);
        if (!page.session) {
            page.session_id = session_store::new_id();
            if (page.session_id.empty())
                luaL_error(state, "no random session id could be made");
            page.session = session_data{{}, page.pool->sessions_.default_timeout()};
            page.session_new = true;
        }
        return page;
    }

    static int session_get(lua_State* state)
    {
        const std::string name = luaL_checkstring(state, 1);
        auto& page = session_page(state);
        const auto found = page.session ? page.session->values.find(name) : decltype(page.session->values.end()){};
        if (!page.session || found == page.session->values.end() || found->second.empty()) {
            lua_pushnil(state);
            return 1;
        }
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
    }

    static int session_set(lua_State* state)
    {
        const std::string name = luaL_checkstring(state, 1);
        std::string value;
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
    }

    static int session_id(lua_State* state)
    {
        auto& page = live_session(state);
        lua_pushlstring(state, page.session_id.data(), page.session_id.size());
        return 1;
    }

    static int session_timeout(lua_State* state)
    {
        const lua_Integer seconds = luaL_checkinteger(state, 1);
        live_session(state).session->timeout_sec = static_cast<long>(std::max<lua_Integer>(0, seconds));
        return 0;
    }

    static int session_destroy(lua_State* state)
    {
        auto& page = session_page(state);
        if (page.session)
            page.session_destroyed = true;
        page.session.reset();
        page.session_new = false;
        return 0;
    }

    // package.searchers entry: the modules installed under .install, looked
    // up at every require so a module installed while the site runs is found.
    static int search_installed(lua_State* state)
    {
        const std::string name = luaL_checkstring(state, 1);
        std::string relative = name;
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
                return 2;
            }
        }
        lua_pushstring(state, tried.c_str());
        return 1;
    }
};

lua_pool::lua_pool(const site_settings& site, site_log& log, fs::path core_dir, timer_function timer, int workers,
                   int io_threads)
    : site_(site), log_(log), core_dir_(std::move(core_dir)), timer_(std::move(timer)),
      sessions_(site.session_dir, site.session_timeout_sec),
      max_homes_(static_cast<std::size_t>(std::max(1, workers) + std::max(0, io_threads))),
      worker_count_(std::max(1, workers))
{}

lua_pool::~lua_pool()
{
    stop();
    for (auto& h : homes_)
        if (h->state)
            lua_close(h->state);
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

void lua_pool::sweep_sessions()
{
    sessions_.sweep();
    timer_(std::chrono::minutes(10), [this] { sweep_sessions(); });
}

void lua_pool::start()
{
    // Sessions that expired while the site was stopped go at once.
    sweep_sessions();
    homes_.push_back(std::make_unique<home>());
    make_state(*homes_.front());
    for (int i = 0; i < worker_count_; ++i)
        workers_.emplace_back([this] { run(); });
}

lua_pool::home* lua_pool::take_inline_home()
{
    home* found = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return nullptr;
        for (auto& h : homes_)
            if (!h->busy && h->live == 0 && h->resumes.empty()) {
                found = h.get();
                break;
            }
        if (!found && homes_.size() < max_homes_) {
            homes_.push_back(std::make_unique<home>());
            found = homes_.back().get();
        }
        if (found)
            found->busy = true;
    }
    if (found && !found->state)
        make_state(*found);
    return found;
}

lua_pool::home* lua_pool::take_worker_home()
{
    // Rather one without sleeping pages, whose wake-ups would wait for this
    // page; a worker always finds one not in use, since each thread uses one
    // home at a time.
    home* spare = nullptr;
    for (auto& h : homes_) {
        if (h->busy)
            continue;
        if (h->live == 0 && h->resumes.empty()) {
            h->busy = true;
            return h.get();
        }
        spare = spare ? spare : h.get();
    }
    if (!spare || homes_.size() < max_homes_) {
        homes_.push_back(std::make_unique<home>());
        spare = homes_.back().get();
    }
    spare->busy = true;
    return spare;
}

lua_pool::home* lua_pool::home_to_resume() const
{
    for (const auto& h : homes_)
        if (!h->busy && !h->resumes.empty())
            return h.get();
    return nullptr;
}

std::optional<page_response> lua_pool::run_inline(const std::shared_ptr<page_job>& job)
{
    if (inline_pool != this) {
        inline_pool = this;
        inline_home = nullptr;
    }
    if (!inline_home)
        inline_home = take_inline_home();
    if (!inline_home) {
        submit(job);
        return std::nullopt;
    }
    page_response response;
    std::shared_ptr<running_page> page;
    const outcome result = start_page(*inline_home, job, true, response, page);
    if (result == outcome::answered)
        return response;
    // The page goes on elsewhere, and with it the state it runs in.
    home* left = std::exchange(inline_home, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left->busy = false;
        if (result == outcome::moved)
            left->resumes.push_back(std::move(page));
    }
    wake_.notify_one();
    return std::nullopt;
}

void lua_pool::submit(std::shared_ptr<page_job> job)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void lua_pool::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
        stopping_atomic_ = true;
    }
    wake_.notify_all();
    for (auto& thread : workers_)
        if (thread.joinable())
            thread.join();
}

bool lua_pool::stopping_flag() const
{
    return stopping_atomic_.load(std::memory_order_relaxed);
}

void lua_pool::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        home* h = nullptr;
        wake_.wait(lock, [&] { return stopping_ || (h = home_to_resume()) != nullptr || !jobs_.empty(); });
        if (stopping_)
            return;
        std::shared_ptr<running_page> page;
        std::shared_ptr<page_job> job;
        if (h) {
            page = std::move(h->resumes.front());
            h->resumes.pop_front();
            h->busy = true;
        } else {
            job = std::move(jobs_.front());
            jobs_.pop_front();
            if (job->cancelled)
                continue;
            h = take_worker_home();
        }
        lock.unlock();
        page_response response;
        outcome result = outcome::asleep;
        if (page && page->job->cancelled) {
            release(*h, *page);
        } else if (page) {
            result = resume(*h, page, 0, response);
        } else {
            if (!h->state)
                make_state(*h);
            result = start_page(*h, job, false, response, page);
        }
        if (result == outcome::answered && !page->job->cancelled)
            page->job->done(std::move(response));
        lock.lock();
        h->busy = false;
    }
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

lua_pool::outcome lua_pool::start_page(home& h, std::shared_ptr<page_job> job, bool on_io_thread,
                                       page_response& response, std::shared_ptr<running_page>& page)
{
    lua_State* state = h.state;
    page = std::make_shared<running_page>();
    page->job = std::move(job);
    page->pool = this;
    page->at = &h;
    if (!push_chunk(h, page->job->script, page->job->script_stamp)) {
        fail(response, lua_tostring(state, -1));
        lua_settop(state, 0);
        return outcome::answered;
    }
    ++h.live;
    page->co = lua_newthread(state);
    page->co_ref = luaL_ref(state, LUA_REGISTRYINDEX);
    *static_cast<running_page**>(lua_getextraspace(page->co)) = page.get();
    lua_sethook(page->co, lua_api::watch, LUA_MASKCOUNT, 10000);
    if (on_io_thread)
        page->deadline = std::chrono::steady_clock::now() + inline_budget;

    lua_createtable(state, 0, 3);
    luaL_setmetatable(state, env_meta_key);
    push_request(state, page->job->request);
    lua_setfield(state, -2, "request");
    lua_createtable(state, 0, 3);
    lua_pushinteger(state, page->job->status);
    lua_setfield(state, -2, "status");
    lua_newtable(state);
    lua_setfield(state, -2, "headers");
    lua_pushcfunction(state, lua_api::write);
    lua_setfield(state, -2, "write");
    lua_setfield(state, -2, "response");
    lua_getfield(state, LUA_REGISTRYINDEX, session_table_key);
    lua_setfield(state, -2, "session");
    lua_pushvalue(state, -1);
    page->env_ref = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_xmove(state, page->co, 2); // the chunk and its environment
    return resume(h, page, 1, response);
}

lua_pool::outcome lua_pool::resume(home& h, const std::shared_ptr<running_page>& page, int arguments,
                                   page_response& response)
{
    int results = 0;
    const int status = lua_resume(page->co, h.state, arguments, &results);
    if (status == LUA_YIELD && (page->sleep_ms >= 0 || page->moved)) {
        lua_pop(page->co, results);
        page->deadline = no_deadline; // wherever it goes on, it is not an I/O thread
        if (std::exchange(page->moved, false))
            return outcome::moved;
        const auto delay = std::chrono::milliseconds(page->sleep_ms);
        page->sleep_ms = -1;
        timer_(delay, [this, page] {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    return;
                page->at->resumes.push_back(page);
            }
            wake_.notify_one();
        });
        return outcome::asleep;
    }
    if (status == LUA_OK) {
        take_response(h, *page, response);
    } else {
        const char* message = status == LUA_YIELD ? "a page yields only through sleep" : lua_tostring(page->co, -1);
        luaL_traceback(h.state, page->co, message ? message : "(an error object that is not a string)", 0);
        fail(response, lua_tostring(h.state, -1));
        lua_settop(h.state, 0);
    }
    finish_session(*page, response);
    release(h, *page);
    return outcome::answered;
}

void lua_pool::take_response(home& h, running_page& page, page_response& response)
{
    lua_State* state = h.state;
    lua_rawgeti(state, LUA_REGISTRYINDEX, page.env_ref);
    lua_getfield(state, -1, "response");
    if (!lua_istable(state, -1)) {
        fail(response, "response is not a table");
        lua_settop(state, 0);
        return;
    }
    lua_getfield(state, -1, "status");
    int is_number = 0;
    const lua_Integer status = lua_tointegerx(state, -1, &is_number);
    lua_pop(state, 1);
    if (!is_number || status < 100 || status > 599) {
        fail(response, "response.status is not an HTTP status");
        lua_settop(state, 0);
        return;
    }
    response.status = static_cast<int>(status);
    bool typed = false;
    lua_getfield(state, -1, "headers");
    if (lua_istable(state, -1)) {
        lua_pushnil(state);
        while (lua_next(state, -2)) {
            if (lua_type(state, -2) == LUA_TSTRING) {
                std::string name = lua_tostring(state, -2);
                std::string value = luaL_tolstring(state, -1, nullptr);
                lua_pop(state, 1);
                // A header may not carry a line break into the answer.
                if (name.find_first_of("\r\n:") == std::string::npos
                    && value.find_first_of("\r\n") == std::string::npos) {
                    typed = typed || lower_case(name) == "content-type";
                    response.headers.emplace_back(std::move(name), std::move(value));
                }
            }
            lua_pop(state, 1);
        }
    }
    lua_settop(state, 0);
    if (!typed)
        response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    response.body = std::move(page.body);
}

void lua_pool::fail(page_response& response, const std::string& message)
{
    response = page_response();
    response.status = 500;
    response.error = message;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    // The details help while developing; otherwise they stay in the log.
    response.body = "500 Internal Server Error\n" + (site_.debug ? message + "\n" : std::string());
}

void lua_pool::finish_session(running_page& page, page_response& response)
{
    const std::string secure = page.job->request.scheme == "https" ? "; Secure" : "";
    if (page.session_destroyed) {
        sessions_.remove(page.job->request.session_id);
        if (!page.session)
            response.headers.emplace_back("Set-Cookie", std::string(session_cookie) + "=; Path=/; Max-Age=0" + secure);
    }
    if (!page.session)
        return;
    if (!sessions_.save(page.session_id, *page.session))
        log_.write(log_type::error, "cannot save the session in " + site_.session_dir.string());
    if (page.session_new)
        response.headers.emplace_back("Set-Cookie",
                                      std::string(session_cookie) + "=" + page.session_id
                                          + "; Path=/; HttpOnly; SameSite=Lax" + secure);
}

void lua_pool::release(home& h, running_page& page)
{
    luaL_unref(h.state, LUA_REGISTRYINDEX, page.co_ref);
    luaL_unref(h.state, LUA_REGISTRYINDEX, page.env_ref);
    page.co_ref = page.env_ref = LUA_NOREF;
    page.co = nullptr;
    --h.live;
}

} // namespace engine
