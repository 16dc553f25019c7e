// The transport on Boost.Asio (TCP, TLS over OpenSSL) with Boost.Beast's
// response parser. Every Asio and Beast template of the program lives in
// this file, which is part of the transfer module.

#include "tarn/http_transport.h"
#include "tarn/transfer_backends.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace tarn {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

// Each read asks for this much; small reads make large bodies slow.
constexpr std::size_t read_size = 1 << 20;
// Body storage with less room than this is filled through the input buffer.
constexpr std::size_t min_direct_read = 64 * 1024;
constexpr std::uint32_t max_header_bytes = 64 * 1024;

error_code aborted()
{
    return make_error_code(boost::system::errc::operation_canceled);
}

// Turns Beast's parse events into the listener's notifications.
class response_parser : public http::basic_parser<false> {
public:
    response_parser(http_transport_listener& listener, const std::string& method)
        : listener_(listener), connect_(method == "CONNECT"), head_(method == "HEAD")
    {
        // Bodies may be larger than Beast's default limit of 8 MiB.
        body_limit(std::numeric_limits<std::uint64_t>::max());
        header_limit(max_header_bytes);
        eager(true);
    }

private:
    static void check(int result, error_code& ec)
    {
        if (result == http_abort)
            ec = aborted();
    }

    void on_request_impl(http::verb, beast::string_view, beast::string_view, int, error_code&) override {}

    void on_response_impl(int code, beast::string_view reason, int, error_code& ec) override
    {
        check(listener_.on_message_begin(), ec);
        if (ec)
            return;
        check(listener_.on_status_line(static_cast<std::uint16_t>(code), std::string(reason)), ec);
        // A tunnel's acceptance and an answer to HEAD carry no body.
        if (head_ || (connect_ && code / 100 == 2))
            skip(true);
    }

    void on_field_impl(http::field, beast::string_view name, beast::string_view value, error_code& ec) override
    {
        check(listener_.on_header(std::string(name), std::string(value)), ec);
    }

    void on_header_impl(error_code& ec) override { check(listener_.on_headers_complete(), ec); }

    void on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) override {}

    std::size_t on_body_impl(beast::string_view body, error_code& ec) override
    {
        check(listener_.on_body(body.data(), body.size()), ec);
        return body.size();
    }

    void on_chunk_header_impl(std::uint64_t size, beast::string_view, error_code& ec) override
    {
        check(listener_.on_chunk_header(size), ec);
    }

    std::size_t on_chunk_body_impl(std::uint64_t remain, beast::string_view body, error_code& ec) override
    {
        check(listener_.on_body(body.data(), body.size()), ec);
        if (!ec && remain == body.size())
            check(listener_.on_chunk_complete(), ec);
        return body.size();
    }

    void on_finish_impl(error_code& ec) override { check(listener_.on_message_complete(), ec); }

    http_transport_listener& listener_;
    const bool connect_;
    const bool head_;
};

// Loading the system's certificate authorities takes tens of milliseconds,
// and every transfer sets up a fresh TLS context: the loaded stores are
// shared by the whole process, one per CA file, reloaded when the file
// changes.
class trusted_stores {
public:
    ~trusted_stores()
    {
        for (auto& entry : stores_)
            X509_STORE_free(entry.second.store);
    }

    // A new reference to the store for the file ("" for the system's
    // authorities alone); null with ec set when the file cannot be loaded.
    X509_STORE* get(const std::string& ca_file, error_code& ec)
    {
        const std::string version = version_of(ca_file);
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = stores_.find(ca_file);
        if (found == stores_.end() || found->second.version != version) {
            X509_STORE* store = load(ca_file, ec);
            if (!store)
                return nullptr;
            if (found != stores_.end())
                X509_STORE_free(found->second.store);
            found = stores_.insert_or_assign(ca_file, entry{version, store}).first;
        }
        X509_STORE_up_ref(found->second.store);
        return found->second.store;
    }

private:
    struct entry {
        std::string version;
        X509_STORE* store;
    };

    static std::string version_of(const std::string& file)
    {
        struct stat info {};
        if (file.empty() || stat(file.c_str(), &info) != 0)
            return {};
        return std::to_string(info.st_size) + "@" + std::to_string(info.st_mtim.tv_sec) + "."
            + std::to_string(info.st_mtim.tv_nsec);
    }

