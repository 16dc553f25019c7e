/*
 * Runs Lua pages in a pool of Lua states called homes. run_inline and run hand a home to
 * start_page, which builds the page's coroutine and environment table, then resume runs it until
 * it either answers, sleeps, or moves to a worker. A sleeping page waits in asleep_ until its
 * timer pushes it onto its home's resumes queue. A moved page goes straight onto that queue, and
 * workers pick it up there. When a page answers, take_response turns the page's response table
 * into a page_response, finish_session saves the session, and release drops the page's registry
 * references. mutex_ guards jobs_, asleep_, homes_ and each home's busy flag and queue, and start
 * must run before any page does.
 */
#include "engine/lua_pool.h"

#include "engine/lua_page.h"
#include "tarn/strings.h"

#include <boost/beast/http/status.hpp>

#include <algorithm>

namespace fs = std::filesystem;

namespace engine {

namespace {

// How long a page may run on an I/O thread before it moves to a worker.
constexpr auto inline_budget = std::chrono::milliseconds(2);

// The home the calling I/O thread holds, with the pool it belongs to.
thread_local const lua_pool* inline_pool = nullptr;
// Kept between pages, so an I/O thread reuses its home until a page leaves it or the pool abandons
// it; inline_pool tells whether this pointer belongs to the pool now calling.
thread_local lua_pool::home* inline_home = nullptr;

} // namespace

// Each worker and each I/O thread holds at most one home, so the cap is their sum; for example, 4
// workers and 2 I/O threads allow 6 homes, and 0 workers still count as 1.
lua_pool::lua_pool(const site_settings& site, site_log& log, fs::path core_dir, timer_function timer, int workers,
                   int io_threads)
    : site_(site), log_(log), core_dir_(std::move(core_dir)), timer_(std::move(timer)),
      sessions_(site.session_dir, site.session_timeout_sec),
      max_homes_(static_cast<std::size_t>(std::max(1, workers) + std::max(0, io_threads))),
      worker_count_(std::max(1, workers))
{}

// The states are closed only after a clean stop; otherwise every state is left open for the
// process to end with.
lua_pool::~lua_pool()
{
    // A thread still in a state holds it: the process ends around it.
    if (!stop(std::chrono::seconds(1)))
        return;
    // Abandoned homes are no longer in homes_, because discard closes them on the thread that was
    // stuck in them.
    for (auto& h : homes_)
        if (h->state)
            lua_close(h->state);
}

void lua_pool::sweep_sessions()
{
    sessions_.sweep();
    // Re-arms itself through the server's timer, so a sweep runs every 10 minutes from start until
    // the timer stops calling back.
    timer_(std::chrono::minutes(10), [this] { sweep_sessions(); });
}

void lua_pool::start()
{
    // Sessions that expired while the site was stopped go at once.
    sweep_sessions();
    homes_.push_back(std::make_unique<home>());
    make_state(*homes_.front());
    // Set before any thread starts, so the wait in stop counts every worker even if one ends at
    // once.
    workers_running_ = worker_count_;
    for (int i = 0; i < worker_count_; ++i)
        workers_.push_back(start_worker(static_cast<std::size_t>(i)));
    watch_ = std::thread([this] { watch_homes(); });
}

std::thread lua_pool::start_worker(std::size_t index)
{
    return std::thread([this, index] {
        // False means abandon already put a new thread in this worker's slot and that thread
        // counts in workers_running_, so this one must leave the count alone.
        if (!run(index))
            return; // its place went to a new worker
        std::lock_guard<std::mutex> lock(mutex_);
        --workers_running_;
        workers_ended_.notify_all();
    });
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
        if (found) {
            found->busy = true;
            // -1 means no worker holds the home, so abandon starts no replacement thread for it.
            found->worker = -1;
        }
    }
    // The state is built outside the lock, because building it runs the initialization script and
    // the other threads should not wait for that.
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
        // Otherwise the first free home that still has pages keeps its place as the fallback.
        spare = spare ? spare : h.get();
    }
    // While below the cap, a new empty home is preferred over a spare one; its state is made later
    // by run.
    if (!spare || homes_.size() < max_homes_) {
        homes_.push_back(std::make_unique<home>());
        spare = homes_.back().get();
    }
    spare->busy = true;
    return spare;
}

