/*
 * Sliding window: expired restarts leave the front; a new one counts only while fewer than burst
 * remain.
 */
#include "app/restart_limit.h"

bool restart_limit::take(clock::time_point now)
{
    while (!restarts_.empty() && now - restarts_.front() >= interval_)
        restarts_.pop_front();
    if (static_cast<int>(restarts_.size()) >= burst_)
        return false;
    restarts_.push_back(now);
    return true;
}
