/*
 * Runs one HTTP GET at a time from the calling thread. get builds the URL with its query, parses
 * it and resets both transports, then connects directly or through a proxy tunnel, then sends the
 * request and waits. Every wait goes through await_leaving: it loops on an atomic state in
 * listener_, is woken by the network thread or after poll_ms, and checks cancellation and a time
 * limit on each turn. The transports fill the response data in listener_ on their own threads, and
 * the client reads it only after the exchange leaves pending. Request headers persist from call to
 * call, and defaults are added only where the caller set none.
 */
#include "tarn/http_client.h"

#include "tarn/http_url.h"
#include "tarn/strings.h"

#include <cstdlib>
#include <vector>

namespace tarn {

namespace {

// The longest a wait goes before it looks at its time limit again.
constexpr std::uint64_t poll_ms = 10;

// Used by send_and_wait through set_default_header, so a value the caller set for the same header
// wins.
const char* const user_agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:108.0) Gecko/20100101 Firefox/108.0";
const char* const accept_language = "zh-CN,zh;q=0.8,zh-TW;q=0.7,zh-HK;q=0.5,en-US;q=0.3,en;q=0.2";

} // namespace

// listener_ is declared before the transports, so it already exists when they are given a
// reference to it; its client pointer is set before any transfer can start.
http_client::http_client()
    : tls_(std::make_unique<http_transport>(listener_, true)),
      plain_(std::make_unique<http_transport>(listener_, false))
{
    listener_.client = this;
}

http_client::~http_client()
{
    // The network threads call back into the client's members: they end
    // before any member goes.
    tls_.reset();
    plain_.reset();
}

void http_client::set_cache_dir(const std::string& directory)
{
    // An empty name drops the cache; any other name replaces an earlier cache with a new one.
    if (directory.empty())
        cache_.reset();
    else
        cache_.emplace(directory);
}

void http_client::set_proxy(const std::string& host, std::uint16_t port)
{
    proxy_host_ = host;
    proxy_port_ = port;
}

void http_client::set_body_callback(http_client_listener::body_callback callback)
{
    listener_.on_body_data = std::move(callback);
}

void http_client::set_completion_callback(http_client_listener::event_callback callback)
{
    listener_.on_complete = std::move(callback);
}

void http_client::set_parse_error_callback(http_client_listener::event_callback callback)
{
    listener_.on_error = std::move(callback);
}

void http_client::set_progress_callback(http_client_listener::progress_callback callback, std::uint64_t interval_ms)
{
    listener_.on_progress = std::move(callback);
    listener_.progress_interval_ms = interval_ms;
}

bool http_client::get(const std::string& url, const query_map& query, bool wait)
{
    // This check comes before any state changes, so a refused call leaves the previous response
    // and URL untouched.
    if (abandoning_all_) {
        set_last_error("transfer abandoned");
        return false;
    }
    wait_for_response_ = wait;
    method_ = "GET";
    listener_.reset_progress();
    std::string query_string;
    for (const auto& [name, value] : query)
        query_string += (query_string.empty() ? "" : "&") + name + "=" + value;

    http_url parsed;
    std::string error;
    if (!parse_http_url(query_string.empty() ? url : url + "?" + query_string, parsed, error)) {
        set_last_error(error);
        return false;
    }
    // The members for the URL are assigned only after this succeeds, so a failure leaves the
    // previous URL's parts in place.
    if (!setup_transports(parsed.secure))
        return false;
    host_ = parsed.host;
    port_ = parsed.port;
    secure_ = parsed.secure;
    path_ = parsed.path;
    url_ = url;
    return connect() && send_and_wait();
}

bool http_client::setup_transports(bool secure)
{
    plain_->stop();
    plain_->wait();
    tls_->stop();
    tls_->wait();
    // Both transports are stopped and waited on before the TLS context is dropped, so no network
    // thread is still using it.
    tls_->cleanup_tls_context();
    // Loading the trusted authorities costs tens of milliseconds of
    // processor time: plain transfers go without.
    if (!secure)
        return true;
    // An unset variable is passed on as an empty path.
    const char* ca_file = std::getenv(ca_file_variable);
    if (!tls_->setup_tls_context(true, ca_file ? ca_file : "")) {
        set_last_error("SetupSSLContext failed," + std::to_string(tls_->last_error_code()));
        return false;
    }
    return true;
}

bool http_client::connect()
{
    if (listener_.connection == http_client_listener::connected)
        return true;
    // A cancel requested before the connection starts is cleared here; only one that arrives later
    // abandons this transfer.
    cancel_ = false;
    listener_.connection = http_client_listener::connecting;
    // Through a proxy the handshake has to wait for the tunnel, so tunnel starts it instead.
    tls_->set_auto_handshake(!proxied());
    // in_use() already follows the new secure_. With a proxy, that transport connects to the
    // proxy, and tunnel then asks for host_:port_.
    const bool started = proxied() ? in_use().start(proxy_host_, proxy_port_) : in_use().start(host_, port_);
    if (!started) {
        set_last_error("start failed," + std::to_string(in_use().last_error_code()));
        return false;
    }
    if (!await_connection())
        return false;
    return !proxied() || tunnel();
}

bool http_client::await_connection()
{
    const std::uint64_t since = steady_ms();
    // For example, with connect_timeout_ 3000 and since = 1000, the wait expires once steady_ms()
    // passes 4000. The final test tells a failed connection (connecting changed to disconnected)
    // from a successful one, and a failure sets no error text of its own.
    return await_leaving(
               listener_.connection, http_client_listener::connecting,
               [this, since] { return since + connect_timeout_ < steady_ms(); }, "connection timed out")
        && listener_.connection == http_client_listener::connected;
}

