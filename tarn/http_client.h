#pragma once
// Blocking HTTP/1.1 GET over plain TCP or TLS, one object per transfer and
// used by one thread: URL parsing, default request headers, a cookie jar, an
// optional on-disk response cache revalidated with Last-Modified, an
// optional proxy reached through a CONNECT tunnel, and a last-error text.

#include "tarn/buffer.h"
#include "tarn/error.h"
#include "tarn/http_client_listener.h"
#include "tarn/http_cookie_jar.h"
#include "tarn/http_header_value.h"
#include "tarn/http_response_cache.h"
#include "tarn/http_transport.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace tarn {

class http_client : public error_base {
public:
    using query_map = std::map<std::string, std::string>;

    // Names a file of extra trusted certificate authorities (PEM).
    static constexpr const char* ca_file_variable = "VELQUIN_CA_FILE";

    http_client();
    ~http_client();
    http_client(const http_client&) = delete;
    http_client& operator=(const http_client&) = delete;

    // GET url with the query appended as name=value pairs in name order,
    // unescaped. With wait: true when a complete response arrived (whatever
    // its status) and the transfer was not cancelled. Without: true when
    // the request was handed over.
    bool get(const std::string& url, const query_map& query = {}, bool wait = true);

    std::uint16_t status() const { return listener_.status; }
    // The response body, or the cached one after a successful revalidation.
    buffer& body() { return listener_.body; }
    header_map& response_headers() { return listener_.response_headers; }
    // Kept from one request of this client to the next.
    header_map& request_headers() { return request_headers_; }

    // The current URL's parts; url() is without its query string.
    const std::string& url() const { return url_; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    bool secure() const { return secure_; }
    const std::string& path() const { return path_; }

    // Responses to GET are cached in this directory; empty turns it off.
    void set_cache_dir(const std::string& directory);
    // Connections go through this proxy's CONNECT tunnel; empty host: none.
    void set_proxy(const std::string& host, std::uint16_t port);
    bool proxied() const { return !proxy_host_.empty(); }
    void set_body_callback(http_client_listener::body_callback callback);
    void set_completion_callback(http_client_listener::event_callback callback);
    void set_parse_error_callback(http_client_listener::event_callback callback);
    // Progress of each response body, on the network thread or the thread
    // in get; at most one call per interval, always one for the last bytes,
    // and one for bytes that came before the body stalled.
    void set_progress_callback(http_client_listener::progress_callback callback, std::uint64_t interval_ms = 100);
    // Bodies longer than `bytes` are refused (0: no limit): one announced
    // longer before any of it is read, one of unknown length as soon as it
    // passes the limit. get then fails with "response body over the limit
    // of <bytes> bytes"; a body that cannot be stored fails it with "out of
    // memory for the response body".
    void set_body_limit(std::uint64_t bytes) { listener_.body_limit = bytes; }
    // May be set from another thread to abandon the transfer.
    void set_cancel(bool on) { cancel_ = on; }
    bool cancelled() const { return cancel_ || abandoning_all_; }
    // While on, every transfer of every client is abandoned within a poll
    // (10 ms) and every new one fails at once, with "transfer abandoned":
    // for the end of the program, so that no worker waits out a server
    // that never answers. Any thread.
    static void abandon_all(bool on) { abandoning_all_ = on; }

private:
    http_transport& in_use() { return secure_ ? *tls_ : *plain_; }
    // Stops both transports and gives the TLS one a fresh context when the
    // transfer is `secure`.
    bool setup_transports(bool secure);
    bool connect();
    // Polls while connecting; false with "connection timed out" when the
    // connect timeout passes first, false alone when the connection failed.
    bool await_connection();
    bool tunnel();
    bool send_and_wait();
    void set_request_header(const std::string& name, const std::string& value);
    void set_default_header(const std::string& name, const std::string& value);
    // Polls until the exchange is no longer pending and gives its state;
    // false with "recv timed out" when the status line and headers take
    // longer than the receive timeout, or the body then stays silent (no
    // byte) that long: a large body over a slow link takes as long as it
    // keeps coming.
    bool await_exchange(int& state);
    // Polls while `state` holds `value`; false with `timeout_error`, the
    // transfer abandoned, once `expired` answers true, and with "transfer
    // abandoned" once the transfer is cancelled.
    bool await_leaving(const std::atomic<int>& state, int value, const std::function<bool()>& expired,
                       const char* timeout_error);
    // A transfer given up on is stopped, so that nothing writes the
    // response after get has returned.
    void abandon();

    http_client_listener listener_;
    std::unique_ptr<http_transport> tls_;
    std::unique_ptr<http_transport> plain_;
    std::string host_;
    std::uint16_t port_ = 0;
    bool secure_ = false;
    std::string url_;
    std::string path_;
    std::string method_;
    buffer request_body_{1024};
    header_map request_headers_;
    std::uint64_t connect_timeout_ = 3000;
    std::uint64_t receive_timeout_ = 8000;
    std::optional<http_response_cache> cache_;
    http_cookie_jar cookies_;
    bool wait_for_response_ = true;
    std::atomic<bool> cancel_{false};
    static inline std::atomic<bool> abandoning_all_{false};
    std::string proxy_host_;
    std::uint16_t proxy_port_ = 0;
};

} // namespace tarn