lua_pool::home* lua_pool::home_to_resume() const
{
    // Busy homes are skipped because only one thread may run in a home at a time.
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
    // Null when the pool is stopping or every home is taken, and then the page waits in the queue
    // for a worker.
    if (!inline_home) {
        submit(job);
        return std::nullopt;
    }
    page_response response;
    std::shared_ptr<running_page> page;
    const outcome result = start_page(*inline_home, job, true, response, page);
    // If a C function returns in a home the watch already gave up, the hook has stopped the page
    // and the response is filled in, so this thread closes the state.
    if (inline_home->abandoned) {
        // Back from a C function in a state the pool gave up: the page was
        // stopped, so it has answered.
        discard(std::exchange(inline_home, nullptr));
        return response;
    }
    if (result == outcome::answered)
        return response;
    // The page goes on elsewhere, and with it the state it runs in.
    home* left = std::exchange(inline_home, nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Freed under the lock so a worker can take the home; a moved page goes onto its queue,
        // while a sleeping one is already in asleep_ and its timer returns it.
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

bool lua_pool::stop(std::chrono::milliseconds grace)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Only the first call does the work, and later calls just report stuck_.
    if (!stopping_) {
        stopping_ = true;
        stopping_atomic_ = true;
        wake_.notify_all();
        watch_wake_.notify_all();
        // Pages that no thread runs now will not go on: asleep, woken and
        // waiting for a worker, or not begun.
        std::vector<std::shared_ptr<page_job>> left = take_waiting(nullptr);
        left.insert(left.end(), jobs_.begin(), jobs_.end());
        jobs_.clear();
        // Unlocked because the jobs' done callbacks run inside answer_unavailable.
        lock.unlock();
        answer_unavailable(left, "the page was stopped as the site stops");
        lock.lock();
        const bool ended = workers_ended_.wait_for(lock, grace, [this] { return workers_running_ == 0; });
        // A thread stuck in a state given up may still come back to the pool.
        stuck_ = !ended || abandoned_out_ > 0;
        lock.unlock();
        // The watch thread needs mutex_ to see stopping_ and end, so it is joined with the lock
        // released.
        if (watch_.joinable())
            watch_.join();
        // If any worker failed to end within the grace period, every worker is detached, not only
        // the stuck one.
        for (auto& thread : workers_)
            if (ended)
                thread.join();
            else
                thread.detach();
        lock.lock();
    }
    return !stuck_;
}

std::vector<std::shared_ptr<page_job>> lua_pool::take_waiting(const home* h)
{
    std::vector<std::shared_ptr<page_job>> taken;
    // With h null, every sleeping page and every home's resume queue is taken.
    for (auto page = asleep_.begin(); page != asleep_.end();)
        if (!h || (*page)->at == h) {
            taken.push_back((*page)->job);
            page = asleep_.erase(page);
        } else {
            ++page;
        }
    for (const auto& each : homes_)
        if (!h || each.get() == h) {
            for (const auto& page : each->resumes)
                taken.push_back(page->job);
            each->resumes.clear();
        }
    return taken;
}

void lua_pool::answer_unavailable(const std::vector<std::shared_ptr<page_job>>& jobs, const std::string& why)
{
    for (const auto& job : jobs) {
        page_response response;
        fail(response, 503, why);
        // A cancelled job still gets its 503 built but is never told.
        if (!job->cancelled)
            job->done(std::move(response));
    }
}

bool lua_pool::stopping_flag() const
{
    // A relaxed read without mutex_, so it can be checked by code that runs inside a page without
    // taking the lock.
    return stopping_atomic_.load(std::memory_order_relaxed);
}

bool lua_pool::run(std::size_t index)
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        home* h = nullptr;
        // The predicate checks woken pages before queued jobs, so pages already begun go first; it
        // also sets h as a side effect.
        wake_.wait(lock, [&] { return stopping_ || (h = home_to_resume()) != nullptr || !jobs_.empty(); });
        if (stopping_)
            return true;
        std::shared_ptr<running_page> page;
        std::shared_ptr<page_job> job;
        if (h) {
            page = std::move(h->resumes.front());
            h->resumes.pop_front();
            h->busy = true;
        } else {
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // A job cancelled while queued is dropped without an answer.
            if (job->cancelled)
                continue;
            h = take_worker_home();
        }
        // Records which worker is in the home, so abandon can replace exactly that thread.
        h->worker = static_cast<int>(index);
        // The page runs with mutex_ released; the busy flag alone keeps other threads out of the
        // home.
        lock.unlock();
        page_response response;
        outcome result = outcome::asleep;
        // A page cancelled while it slept is released without running again, and result stays
        // asleep so done is never called.
        if (page && page->job->cancelled) {
            release(*h, *page);
        } else if (page) {
            result = resume(*h, page, 0, response);
        } else {
            if (!h->state)
                make_state(*h);
            result = start_page(*h, job, false, response, page);
        }
        // start_page sets page even when it fails, so page is valid whenever the result is
        // answered.
        if (result == outcome::answered && !page->job->cancelled)
            page->job->done(std::move(response));
        lock.lock();
        // If the home was abandoned while this worker ran in it, the home has already left homes_,
        // so the worker closes it and ends.
        if (h->abandoned) {
            lock.unlock();
            discard(h);
            return false;
        }
        h->busy = false;
    }
}

