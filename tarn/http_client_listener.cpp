/*
 * Implements the parser and socket notifications that the transports deliver on their network
 * threads, and turns them into the state that http_client polls. on_message_begin resets the body,
 * the counters and the progress for each message. Headers fill response_headers and the announced
 * length, and on_headers_complete may refuse the body or presize its storage. Body pieces go
 * through take_body, either to the body callback or into body. Completion or failure moves
 * exchange out of pending and wakes the waiter through state_changed. Cancellation and refusal
 * stop the transport by returning http_abort or socket_error.
 */
#include "tarn/http_client_listener.h"

#include "tarn/http_client.h"
#include "tarn/strings.h"

#include <new>

namespace tarn {

namespace {

// 2^30 bytes (1073741824): announcements larger than this get no storage up front.
constexpr std::uint64_t presize_limit = std::uint64_t(1) << 30;
const char* const out_of_memory = "out of memory for the response body";

std::string over_limit(std::uint64_t limit)
{
    return "response body over the limit of " + std::to_string(limit) + " bytes";
}

} // namespace

bool http_client_listener::cancelled() const
{
    return client->cancelled();
}

void http_client_listener::fail_exchange()
{
    // The waiter is woken even when the exchange was already complete; it simply checks its
    // condition again.
    int expected = pending;
    exchange.compare_exchange_strong(expected, failed);
    state_changed();
}

void http_client_listener::state_changed()
{
    // Taking the lock orders the change before a waiter's next check.
    {
        std::lock_guard<std::mutex> lock(state_mutex_);
    }
    state_changed_.notify_all();
}

void http_client_listener::await_change(const std::function<bool()>& done, std::uint64_t ms)
{
    std::unique_lock<std::mutex> lock(state_mutex_);
    // The predicate is tested under the lock before any sleep and after each wakeup, so a change
    // made before this call returns at once, and a spurious wakeup does not return early.
    state_changed_.wait_for(lock, std::chrono::milliseconds(ms), done);
}

int http_client_listener::on_message_begin()
{
    // A cancelled transfer stops here, before the previous body is cleared.
    if (cancelled())
        return http_abort;
    body.clear();
    received = 0;
    status = 0;
    headers_complete = false;
    announced_length_ = 0;
    reset_progress();
    return http_continue;
}

void http_client_listener::reset_progress()
{
    std::lock_guard<std::mutex> lock(progress_mutex_);
    progress_received_ = progress_total_ = reported_ = reported_at_ms_ = 0;
}

int http_client_listener::on_status_line(std::uint16_t code, const std::string&)
{
    status = code;
    return http_continue;
}

int http_client_listener::on_header(const std::string& name, const std::string& value)
{
    if (cancelled())
        return http_abort;
    if (name == "Content-Length")
        announced_length_ = content_length = to_uint64(value);
    response_headers[name] = header_value::parse(value);
    return http_continue;
}

int http_client_listener::on_headers_complete()
{
    // Refused before a byte of the body is read.
    if (body_limit != 0 && announced_length_ > body_limit) {
        // With a limit of 1000 and a Content-Length of 1500, the refusal reads "response body over
        // the limit of 1000 bytes".
        refusal = over_limit(body_limit);
        return http_abort;
    }
    {
        std::lock_guard<std::mutex> lock(progress_mutex_);
        progress_total_ = announced_length_;
    }
    headers_complete = true;
    // A body of known length gets its storage at once: growing by doubling
    // would copy and zero-fill it several times over. Beyond the limit the
    // announcement is not trusted with memory before the bytes arrive.
    if (!on_body_data && announced_length_ > body.capacity() && announced_length_ <= presize_limit) {
        try {
            // body was cleared at message begin, so replacing it loses nothing. For example,
            // Content-Length 5000000 with capacity 1024 gets a 5000000-byte buffer at once.
            body = buffer(announced_length_);
        } catch (const std::bad_alloc&) {
            refusal = out_of_memory;
            return http_abort;
        }
    }
    return http_continue;
}

int http_client_listener::on_body(const char* bytes, std::size_t count)
{
    if (cancelled())
        return http_abort;
    return take_body(bytes, count) ? http_continue : http_abort;
}

bool http_client_listener::take_body(const char* bytes, std::size_t count)
{
    // With a limit of 100, 90 bytes received and a piece of 20, after is 110 and the piece is
    // refused; received stays at 90.
    const std::uint64_t after = received + count;
    if (body_limit != 0 && after > body_limit) {
        refusal = over_limit(body_limit);
        return false;
    }
    try {
        if (on_body_data) {
            // Advanced before the call, so the callback sees a total that includes this piece.
            received = after;
            if (!on_body_data(bytes, count, received, content_length, *client))
                return false;
        } else {
            // The transport wrote straight into the free tail that body_space offered, so only the
            // length grows and nothing is copied.
            if (bytes == body.data() + body.length())
                body.resize(body.length() + count); // received in place
            else
                body.append(bytes, count);
            received = after;
        }
        // last turns true once the announced length is reached; bodies of unknown length get their
        // final report from on_message_complete.
        report_progress(received, announced_length_ != 0 && received >= announced_length_);
    } catch (const std::bad_alloc&) {
        refusal = out_of_memory;
        return false;
    } catch (const std::exception& error) {
        refusal = error.what();
        return false;
    }
    return true;
}

void http_client_listener::report_progress(std::uint64_t received_now, bool last)
{
    std::lock_guard<std::mutex> lock(progress_mutex_);
    progress_received_ = received_now;
    report_locked(last);
}

void http_client_listener::flush_progress()
{
    std::lock_guard<std::mutex> lock(progress_mutex_);
    report_locked(false);
}

void http_client_listener::report_locked(bool last)
{
    // For example, with an interval of 100 and the last report at 1000: bytes at 1050 are held
    // back unless they are the last ones, and a flush at 1100 reports them. reported_at_ms_ 0 lets
    // the first report through at once.
    if (!on_progress || progress_received_ == reported_)
        return;
    const std::uint64_t now = steady_ms();
    if (!last && reported_at_ms_ != 0 && now < reported_at_ms_ + progress_interval_ms)
        return;
    reported_ = progress_received_;
    reported_at_ms_ = now;
    on_progress(progress_received_, progress_total_);
}

char* http_client_listener::body_space(std::size_t& room)
{
    room = 0;
    // When a callback takes the bytes or body is full, nothing is offered, so the transport reads
    // elsewhere and on_body copies the bytes into body.
    if (on_body_data || body.capacity() <= body.length())
        return nullptr;
    room = static_cast<std::size_t>(body.capacity() - body.length());
    return body.data() + body.length();
}

int http_client_listener::on_chunk_header(std::uint64_t)
{
    return cancelled() ? http_abort : http_continue;
}

int http_client_listener::on_chunk_complete()
{
    return http_continue;
}

int http_client_listener::on_message_complete()
{
    // A body of unknown length ends here: its last count is still due.
    try {
        report_progress(received, true);
    } catch (const std::exception& error) {
        refusal = error.what();
        return http_abort;
    }
    // on_complete runs before exchange turns complete, so a client waiting in get has not returned
    // yet.
    if (on_complete)
        on_complete(*client);
    exchange = complete;
    state_changed();
    return http_continue;
}

int http_client_listener::on_parse_error(const std::string&)
{
    if (on_error)
        on_error(*client);
    // on_error runs first, and the exchange fails only if it is still pending.
    fail_exchange();
    return http_continue;
}

int http_client_listener::on_connect()
{
    // Through a proxy the tunnel is asked for on the bare connection; a
    // TLS handshake with the target follows it.
    if (client->proxied()) {
        connection = connected;
        state_changed();
    }
    return socket_continue;
}

int http_client_listener::on_handshake()
{
    // Without a proxy, this is the only place that sets connected.
    connection = connected;
    state_changed();
    return socket_continue;
}

int http_client_listener::on_send(std::size_t)
{
    // Returning socket_error is how a cancel set from another thread reaches the transport on each
    // send.
    return cancelled() ? socket_error : socket_continue;
}

int http_client_listener::on_receive(std::size_t)
{
    // The timestamp is taken before the cancel check; await_exchange measures body silence from
    // it.
    last_receive_ms = steady_ms();
    return cancelled() ? socket_error : socket_continue;
}

int http_client_listener::on_close(int)
{
    // Any close, even one after a complete response, marks the connection gone, so the next
    // connect opens a new one.
    connection = disconnected;
    fail_exchange();
    return socket_continue;
}

} // namespace tarn
