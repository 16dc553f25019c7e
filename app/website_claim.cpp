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
        keep_running = false;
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
    if (phase_ == phase::idle && claims_waiting_ == 0 && !retired_ && changed_at_ < as_of)
        keep_running = true;
}

} // namespace entity
