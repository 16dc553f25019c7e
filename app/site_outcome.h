#pragma once
// What a site operation (start, stop, restart) came to: done, or failed with
// the reason in the user's words, ready for a message box or a command line.
// Each call returns its own outcome, so a caller never reads what another
// thread's operation left behind.
//
// A plain value: any thread, no locks.

#include <string>
#include <utility>

namespace entity {

struct site_outcome {
    bool ok = true;
    // Empty when ok.
    std::string reason;
    // Failed because a port of the site is taken by another program.
    bool port_busy = false;

    static site_outcome done() { return {}; }
    static site_outcome failed(std::string reason, bool port_busy = false)
    {
        return {false, std::move(reason), port_busy};
    }
    explicit operator bool() const { return ok; }
};

} // namespace entity
