#pragma once
// The download tree's answers with the faults the rules choose for each
// request path (tools/download_server/fault_rules.h), so that tests see how
// the manager copes with a failing server. Test-only: the download server
// program links it, the manager's transfer module does not. Runs on the
// HTTP library's threads; delays wait under the responder's own lock.

#include "tools/download_server/fault_rules.h"
#include "tools/download_server/tree_server.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace download_server {

class fault_responder {
public:
    explicit fault_responder(fault_rules rules);

    // A tree_server::responder.
    void respond(const httplib::Request& request, httplib::Response& response,
                 const std::function<tree_answer()>& answer);

    // Ends every delay now, so that stopping never waits for a stall; a
    // request whose delay was cut short is answered 503.
    void end_delays();

private:
    // False when the delay was cut short by end_delays.
    bool delay(int milliseconds);

    const fault_rules rules_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
};

} // namespace download_server