lua_pool::outcome lua_pool::start_page(home& h, std::shared_ptr<page_job> job, bool on_io_thread,
                                       page_response& response, std::shared_ptr<running_page>& page)
{
    page = std::make_shared<running_page>();
    page->job = std::move(job);
    page->pool = this;
    page->at = &h;
    if (!h.state) {
        fail(response, 500, "no Lua state could be made");
        return outcome::answered;
    }
    std::string error;
    const int chunk = chunk_of(h, page->job->script, page->job->script_stamp, error);
    if (chunk == LUA_NOREF) {
        fail(response, 500, error);
        return outcome::answered;
    }
    // Counted before the coroutine is built, because release lowers the count even when building
    // fails.
    ++h.live;
    if (on_io_thread)
        page->inline_until = std::chrono::steady_clock::now() + inline_budget;
    running_page& p = *page;
    const bool ready = run_protected(
        h.state,
        [&](lua_State* state) {
            p.co = lua_newthread(state);
            // The reference keeps the coroutine from being collected while it sleeps between
            // resumes.
            p.co_ref = luaL_ref(state, LUA_REGISTRYINDEX);
            // Coroutines the page makes inherit the hook.
            lua_sethook(p.co, lua_api::watch, LUA_MASKCOUNT, 10000);
            lua_rawgeti(state, LUA_REGISTRYINDEX, chunk);
            lua_createtable(state, 0, 3);
            luaL_setmetatable(state, env_meta_key);
            push_request(state, p.job->request);
            lua_setfield(state, -2, "request");
            lua_createtable(state, 0, 3);
            lua_pushinteger(state, p.job->status);
            lua_setfield(state, -2, "status");
            lua_newtable(state);
            lua_setfield(state, -2, "headers");
            lua_pushcfunction(state, lua_api::write);
            lua_setfield(state, -2, "write");
            lua_setfield(state, -2, "response");
            lua_getfield(state, LUA_REGISTRYINDEX, session_table_key);
            lua_setfield(state, -2, "session");
            // The stack now holds chunk, env and a copy of env; the reference pops the copy, so
            // the chunk and its environment are moved.
            lua_pushvalue(state, -1);
            p.env_ref = luaL_ref(state, LUA_REGISTRYINDEX);
            lua_xmove(state, p.co, 2); // the chunk and its environment
        },
        error);
    if (!ready) {
        fail(response, 500, error);
        release(h, p);
        return outcome::answered;
    }
    // The environment is the chunk's single argument.
    return resume(h, page, 1, response);
}

