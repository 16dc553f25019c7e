// A site's claim: one owner at a time for its engine process.

#include "app/website.h"

namespace entity {

website::claim::~claim()
{
    if (site_ == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(site_->guard_mutex_);
        site_->phase_ = phase::idle;
        site_->changed_at_ = clock::now();
    }
    site_->claim_free_.notify_all();
}

void website::claim::become(phase what)
{
    std::lock_guard<std::mutex> lock(site_->guard_mutex_);
    site_->phase_ = what;
}

website::claim website::wait_claim(phase what)
{
    std::unique_lock<std::mutex> lock(guard_mutex_);
    ++claims_waiting_;
    // Under the mutex, so that no adoption slips in between.
    if (what == phase::stopping)
        decide_locked(false);
    claim_free_.wait(lock, [this] { return phase_ == phase::idle; });
    --claims_waiting_;
    phase_ = what;
    return claim(*this);
}

std::optional<website::claim> website::try_claim(phase what)
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    if (phase_ != phase::idle || claims_waiting_ > 0)
        return std::nullopt;
    phase_ = what;
    return std::optional<claim>(std::in_place, *this);
}

bool website::retired()
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    return retired_;
}

website::phase website::current_phase()
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    return phase_;
}

void website::adopt(clock::time_point as_of)
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    // The list asks about every running site each second: a site kept
    // running already costs no file read.
    if (keep_running || phase_ != phase::idle || claims_waiting_ > 0 || retired_ || changed_at_ >= as_of)
        return;
    // Stopped elsewhere meanwhile: the engine found may be one still ending.
    take_in_decision_locked(clock::now());
    if (keep_running || as_of < foreign_stop_until_)
        return;
    decide_locked(true);
}

} // namespace entity
