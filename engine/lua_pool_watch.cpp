#include "engine/lua_pool.h"

#include "engine/lua_page.h"

// The watch for pages stuck inside a C function, where the count hook that
// stops pages never fires: their state is given up and replaced.

namespace engine {
namespace {

constexpr auto look_every = std::chrono::milliseconds(500);
// How long a page may take to unwind once it should stop; the hook needs
// microseconds, so a page still there waits where Lua cannot reach it.
constexpr auto stuck_after = std::chrono::seconds(3);

bool overdue(const page_job& job, std::chrono::steady_clock::time_point now)
{
    return job.cancelled || now >= job.deadline;
}

} // namespace

void lua_pool::watch_homes()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        watch_wake_.wait_for(lock, look_every);
        const auto now = std::chrono::steady_clock::now();
        // abandon() removes homes_[at], and homes are only added at the end.
        for (std::size_t at = 0; at < homes_.size() && !stopping_;) {
            home& h = *homes_[at];
            if (!h.running || !overdue(*h.running->job, now)) {
                h.overdue.reset();
            } else if (h.overdue != h.running) {
                h.overdue = h.running;
                h.overdue_since = now;
            } else if (now - h.overdue_since >= stuck_after) {
                abandon(at, lock);
                continue;
            }
            ++at;
        }
    }
}

void lua_pool::abandon(std::size_t at, std::unique_lock<std::mutex>& lock)
{
    const std::vector<std::shared_ptr<page_job>> waiting = take_waiting(homes_[at].get());
    home* h = homes_[at].release(); // the stuck thread's from now on
    homes_.erase(homes_.begin() + static_cast<std::ptrdiff_t>(at));
    h->abandoned = true;
    h->overdue.reset();
    ++abandoned_out_;
    const std::shared_ptr<page_job> stuck = h->running->job;
    const bool on_worker = h->worker >= 0;
    if (on_worker) {
        std::thread& worker = workers_[static_cast<std::size_t>(h->worker)];
        worker.detach();
        worker = start_worker(static_cast<std::size_t>(h->worker));
    }
    lock.unlock();
    wake_.notify_all(); // queued pages may have a new state made for them now
    log_.write(log_type::error,
               "the page " + stuck->script.string() + " (" + stuck->request.method + " " + stuck->request.target
                   + ") did not stop within " + std::to_string(stuck_after.count()) + " s after it was "
                   + (stuck->cancelled ? "cancelled" : "past its time-out")
                   + ": it waits inside a C function. Its Lua state" + (on_worker ? " and worker thread are" : " is")
                   + " given up and replaced");
    answer_unavailable(waiting, "the Lua state the page slept in was given up, as a page there did not stop");
    lock.lock();
}

void lua_pool::discard(home* h)
{
    lua_close(h->state);
    delete h;
    std::lock_guard<std::mutex> lock(mutex_);
    --abandoned_out_;
}

} // namespace engine
