#pragma once
// Receives the notifications of both transports of one tarn::http_client on
// their network threads and keeps the response: status, headers, body and
// the connection and exchange states the client polls. It also enforces the
// body limit on the network thread and reports progress. A body that passes
// the limit or cannot be stored (allocation failure) fails the exchange with
// `refusal` set; nothing is thrown to the network thread.

#include "tarn/buffer.h"
#include "tarn/http_header_value.h"
#include "tarn/http_transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace tarn {

class http_client;

class http_client_listener : public http_transport_listener {
public:
    enum connection_state : int { disconnected = 0, connecting = 1, connected = 2 };
    enum exchange_state : int { pending = 0, complete = 1, failed = 2 };

    // (bytes, count, received so far, content length, client) -> go on
    using body_callback = std::function<bool(const char*, std::uint64_t, std::uint64_t, std::uint64_t, http_client&)>;
    using event_callback = std::function<void(http_client&)>;
    // (body bytes received, announced total or 0 when unknown); called on the
    // network thread as bytes arrive, or on the thread waiting in get while
    // they do not (so that a stalled body still shows all that came), one
    // call at a time, in order, never more often than the progress interval
    // but always once for the last bytes of a body.
    using progress_callback = std::function<void(std::uint64_t, std::uint64_t)>;

    int on_message_begin() override;
    int on_status_line(std::uint16_t status, const std::string& reason) override;
    int on_header(const std::string& name, const std::string& value) override;
    int on_headers_complete() override;
    int on_body(const char* bytes, std::size_t count) override;
    char* body_space(std::size_t& room) override;
    int on_chunk_header(std::uint64_t size) override;
    int on_chunk_complete() override;
    int on_message_complete() override;
    int on_parse_error(const std::string& description) override;
    int on_connect() override;
    int on_handshake() override;
    int on_send(std::size_t count) override;
    int on_receive(std::size_t count) override;
    int on_close(int error_code) override;

    // The response side of the client. The network thread writes the body,
    // the headers and the content length before the exchange turns complete;
    // the client reads them only after seeing that.
    std::uint64_t content_length = 0;
    std::uint64_t received = 0;
    http_client* client = nullptr;
    std::atomic<int> connection{disconnected};
    std::atomic<int> exchange{pending};
    buffer body{1024};
    header_map response_headers;
    std::atomic<std::uint16_t> status{0};
    // The current response's status line and headers are in; the time the
    // last bytes arrived (steady_ms). The client bounds the silence with them.
    std::atomic<bool> headers_complete{false};
    std::atomic<std::uint64_t> last_receive_ms{0};
    body_callback on_body_data;
    event_callback on_complete;
    event_callback on_error;
    progress_callback on_progress;
    std::uint64_t progress_interval_ms = 100;
    // Bodies longer than this are refused; 0: no limit.
    std::uint64_t body_limit = 0;
    // Why the network side gave up on the current response; empty when it
    // did not. Written before the exchange turns failed, cleared by the
    // client before each request.
    std::string refusal;

    // Returns when `done` holds, or after at most `ms` milliseconds; the
    // network thread wakes it at every change of the two states, so a
    // client sees the change at once rather than at its next poll.
    void await_change(const std::function<bool()>& done, std::uint64_t ms);
    // Reports bytes that arrived since the last report, when the interval
    // allows; called by the waiting client.
    void flush_progress();
    // Forgets the last response's count, so that waiting for the next one
    // never reports it; called before each request.
    void reset_progress();

private:
    bool cancelled() const;
    // Stores or hands over one piece of the body; false with `refusal` set.
    bool take_body(const char* bytes, std::size_t count);
    void report_progress(std::uint64_t received_now, bool last);
    void report_locked(bool last);
    std::mutex progress_mutex_;
    std::uint64_t progress_received_ = 0; // under progress_mutex_, as the rest
    std::uint64_t progress_total_ = 0;
    std::uint64_t reported_ = 0;
    std::uint64_t reported_at_ms_ = 0;
    void state_changed();
    std::mutex state_mutex_;
    std::condition_variable state_changed_;
    // The Content-Length of the response being parsed, 0 when it has none.
    std::uint64_t announced_length_ = 0;
    // Only a pending exchange can fail: a close that follows a complete
    // response leaves it complete.
    void fail_exchange();
};

} // namespace tarn
