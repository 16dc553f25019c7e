// The user's decision whether a site runs, and the reason it was given up,
// shared by every process on the data root through files beside config.ini:
// ".velquin_decision" holds "1" or "0" and, on its second line, a token that
// names the decision, so that a process tells another's from its own
// without comparing file times; ".velquin_failure" holds the reason.

#include "app/website.h"

#include "app/atomic_file.h"
#include "tarn/buffer.h"
#include "tarn/file.h"

#include <unistd.h>

#include <cstdio>

namespace entity {

namespace {

struct decision {
    bool run = false;
    std::string token;
};

decision read_decision(const std::string& path)
{
    const tarn::buffer bytes = tarn::read_all(path);
    const std::string text(bytes.data(), bytes.length());
    const auto line_end = text.find('\n');
    if (line_end == std::string::npos)
        return {};
    return {text.compare(0, line_end, "1") == 0, text.substr(line_end + 1)};
}

std::string new_token()
{
    static std::atomic<unsigned> counter{0};
    return std::to_string(getpid()) + "." + std::to_string(website::clock::now().time_since_epoch().count()) + "."
        + std::to_string(++counter);
}

} // namespace

std::string website::decision_path() const
{
    return config_dir() + "/.velquin_decision";
}

std::string website::failure_path() const
{
    return config_dir() + "/.velquin_failure";
}

void website::decide_locked(bool run)
{
    keep_running = run;
    decision_token_ = new_token();
    // A site whose directory is gone (being deleted) has nothing to share.
    std::string error;
    write_atomically(decision_path(), std::string(run ? "1" : "0") + "\n" + decision_token_, 0644, error);
    if (run)
        std::remove(failure_path().c_str());
}

void website::take_in_decision()
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    take_in_decision_locked(clock::now());
}

void website::take_in_decision_locked(clock::time_point now)
{
    const decision shared = read_decision(decision_path());
    if (shared.token.empty() || shared.token == decision_token_)
        return;
    decision_token_ = shared.token;
    keep_running = shared.run;
    if (shared.run)
        started_at_ = now;
    else
        foreign_stop_until_ = now + 2 * stop_grace + std::chrono::seconds(1);
}

bool website::wanted_running() const
{
    return read_decision(decision_path()).run;
}

std::string website::failure()
{
    const tarn::buffer bytes = tarn::read_all(failure_path());
    return std::string(bytes.data(), bytes.length());
}

void website::fail(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(guard_mutex_);
    decide_locked(false);
    std::string error;
    write_atomically(failure_path(), reason, 0644, error);
}

} // namespace entity
