#include "engine/lua_pool.h"

#include "engine/lua_page.h"
#include "tarn/strings.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace engine {

namespace {

// How long a page may run on an I/O thread before it moves to a worker.
constexpr auto inline_budget = std::chrono::milliseconds(2);

// The home the calling I/O thread holds, with the pool it belongs to.
thread_local const lua_pool* inline_pool = nullptr;
thread_local lua_pool::home* inline_home = nullptr;

} // namespace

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
                    typed = typed || tarn::to_lower(name) == "content-type";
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
