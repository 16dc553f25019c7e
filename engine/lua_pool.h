#pragma once
// Lua pages run concurrently in a set of Lua states ("homes"), each keeping
// the initialization script's globals, the modules it loaded and its
// compiled pages (by path, recompiled when the file's mtime or size
// changes). One thread at a time runs in a home.
//
// A page first runs on the I/O thread that received it, in a home that
// thread holds (run_inline): most pages answer there, with no hand-off to
// another thread. A page that sleeps, or still runs after a short budget,
// leaves the I/O thread: its home goes to the workers (more of them than
// I/O threads), which carry on its pages there; the I/O thread takes
// another idle home, or queues its next pages to the workers (submit) when
// all homes are in use. While a page runs there, that I/O thread's other
// connections wait: one that blocks in a C function (os.execute, a module
// that waits on a socket) holds them until it returns.
//
// Each page runs as a coroutine. `sleep` yields it and a timer hands it back
// to a worker later, so a sleeping page holds no thread; where a coroutine
// cannot yield (inside a module's top level, a metamethod called from C, a
// coroutine of the page's own) `sleep` blocks the thread and the budget
// waits until the page can yield again, or ends.
//
// Threads: run_inline() on an I/O thread; submit() from any thread; the
// job's `done` runs on a worker (never for an answer run_inline returned).
// One mutex guards the queues and which home is in use.
//
// A page is always stoppable: its coroutine and every coroutine it makes
// carry a count hook that, once the page is cancelled, past its time-out or
// the engine stops, raises an error at every instruction until the page's
// own coroutine has unwound (a pcall cannot keep it). Each state allocates
// within the site's memory limit; a page past it fails with a 500.
//
// A page inside a C function that does not return (os.execute of a program
// that hangs) never reaches the hook. A watch thread looks every half
// second: a page still running a few seconds after it was cancelled or its
// time-out passed has its state given up to the thread stuck in it (which
// closes it and ends, should the function ever return), with an ERROR row;
// the pages asleep in that state answer 503, and a worker stuck there is
// replaced by a new one, so the site keeps its capacity.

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
#include <optional>
#include <set>
#include <thread>
#include <vector>

struct lua_State;

namespace engine {

// Calls `wake` on some thread after `delay` (the server's timers).
using timer_function = std::function<void(std::chrono::milliseconds delay, std::function<void()> wake)>;

class lua_pool {
public:
    // `io_threads`: how many threads call run_inline().
    lua_pool(const site_settings& site, site_log& log, std::filesystem::path core_dir, timer_function timer,
             int workers, int io_threads);
    ~lua_pool();
    lua_pool(const lua_pool&) = delete;
    lua_pool& operator=(const lua_pool&) = delete;

    // Makes the first home, whose state runs the initialization script (so
    // its errors are logged at start), and starts the workers.
    void start();
    // Runs the page on the calling I/O thread: its answer when it finished
    // there; empty when it went on elsewhere (then `done` gets the answer).
    std::optional<page_response> run_inline(const std::shared_ptr<page_job>& job);
    // Queues the page to the workers.
    void submit(std::shared_ptr<page_job> job);
    // Stops running pages at their next instruction count (their answers
    // say 503) and ends the workers, waiting for them up to `grace`. False
    // when a thread still runs in a state then, or one the pool gave up
    // has not come back (inside a C function that does not return): the
    // pool is then left as it is, for the process to end without it.
    bool stop(std::chrono::milliseconds grace);

    struct home;
    struct running_page;

private:
    friend struct lua_api;
    // What became of a page after it ran for a while.
    enum class outcome { answered, asleep, moved };

    void make_state(home& h);
    std::thread start_worker(std::size_t index);
    // A worker's loop; false when the pool gave up the state it was stuck in.
    bool run(std::size_t index);
    // The stuck-page watch's thread.
    void watch_homes();
    // Gives up homes_[at] (under mutex_, which it may release and take
    // again) and replaces the worker stuck there.
    void abandon(std::size_t at, std::unique_lock<std::mutex>& lock);
    // Closes a home the pool gave up, on the thread that was stuck in it.
    void discard(home* h);
    // Under mutex_: the pages waiting in `h` (in every home when null),
    // asleep or woken, taken out of the queues.
    std::vector<std::shared_ptr<page_job>> take_waiting(const home* h);
    // Answers 503 to pages that will not run on, unless cancelled.
    void answer_unavailable(const std::vector<std::shared_ptr<page_job>>& jobs, const std::string& why);
    // An idle home for the calling I/O thread, marked in use; null when every
    // home is in use or has sleeping pages.
    home* take_inline_home();
    // A home for a worker to start a page in (under mutex_), marked in use.
    home* take_worker_home();
    home* home_to_resume() const;
    // The registry reference of the page's compiled chunk, compiled anew
    // when the file changed; `stamp` as the route saw the file, looked up
    // again when it has none. LUA_NOREF with `error` set when the file
    // cannot be read or compiled.
    int chunk_of(home& h, const std::filesystem::path& script, file_stamp stamp, std::string& error);
    static void push_request(struct lua_State* state, const page_request& request);
    outcome start_page(home& h, std::shared_ptr<page_job> job, bool on_io_thread, page_response& response,
                       std::shared_ptr<running_page>& page);
    outcome resume(home& h, const std::shared_ptr<running_page>& page, int arguments, page_response& response);
    void take_response(home& h, running_page& page, page_response& response);
    // The answer of a page that failed: `status` and, with debug on, why.
    void fail(page_response& response, int status, const std::string& message);
    void finish_session(running_page& page, page_response& response);
    void release(home& h, running_page& page);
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
    std::set<std::shared_ptr<running_page>> asleep_; // until their timers hand them back
    std::vector<std::unique_ptr<home>> homes_;
    const std::size_t max_homes_; // workers and I/O threads each hold at most one
    const int worker_count_;
    std::vector<std::thread> workers_;
    int workers_running_ = 0;
    std::condition_variable workers_ended_;
    std::thread watch_;
    std::condition_variable watch_wake_;
    int abandoned_out_ = 0; // threads stuck in a state given up, not yet back
    bool stopping_ = false;
    bool stuck_ = false;                       // a thread did not leave its state when stopped
    std::atomic<bool> stopping_atomic_{false}; // read by running pages
};

} // namespace engine
