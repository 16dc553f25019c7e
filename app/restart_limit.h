#pragma once
// How often the site monitor may restart one site: at most `burst` restarts
// within any `interval` (the manner of systemd's StartLimitBurst and
// StartLimitIntervalSec). Times are passed in, so that tests need not wait.
//
// Not thread-safe: the site record guards it with its own mutex.

#include <chrono>
#include <deque>

class restart_limit {
public:
    using clock = std::chrono::steady_clock;
    static constexpr int default_burst = 5;
    static constexpr std::chrono::seconds default_interval{60};

    explicit restart_limit(int burst = default_burst, clock::duration interval = default_interval)
        : burst_(burst), interval_(interval)
    {}

    // Counts a restart at `now` and answers true, unless `burst` restarts
    // lie within `interval` before `now`: then false, and nothing is counted.
    bool take(clock::time_point now);
    // Forgets every restart: a start by the user begins afresh.
    void reset() { restarts_.clear(); }

private:
    int burst_;
    clock::duration interval_;
    std::deque<clock::time_point> restarts_;
};