lua_pool::outcome lua_pool::resume(home& h, const std::shared_ptr<running_page>& page, int arguments,
                                   page_response& response)
{
    int results = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // h.running is set under the lock because the watch thread reads it to find overdue pages.
        h.running = page;
    }
    h.current = page.get();
    const int status = lua_resume(page->co, h.state, arguments, &results);
    h.current = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        h.running.reset();
    }
    h.memory_limit = site_.lua_memory_bytes; // taken away when the page was stopped
    // A yield counts only if it came from sleep, which sets sleep_ms, or from a move; any other
    // yield falls through to the error branch.
    if (status == LUA_YIELD && (page->sleep_ms >= 0 || page->moved)) {
        lua_pop(page->co, results);
        page->inline_until = no_deadline; // wherever it goes on, it is not an I/O thread
        if (std::exchange(page->moved, false))
            return outcome::moved;
        const auto delay = std::chrono::milliseconds(page->sleep_ms);
        // Cleared so the next yield is not taken for another sleep.
        page->sleep_ms = -1;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            asleep_.insert(page);
        }
        timer_(delay, [this, page] {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // Not there when its state was given up meanwhile.
                if (stopping_ || asleep_.erase(page) == 0)
                    return;
                // The page goes back to the home it began in, because its coroutine belongs to
                // that state.
                page->at->resumes.push_back(page);
            }
            wake_.notify_one();
        });
        return outcome::asleep;
    }
    using reason = running_page::stop_reason;
    if (status == LUA_OK) {
        take_response(h, *page, response);
    } else if (page->stopped == reason::timed_out) {
        fail(response, 504, "the page took longer than " + std::to_string(page_timeout.count()) + " s and was stopped");
    } else if (page->stopped != reason::none) {
        fail(response, 503, "the page was stopped as the site stops");
    } else if (status == LUA_ERRMEM) {
        fail(response, 500,
             "not enough memory: the page passed the limit of " + std::to_string(site_.lua_memory_bytes >> 20)
                 + " MB for a Lua state");
    } else {
        std::string message = status == LUA_YIELD ? "a page yields only through sleep" : error_text(page->co);
        std::string traced;
        // The traceback is built in a protected call; if that fails, the plain message is kept.
        if (run_protected(
                h.state,
                [&](lua_State* state) {
                    luaL_traceback(state, page->co, message.c_str(), 0);
                    traced = error_text(state);
                },
                traced))
            message = traced;
        fail(response, 500, message);
    }
    // The session is finished for error answers too, so a renewal or destroy the page made before
    // failing still applies.
    finish_session(*page, response);
    release(h, *page);
    if (status == LUA_ERRMEM)
        lua_gc(h.state, LUA_GCCOLLECT); // what the page held, at once
    return outcome::answered;
}

namespace {

// RFC 9110 5.1: a header name is a token.
bool is_token(std::string_view text)
{
    static constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

// RFC 9110 5.5: visible ASCII, obs-text, and spaces or tabs inside.
bool is_field_value(std::string_view text)
{
    // Leading or trailing whitespace is rejected; tab, 0x20 to 0x7E and bytes from 0x80 up are
    // allowed, so CR, LF and other control bytes never reach the wire.
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t'))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u == '\t' || (u >= 0x20 && u != 0x7f);
    });
}

// The engine frames the answer itself: a page's own framing headers would
// sit beside the engine's and let one answer forge the next.
bool is_framing(const std::string& lower_name)
{
    return lower_name == "content-length" || lower_name == "transfer-encoding" || lower_name == "connection"
        || lower_name == "keep-alive" || lower_name == "upgrade" || lower_name == "trailer" || lower_name == "te";
}

} // namespace

