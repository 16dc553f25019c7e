#pragma once
// Lua pages run concurrently: a pool of worker threads, each with a Lua state
// of its own (made when the worker first gets a page) that keeps the
// initialization script's globals, the modules it loaded and its compiled
// pages (by path, recompiled when the file's mtime or size changes).
//
// Each page runs as a coroutine. `sleep` yields it and a timer hands it back
// to the same worker later, so a sleeping page holds no thread; where a
// coroutine cannot yield (inside a module's top level, a metamethod) `sleep`
// blocks that worker only.
//
// Threads: submit() from any thread; the job's `done` runs on a worker.

#include "engine/page.h"
#include "engine/session_store.h"
#include "engine/site_config.h"
#include "engine/site_log.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct lua_State;

namespace engine {

// Calls `wake` on some thread after `delay` (the server's timers).
using timer_function = std::function<void(std::chrono::milliseconds delay, std::function<void()> wake)>;

class lua_pool {
public:
    lua_pool(const site_settings& site, site_log& log, std::filesystem::path core_dir, timer_function timer,
             int workers);
    ~lua_pool();
    lua_pool(const lua_pool&) = delete;
    lua_pool& operator=(const lua_pool&) = delete;

    // Makes the first worker's state, which runs the initialization script
    // (so its errors are logged at start), and starts the workers.
    void start();
    void submit(std::shared_ptr<page_job> job);
    // Stops running pages at their next instruction count and ends the workers.
    void stop();

    struct worker;
    struct running_page;

private:
    friend struct lua_api;
    void make_state(worker& w);
    void run(worker& w);
    bool push_chunk(worker& w, const std::filesystem::path& script);
    static void push_request(struct lua_State* state, const page_request& request);
    void start_page(worker& w, std::shared_ptr<page_job> job);
    void resume(worker& w, const std::shared_ptr<running_page>& page, int arguments);
    void take_response(worker& w, running_page& page, page_response& response);
    void fail(page_response& response, const std::string& message);
    void finish_session(running_page& page, page_response& response);
    void release(worker& w, running_page& page);
    std::vector<std::filesystem::path> installed_dirs() const;
    bool stopping_flag() const;
    // Removes expired session files now and every 10 minutes.
    void sweep_sessions();

    const site_settings& site_;
    site_log& log_;
    const std::filesystem::path core_dir_;
    const timer_function timer_;
    session_store sessions_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<page_job>> jobs_;
    std::vector<std::unique_ptr<worker>> workers_;
    bool stopping_ = false;
    std::atomic<bool> stopping_atomic_{false}; // read by running pages
};

} // namespace engine