bool http_client::tunnel()
{
    listener_.exchange = http_client_listener::pending;
    listener_.headers_complete = false;
    // For port 443 the target is host_in_header(host_) followed by ":443".
    const std::string target = host_in_header(host_) + ":" + std::to_string(port_);
    if (!in_use().send_request("CONNECT", target, {{"Host", target}, {"Proxy-Connection", "keep-alive"}}, nullptr, 0)) {
        set_last_error("proxy request failed," + std::to_string(in_use().last_error_code()));
        return false;
    }
    // Nothing can travel through the tunnel before the proxy has answered,
    // so its answer is awaited even when the response is not.
    int state = http_client_listener::pending;
    // A failed exchange or any status other than 200 returns false without setting an error text.
    if (!await_exchange(state) || state != http_client_listener::complete || listener_.status != 200)
        return false;
    if (!secure_)
        return true;
    // The TLS handshake with the target runs inside the tunnel, and on_handshake turns the state
    // back to connected.
    listener_.connection = http_client_listener::connecting;
    return tls_->start_handshake(host_) && await_connection();
}

bool http_client::send_and_wait()
{
    listener_.exchange = http_client_listener::pending;
    listener_.headers_complete = false;
    listener_.refusal.clear();
    std::string stamp;
    // Conditional GET: when the cache holds a stamp for url_, a 304 answer lets the cache supply
    // the body.
    if (method_ == "GET" && cache_ && cache_->stamp(url_, stamp))
        set_request_header("If-Modified-Since", stamp);
    const std::string cookie = cookies_.text();
    if (!cookie.empty())
        set_request_header("Cookie", cookie);
    // The defaults are added after If-Modified-Since and Cookie, so those two replace any value
    // the caller set, while a default never does.
    set_default_header("User-Agent", user_agent);
    set_default_header("Accept", "*/*");
    set_default_header("Accept-Language", accept_language);
    // Through a proxy the connection closes after each response; a direct one is kept open for
    // reuse.
    set_default_header("Connection", proxied() ? "close" : "keep-alive");
    set_default_header("Host", host_in_header(host_));

    std::vector<http_header_field> fields;
    for (const auto& [name, value] : request_headers_)
        fields.push_back({name, value.to_string()});
    if (!in_use().send_request(method_, path_, fields, request_body_.data(), request_body_.length())) {
        set_last_error("request failed," + std::to_string(in_use().last_error_code()));
        return false;
    }
    // Without a wait, the cache and the cookies are not updated for this response.
    if (!wait_for_response_)
        return true;

    int state = http_client_listener::pending;
    if (!await_exchange(state))
        return false;
    // refusal holds the listener's reason for an over-limit or unstorable body; other failures,
    // such as a close, leave the error text as it was.
    if (state == http_client_listener::failed) {
        if (!listener_.refusal.empty())
            set_last_error(listener_.refusal);
        return false;
    }
    // A 304 goes to revalidate so the cache can fill body from its stored copy; any other status
    // is passed to store.
    if (method_ == "GET" && cache_) {
        if (listener_.status == 304)
            cache_->revalidate(url_, listener_.response_headers, listener_.body);
        else
            cache_->store(url_, listener_.response_headers, listener_.body);
    }
    const auto set_cookie = listener_.response_headers.find("Set-Cookie");
    if (set_cookie != listener_.response_headers.end() && !set_cookie->second.to_string().empty())
        cookies_.update(set_cookie->second.to_string());
    // A cancel that arrives after the response completed still makes get return false.
    return !cancel_;
}

bool http_client::await_exchange(int& state)
{
    // Example with receive_timeout_ 8000: sent at 0, headers done at 5000, last bytes at 9000. The
    // wait then expires only after 17000, not at 8000.
    const std::uint64_t sent = steady_ms();
    const auto silent_too_long = [this, sent] {
        const std::uint64_t now = steady_ms();
        if (!listener_.headers_complete)
            return sent + receive_timeout_ < now;
        return listener_.last_receive_ms + receive_timeout_ < now;
    };
    if (!await_leaving(listener_.exchange, http_client_listener::pending, silent_too_long, "recv timed out"))
        return false;
    state = listener_.exchange;
    return true;
}

bool http_client::await_leaving(const std::atomic<int>& state, int value, const std::function<bool()>& expired,
                                const char* timeout_error)
{
    while (state == value) {
        if (cancelled()) {
            set_last_error("transfer abandoned");
            abandon();
            return false;
        }
        // This returns on a notified change or after poll_ms, and progress that came in meanwhile
        // is then flushed from this thread.
        listener_.await_change([&state, value] { return state != value; }, poll_ms);
        listener_.flush_progress();
        // Expiry counts only if the state still holds, so a change that lands at the deadline
        // still succeeds.
        if (state == value && expired()) {
            set_last_error(timeout_error);
            abandon();
            return false;
        }
    }
    return true;
}

void http_client::abandon()
{
    in_use().stop();
    in_use().wait();
}

void http_client::set_request_header(const std::string& name, const std::string& value)
{
    request_headers_[name] = header_value::parse(value);
}

void http_client::set_default_header(const std::string& name, const std::string& value)
{
    // Because request_headers_ persists, a name set by the caller, or by an earlier request, keeps
    // its value.
    if (request_headers_.count(name) == 0)
        set_request_header(name, value);
}

} // namespace tarn