    static X509_STORE* load(const std::string& ca_file, error_code& ec)
    {
        X509_STORE* store = X509_STORE_new();
        const bool loaded = store && X509_STORE_set_default_paths(store) == 1
            && (ca_file.empty() || X509_STORE_load_file(store, ca_file.c_str()) == 1);
        if (loaded)
            return store;
        const unsigned long code = ERR_get_error();
        ec = code ? error_code(static_cast<int>(code), asio::error::get_ssl_category())
                  : make_error_code(boost::system::errc::invalid_argument);
        X509_STORE_free(store);
        return nullptr;
    }

    std::mutex mutex_;
    std::map<std::string, entry> stores_;
};

// Header injection guard: the request line and header lines must stay lines.
bool is_single_line(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string serialise_request(const std::string& method, const std::string& path,
                              const std::vector<http_header_field>& headers, const char* body, std::size_t length)
{
    std::string text = method + " " + path + " HTTP/1.1\r\n";
    bool has_length = false;
    for (const auto& header : headers) {
        text += header.name + ": " + header.value + "\r\n";
        has_length = has_length || header.name == "Content-Length";
    }
    if (length > 0 && !has_length)
        text += "Content-Length: " + std::to_string(length) + "\r\n";
    text += "\r\n";
    if (body && length > 0)
        text.append(body, length);
    return text;
}

struct impl {
    impl(http_transport_listener& l, bool is_tls) : listener(l), tls(is_tls) {}

    http_transport_listener& listener;
    const bool tls;
    std::atomic<int> error{0};
    std::unique_ptr<ssl::context> context;
    bool verify_peer = true;
    std::atomic<bool> auto_handshake{true};

    // From start() to wait(); touched by the caller's thread only.
    std::unique_ptr<asio::io_context> io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::thread thread;
    bool stopping = false;

    // The connection; after start() touched by the network thread only,
    // apart from the two flags the caller reads.
    std::optional<tcp::socket> socket;
    std::optional<ssl::stream<tcp::socket>> stream;
    std::string host;
    bool open = false;
    bool secured = false;
    std::atomic<bool> connected{false};
    std::atomic<bool> ready{false};
    beast::flat_buffer input;
    std::unique_ptr<response_parser> parser;

    tcp::socket& lowest() { return stream ? stream->next_layer() : *socket; }

    // Runs f on the stream the connection currently speaks through.
    template <typename F>
    void with_stream(F&& f)
    {
        if (secured)
            f(*stream);
        else
            f(lowest());
    }

    // Whatever a handler throws (an allocation that failed, most likely)
    // ends the connection as a failure, never the program.
    void run()
    {
        for (;;) {
            try {
                io->run();
                return;
            } catch (const std::exception&) {
                fail(make_error_code(boost::system::errc::not_enough_memory));
            }
        }
    }

    void fail(const error_code& ec)
    {
        error = ec.value();
        close(ec);
    }

    void close(const error_code& ec)
    {
        if (!open)
            return;
        open = secured = false;
        connected = ready = false;
        error_code ignored;
        lowest().close(ignored);
        parser.reset();
        listener.on_close(ec.value());
    }

    void on_connected(const error_code& ec)
    {
        if (!open)
            return;
        if (ec)
            return fail(ec);
        error_code ignored;
        lowest().set_option(tcp::no_delay(true), ignored);
        connected = true;
        // Ready before the listener hears of it, since it may send at once.
        const bool handshaking = tls && auto_handshake;
        ready = !handshaking;
        if (listener.on_connect() == socket_error)
            return close(aborted());
        if (handshaking) {
            handshake(host);
            return;
        }
        if (!tls && listener.on_handshake() == socket_error)
            close(aborted());
    }

    void handshake(const std::string& server_name)
    {
        error_code not_address;
        asio::ip::make_address(server_name, not_address);
        // Server Name Indication carries names, never addresses.
        if (not_address)
            SSL_set_tlsext_host_name(stream->native_handle(), server_name.c_str());
        if (verify_peer)
            stream->set_verify_callback(ssl::host_name_verification(server_name));
        stream->async_handshake(ssl::stream_base::client, [this](const error_code& ec) {
            if (!open)
                return;
            if (ec)
                return fail(ec);
            secured = true;
            ready = true;
            if (listener.on_handshake() == socket_error)
                close(aborted());
        });
    }

    void send(std::shared_ptr<std::string> request, const std::string& method)
    {
        if (!open)
            return;
        parser = std::make_unique<response_parser>(listener, method);
        input.clear();
        with_stream([this, request](auto& s) {
            asio::async_write(s, asio::buffer(*request), [this, request](const error_code& ec, std::size_t n) {
                if (!open)
                    return;
                if (ec)
                    return fail(ec);
                if (listener.on_send(n) == socket_error)
                    return close(aborted());
                read();
            });
        });
    }

    // Reads only while a response is outstanding: after it the bytes on
    // the wire may belong to a TLS handshake through a tunnel.
    void read()
    {
        std::size_t size = 0;
        char* target = body_target(size);
        with_stream([this, target, size](auto& s) {
            if (target)
                s.async_read_some(asio::buffer(target, size),
                                  [this, target](const error_code& ec, std::size_t n) { on_read(ec, n, target); });
            else
                s.async_read_some(input.prepare(read_size),
                                  [this](const error_code& ec, std::size_t n) { on_read(ec, n, nullptr); });
        });
    }

    // A large body is received straight into the listener's storage, which
    // saves copying every byte once more: only inside a plain body, with
    // nothing left in the input buffer, and never past the body's end.
    char* body_target(std::size_t& size)
    {
        if (!parser || !parser->is_header_done() || parser->is_done() || parser->chunked() || input.size() > 0)
            return nullptr;
        std::size_t room = 0;
        char* space = listener.body_space(room);
        if (!space || room < min_direct_read)
            return nullptr;
        const auto remaining = parser->content_length_remaining();
        size = remaining ? static_cast<std::size_t>(std::min<std::uint64_t>(room, *remaining)) : room;
        return size > 0 ? space : nullptr;
    }

    // `direct` is where the bytes landed when not in the input buffer.
    void on_read(const error_code& ec, std::size_t n, const char* direct)
    {
        if (!open)
            return;
        if (ec) {
            // A body that runs to the close ends cleanly only on a clean close.
            if (ec == asio::error::eof && parser && parser->is_header_done() && !parser->is_done()) {
                error_code ignored;
                parser->put_eof(ignored);
            }
            return close(ec);
        }
        if (!direct)
            input.commit(n);
        if (listener.on_receive(n) == socket_error)
            return close(aborted());
        const bool parsing = direct ? parse_received(direct, n) : parse();
        if (parsing && parser && !parser->is_done())
            read();
    }

    bool parse()
    {
        while (parser && input.size() > 0 && !parser->is_done()) {
            error_code ec;
            input.consume(put(input.data(), ec));
            if (ec)
                return ec == http::error::need_more;
        }
        return true;
    }

    // Bytes received in place: a plain body takes all of them.
    bool parse_received(const char* bytes, std::size_t n)
    {
        error_code ec;
        put(asio::const_buffer(bytes, n), ec);
        return !ec;
    }

    // Feeds bytes to the parser and answers how many it took; a failure
    // other than needing more bytes is reported and closes the connection.
    std::size_t put(asio::const_buffer bytes, error_code& ec)
    {
        const std::size_t used = parser->put(bytes, ec);
        if (ec && ec != http::error::need_more) {
            listener.on_parse_error(ec.message());
            fail(ec);
        }
        return used;
    }
};

class asio_transport final : public http_transport_backend {
public:
    asio_transport(http_transport_listener& listener, bool tls) : impl_(std::make_unique<impl>(listener, tls)) {}
    ~asio_transport() override
    {
        stop();
        wait();
    }
    asio_transport(const asio_transport&) = delete;
    asio_transport& operator=(const asio_transport&) = delete;

    bool setup_tls_context(bool verify_peer, const std::string& ca_file) override;
    void cleanup_tls_context() override;
    void set_auto_handshake(bool on) override;
    bool start_handshake(const std::string& server_name) override;
    bool start(const std::string& host, std::uint16_t port) override;
    void stop() override;
    void wait() override;
    bool send_request(const std::string& method, const std::string& path, const std::vector<http_header_field>& headers,
                      const char* body, std::size_t length) override;
    int last_error_code() const override;

private:
    std::unique_ptr<impl> impl_;
};

bool asio_transport::setup_tls_context(bool verify_peer, const std::string& ca_file)
{
    auto context = std::make_unique<ssl::context>(ssl::context::tls_client);
    static trusted_stores stores;
    error_code ec;
    if (X509_STORE* store = stores.get(ca_file, ec)) {
        SSL_CTX_set1_cert_store(context->native_handle(), store);
        X509_STORE_free(store);
        context->set_verify_mode(verify_peer ? ssl::verify_peer : ssl::verify_none, ec);
    }
    if (ec) {
        impl_->error = ec.value() ? ec.value() : EINVAL;
        return false;
    }
    impl_->context = std::move(context);
    impl_->verify_peer = verify_peer;
    return true;
}

void asio_transport::cleanup_tls_context()
{
    // A stream still refers to its context; only a stopped object lets go.
    if (!impl_->thread.joinable())
        impl_->context.reset();
}

void asio_transport::set_auto_handshake(bool on)
{
    impl_->auto_handshake = on;
}

bool asio_transport::start_handshake(const std::string& server_name)
{
    impl* d = impl_.get();
    if (!d->tls || !d->connected || d->stopping) {
        d->error = ENOTCONN;
        return false;
    }
    d->ready = false;
    asio::post(*d->io, [d, server_name] {
        if (d->open)
            d->handshake(server_name);
    });
    return true;
}

bool asio_transport::start(const std::string& host, std::uint16_t port)
{
    impl* d = impl_.get();
    if (d->thread.joinable()) {
        d->error = EALREADY;
        return false;
    }
    if (d->tls && !d->context) {
        d->error = EINVAL;
        return false;
    }
    d->io = std::make_unique<asio::io_context>(1);
    error_code ec;
    const auto endpoints = tcp::resolver(*d->io).resolve(host, std::to_string(port), ec);
    if (ec) {
        d->error = ec.value();
        d->io.reset();
        return false;
    }
    if (d->tls)
        d->stream.emplace(*d->io, *d->context);
    else
        d->socket.emplace(*d->io);
    d->host = host;
    d->open = true;
    d->secured = false;
    d->input.clear();
    d->input.reserve(2 * read_size);
    d->work.emplace(asio::make_work_guard(*d->io));
    asio::async_connect(d->lowest(), endpoints,
                        [d](const error_code& connect_ec, const tcp::endpoint&) { d->on_connected(connect_ec); });
    d->thread = std::thread([d] { d->run(); });
    return true;
}

void asio_transport::stop()
{
    impl* d = impl_.get();
    if (!d->thread.joinable() || d->stopping)
        return;
    d->stopping = true;
    asio::post(*d->io, [d] {
        d->close(asio::error::operation_aborted);
        d->work.reset();
        d->io->stop();
    });
}

void asio_transport::wait()
{
    impl* d = impl_.get();
    if (!d->thread.joinable())
        return;
    d->thread.join();
    // Sockets go before the io_context they belong to.
    d->parser.reset();
    d->stream.reset();
    d->socket.reset();
    d->work.reset();
    d->io.reset();
    d->stopping = false;
}

bool asio_transport::send_request(const std::string& method, const std::string& path,
                                  const std::vector<http_header_field>& headers, const char* body, std::size_t length)
{
    impl* d = impl_.get();
    if (!d->ready || d->stopping) {
        d->error = ENOTCONN;
        return false;
    }
    bool lines = is_single_line(method) && is_single_line(path);
    for (const auto& header : headers)
        lines = lines && is_single_line(header.name) && is_single_line(header.value);
    if (!lines) {
        d->error = EINVAL;
        return false;
    }
    auto request = std::make_shared<std::string>(serialise_request(method, path, headers, body, length));
    asio::post(*d->io, [d, request, method] { d->send(request, method); });
    return true;
}

int asio_transport::last_error_code() const
{
    return impl_->error;
}

} // namespace

std::unique_ptr<http_transport_backend> make_asio_transport(http_transport_listener& listener, bool tls)
{
    return std::make_unique<asio_transport>(listener, tls);
}

} // namespace tarn
