/*
 * Answers download requests with the faults configured for the request path: an optional delay,
 * then status, Last-Modified, extra headers and a possibly altered body. The body is sent whole,
 * dripped in pieces with pauses, repeated without end, cut short under a larger Content-Length,
 * truncated, or chunked. Delays wait on a condition variable, so end_delays cuts all of them
 * short; a cut delay gives 503 or ends the body.
 */
#include "tools/download_server/fault_responder.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace download_server {
namespace {

// Size of each write in the endless and chunked modes.
const std::size_t chunk_size = 16 * 1024;

// `pause` waits the milliseconds it is given; false when the wait was cut
// short, which ends the answer.
void send_body(httplib::Response& response, std::string body, const std::string& type, const fault& faults,
               const std::function<bool(int)>& pause)
{
    // With no body fault set, the body goes out whole through httplib's normal path.
    if (!faults.truncate_at && !faults.chunked && !faults.announce && !faults.endless && !faults.drip) {
        response.set_content(body, type);
        return;
    }
    // Shared so that each provider lambda, which httplib calls after this function returns, keeps
    // the body alive.
    const auto content = std::make_shared<std::string>(std::move(body));
    if (faults.drip) {
        const auto [pieces, gap_ms] = *faults.drip;
        // Rounded up: a 10-byte body in 3 pieces gives 4-byte pieces, sent as 4, 4 and 2. The
        // piece is at least 1 byte.
        const std::size_t piece = std::max<std::size_t>(1, (content->size() + pieces - 1) / pieces);
        const auto next_piece = [content, piece, gap_ms = gap_ms, pause](std::size_t offset, std::size_t,
                                                                         httplib::DataSink& sink) {
            // No pause before the first piece; a pause cut short ends the response.
            if (offset > 0 && !pause(gap_ms))
                return false;
            return sink.write(content->data() + offset, std::min(piece, content->size() - offset));
        };
        response.set_content_provider(content->size(), type, next_piece);
        return;
    }
    if (faults.endless) {
        const auto next_round = [content](std::size_t offset, httplib::DataSink& sink) {
            if (content->empty())
                return false;
            // The offset keeps growing past the body's end and the modulo wraps it: with a 5-byte
            // body, offset 12 resumes at byte 2. done is never called, so the stream has no end.
            const std::size_t at = offset % content->size();
            return sink.write(content->data() + at, std::min(chunk_size, content->size() - at));
        };
        response.set_chunked_content_provider(type, next_round);
        return;
    }
    if (faults.announce) {
        const auto next_part = [content](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // The announced Content-Length may exceed the body, so the client receives fewer bytes
            // than promised.
            if (offset >= content->size())
                return false; // closes the connection short of the claim
            return sink.write(content->data() + offset, std::min(length, content->size() - offset));
        };
        response.set_content_provider(static_cast<std::size_t>(*faults.announce), type, next_part);
        return;
    }
    // A truncate_at beyond the body's size is clamped to that size, which then counts as whole.
    const std::size_t limit = std::min(faults.truncate_at.value_or(content->size()), content->size());
    const bool whole = limit == content->size();
    if (faults.chunked) {
        const auto next_chunk = [content, limit, whole](std::size_t offset, httplib::DataSink& sink) {
            if (offset < limit)
                return sink.write(content->data() + offset, std::min(chunk_size, limit - offset));
            if (!whole)
                return false; // closes the connection before the last chunk
            sink.done();
            return true;
        };
        response.set_chunked_content_provider(type, next_chunk);
        return;
    }
    // Content-Length announces the whole body; the connection closes after
    // `limit` bytes.
    const auto next_part = [content, limit](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset >= limit)
            return false;
        return sink.write(content->data() + offset, std::min(length, limit - offset));
    };
    response.set_content_provider(content->size(), type, next_part);
}

} // namespace

fault_responder::fault_responder(fault_rules rules) : rules_(std::move(rules)) {}

// ending_ is set under the lock before notifying, so a delay checking its predicate afterwards
// sees it. Every later delay then returns at once.
void fault_responder::end_delays()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
}

bool fault_responder::delay(int milliseconds)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for with a predicate returns the predicate's value: true when ending_ was set, so delay
    // answers false; false on timeout, so delay answers true.
    return !wake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return ending_; });
}

void fault_responder::respond(const httplib::Request& request, httplib::Response& response,
                              const std::function<tree_answer()>& answer)
{
    const fault faults = rules_.for_path(request.path);
    // A delay cut short answers 503 before any tree answer is built.
    if (faults.delay_ms && !delay(*faults.delay_ms)) {
        response.status = 503;
        return;
    }

    tree_answer tree = answer();
    if (!tree.last_modified.empty())
        response.set_header("Last-Modified", tree.last_modified);
    if (faults.status)
        tree.status = *faults.status;
    // Flips every bit of the second half: with a 7-byte body, bytes 3 to 6 change. An empty body
    // is left as is.
    if (faults.corrupt)
        std::for_each(tree.body.begin() + static_cast<std::ptrdiff_t>(tree.body.size() / 2), tree.body.end(),
                      [](char& c) { c = static_cast<char>(~c); });
    for (const auto& [name, value] : faults.headers)
        response.set_header(name, value);
    response.status = tree.status;
    // A 304 carries no body, so none is set; the pause handed on is delay, so end_delays also cuts
    // a drip short.
    if (tree.status != 304)
        send_body(response, std::move(tree.body), tree.type, faults,
                  [this](int milliseconds) { return delay(milliseconds); });
}

} // namespace download_server