void lua_pool::take_response(home& h, running_page& page, page_response& response)
{
    std::string problem;
    std::vector<std::string> dropped;
    bool typed = false;
    std::string error;
    // The table is read in a protected call, because luaL_tolstring may call a __tostring
    // metamethod that raises.
    const bool read = run_protected(
        h.state,
        [&](lua_State* state) {
            lua_rawgeti(state, LUA_REGISTRYINDEX, page.env_ref);
            lua_getfield(state, -1, "response");
            if (!lua_istable(state, -1)) {
                problem = "response is not a table";
                return;
            }
            lua_getfield(state, -1, "status");
            int is_number = 0;
            // A value that is not an integer, such as 200.5 or a table, leaves is_number at 0 and
            // fails the check.
            const lua_Integer status = lua_tointegerx(state, -1, &is_number);
            lua_pop(state, 1);
            // Only a final status: the engine sends no interim answers for a page.
            if (!is_number || status < 200 || status > 599) {
                problem = "response.status is not a final HTTP status (200 to 599)";
                return;
            }
            response.status = static_cast<int>(status);
            lua_getfield(state, -1, "headers");
            // A missing headers table is not an error; the status still counts.
            if (!lua_istable(state, -1))
                return;
            lua_pushnil(state);
            while (lua_next(state, -2)) {
                // Entries whose key is not a string are skipped and not logged.
                if (lua_type(state, -2) == LUA_TSTRING) {
                    std::size_t name_length = 0, value_length = 0;
                    const char* name_text = lua_tolstring(state, -2, &name_length);
                    std::string name(name_text, name_length);
                    const char* value_text = luaL_tolstring(state, -1, &value_length);
                    std::string value(value_text, value_length);
                    // This pops the string luaL_tolstring pushed; the pop after the branch drops
                    // the value and leaves the key on the stack for lua_next.
                    lua_pop(state, 1);
                    const std::string lower = tarn::to_lower(name);
                    if (is_framing(lower) || !is_token(name) || !is_field_value(value)) {
                        dropped.push_back(name);
                    } else {
                        typed = typed || lower == "content-type";
                        response.headers.emplace_back(std::move(name), std::move(value));
                    }
                }
                lua_pop(state, 1);
            }
        },
        error);
    if (!read || !problem.empty()) {
        fail(response, 500, read ? problem : error);
        return;
    }
    // Warnings are written after the protected call, so logging never runs inside Lua.
    for (const auto& name : dropped)
        log_.write(log_type::warn,
                   "the page " + page.job->script.string() + " set the header \"" + name
                       + "\", which the engine does not send (framing, or not a valid name or value)");
    if (!typed)
        response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    response.body = std::move(page.body);
}

void lua_pool::fail(page_response& response, int status, const std::string& message)
{
    // Everything is replaced, so headers and body the page set before failing are dropped.
    response = page_response();
    response.status = status;
    response.error = message;
    response.headers.emplace_back("Content-Type", "text/plain; charset=utf-8");
    const auto reason = boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
    // The details help while developing; otherwise they stay in the log.
    response.body = std::to_string(status) + " " + std::string(reason.data(), reason.size()) + "\n"
        + (site_.debug ? message + "\n" : std::string());
}

void lua_pool::finish_session(running_page& page, page_response& response)
{
    const std::string secure = page.job->request.scheme == "https" ? "; Secure" : "";
    // The old id of a renewed session is deleted, so its file does not outlive the new one.
    if (!page.renewed_from.empty())
        sessions_.remove(page.renewed_from);
    if (page.session_destroyed) {
        sessions_.remove(page.job->request.session_id);
        // The clearing cookie is sent only when no new session replaced the destroyed one.
        if (!page.session)
            response.headers.emplace_back("Set-Cookie", std::string(session_cookie) + "=; Path=/; Max-Age=0" + secure);
    }
    // A new session is kept once something is set in it: a page that only
    // looks leaves no file behind for each visitor without a cookie.
    if (!page.session || (page.session_new && page.session->values.empty()))
        return;
    // Only new sessions get a cookie; an existing one keeps its id and needs only its file saved.
    if (!sessions_.save(page.session_id, *page.session))
        log_.write(log_type::error, "cannot save the session in " + site_.session_dir.string());
    else if (page.session_new)
        response.headers.emplace_back("Set-Cookie",
                                      std::string(session_cookie) + "=" + page.session_id
                                          + "; Path=/; HttpOnly; SameSite=Lax" + secure);
}

void lua_pool::release(home& h, running_page& page)
{
    // Without these references the coroutine and environment can be collected, and the page stops
    // counting as live in the home.
    luaL_unref(h.state, LUA_REGISTRYINDEX, page.co_ref);
    luaL_unref(h.state, LUA_REGISTRYINDEX, page.env_ref);
    page.co_ref = page.env_ref = LUA_NOREF;
    page.co = nullptr;
    --h.live;
}

} // namespace engine
