/*
 * Serves HTTP/1.1 on one accepted socket, over plain TCP or over TLS, with one connection object
 * per socket that is kept alive only by the shared pointers its pending handlers hold.
 * start_connection posts the object to its loop. For TLS, start() first peeks at the first byte,
 * and then read_request, on_header, read_body and handle follow one another through async
 * completions. handle routes the target to an error, a redirect, a static file or a page; a page
 * runs inline or on the pool while watch_client keeps reading from the client. Every answer passes
 * through send(), and after_reply then either reads the next request or shuts the connection down
 * and drains it. The one timer_ is reused in turn for the body deadline, the page deadline and the
 * wait on a blocked sendfile.
 */
#include "engine/server_state.h"

#include "engine/form_body.h"
#include "engine/request_parser.h"
#include "engine/request_route.h"
#include "engine/static_file.h"
#include "engine/url_path.h"
#include "serving/content_type.h"
#include "tarn/strings.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;
using namespace std::chrono_literals;

namespace engine {
namespace {

constexpr auto idle_timeout = 60s;                     // a kept-alive connection waiting for its next request
constexpr auto request_timeout = 30s;                  // reading a request, running its page
constexpr std::uint64_t inline_file_limit = 64 * 1024; // smaller files go out with the headers
// Step size for reading a file into memory and writing it over TLS, and the size of the buffer
// that drain() reads into.
constexpr std::size_t chunk_size = 64 * 1024;
constexpr std::size_t watch_read_size = 4 * 1024; // read while a page runs

// RFC 9112 6 and 3.2: what the engine refuses in a request's framing, as
// the answer to send (the connection then closes). `close_after` is set for
// a request that may be answered but leaves the connection unsure.
std::optional<reply> framing_fault(const http::request<http::string_body>& request, bool& close_after)
{
    // HTTP/1.1 requires a Host header and a 1.0 request may leave it out, but two Host headers are
    // refused at any version.
    const auto hosts = request.count(http::field::host);
    if (hosts > 1 || (hosts == 0 && request.version() >= 11))
        return text_reply(400, "400 Bad Request", "a request needs exactly one Host header");
    if (request.count(http::field::transfer_encoding) == 0)
        return std::nullopt;
    // Several Transfer-Encoding fields are joined with commas, so "gzip" and "chunked" sent in two
    // headers give the same list as "gzip, chunked" in one.
    std::string codings;
    const auto [from, to] = request.equal_range(http::field::transfer_encoding);
    for (auto field = from; field != to; ++field)
        codings += std::string(codings.empty() ? "" : ",") + std::string(field->value());
    std::vector<std::string> list;
    // Lower-cases the list, splits it, trims spaces and tabs, and drops empty entries: " Chunked ,
    // " becomes just "chunked".
    for (const auto& coding : tarn::split(tarn::to_lower(codings), ','))
        if (const auto name = tarn::trim(coding, " \t"); !name.empty())
            list.push_back(name);
    // Only a lone "chunked" passes both checks: "chunked, gzip" gets a 400 here, and "gzip,
    // chunked" ends correctly but gets a 501 below.
    if (list.empty() || list.back() != "chunked")
        return text_reply(400, "400 Bad Request", "a request body's transfer coding must end with chunked");
    if (list.size() > 1)
        return text_reply(501, "501 Not Implemented", "transfer codings other than chunked are not supported");
    // Both: the length is ignored, and the connection closes after the answer.
    close_after = request.count(http::field::content_length) > 0;
    return std::nullopt;
}

// One client connection over `Stream` (TCP, or TLS over TCP): requests one
// after another, each answered before the next is read. All its handlers run
// on the one thread of its event loop.
template <class Stream>
class connection : public std::enable_shared_from_this<connection<Stream>> {
public:
    // The timer uses the stream's executor, so its handlers run on the same loop thread as the
    // stream's handlers.
    connection(http_server::impl& server, io_loop& loop, const port_entry& port, Stream stream, std::string remote)
        : server_(server), loop_(loop), port_(port), stream_(std::move(stream)), timer_(stream_.get_executor()),
          remote_(std::move(remote)), open_(server.connections)
    {}

    void start()
    {
        if constexpr (tls) {
            // A TLS connection starts with a handshake record; anything else
            // is most likely plain HTTP, answered in plain HTTP.
            beast::get_lowest_layer(stream_).expires_after(request_timeout);
            socket().async_wait(tcp::socket::wait_read, [self = this->shared_from_this()](error_code ec) {
                unsigned char first = 0;
                // MSG_PEEK looks at one byte without consuming it, so the TLS handshake or the
                // plain request still reads it afterwards.
                if (ec || ::recv(self->socket().native_handle(), &first, 1, MSG_PEEK) != 1)
                    return self->close_now();
                // Any other first byte, such as the 'G' of "GET", gets the plain-HTTP refusal.
                if (first != tls_handshake_record)
                    return self->refuse_plain_http();
                // A failed handshake leaves no operation pending, so the last shared reference
                // goes and the connection is destroyed.
                self->stream_.async_handshake(ssl::stream_base::server, [self](error_code ec) {
                    if (!ec)
                        self->read_request();
                });
            });
        } else {
            read_request();
        }
    }

private:
    // True for every stream type except plain tcp_stream; it selects the TLS branches at compile
    // time in start, send_file and after_reply.
    static constexpr bool tls = !std::is_same_v<Stream, beast::tcp_stream>;

    static constexpr unsigned char tls_handshake_record = 0x16;

    tcp::socket& socket() { return beast::get_lowest_layer(stream_).socket(); }

    void log_request(const reply& r)
    {
        // The duration counts from request_began_, which on_header sets; refuse_plain_http never
        // reaches on_header, so its duration counts from the object's construction.
        server_.log_request(
            {method_, target_, remote_, r.status, r.bytes,
             std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - request_began_)
                 .count()},
            r);
    }

    // As nginx's 497 does: the answer says to use https, then the connection closes.
    void refuse_plain_http()
    {
        // No request was parsed, so the log line shows "-" for the method and the target.
        method_ = "-";
        target_ = "-";
        reply r = text_reply(400, "400 Bad Request: this port speaks https; use https:// to reach it",
                             "plain http on an https port");
        r.type = log_type::warn;
        log_request(r);
        // Written to the raw socket, past TLS, because the client speaks plain HTTP; the body is
        // appended to head_, so one write carries everything.
        head_ = status_line(400) + "Server: velquin\r\nDate: " + date_now()
            + "\r\nContent-Type: text/plain; charset=utf-8\r\n" + "Content-Length: " + std::to_string(r.body.size())
            + "\r\nConnection: close\r\n\r\n" + r.body;
        // Write errors are ignored. Either way the send side is shut and the socket drained for up
        // to 2 s, so that incoming bytes left unread do not turn the close into a reset before the
        // client has read the answer.
        asio::async_write(socket(), asio::buffer(head_), [self = this->shared_from_this()](error_code, std::size_t) {
            error_code ignored;
            self->socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->drain_ = std::chrono::steady_clock::now() + 2s;
            self->drain();
        });
    }

    // buffer_ is kept across requests, so bytes of a pipelined request that were already read, for
    // example during watch_client, are parsed first.
    void read_request()
    {
        request_.reset();
        close_after_ = false;
        prepare_parser(parser_);
        // An idle client trips this expiry, which closes the socket; on_header then sees a timeout
        // and returns without answering.
        beast::get_lowest_layer(stream_).expires_after(idle_timeout);
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](error_code ec, std::size_t) { self->on_header(ec); });
    }

    void on_header(error_code ec)
    {
        // Oversized headers are answered with 431, and the connection closes after the answer.
        if (ec == http::error::header_limit)
            return send(text_reply(431, "431 Request Header Fields Too Large", "headers too large"), true);
        // A client that closes or idles out between requests is normal: nothing is sent, and with
        // no handler left pending the object is released.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == asio::error::eof
            || ec == asio::error::connection_reset || ec == ssl::error::stream_truncated)
            return;
        if (ec)
            return send(text_reply(400, "400 Bad Request", ec.message()), true);
        // This per-request counter lasts until after_reply or close_now resets it.
        request_.emplace(server_.requests);
        request_began_ = std::chrono::steady_clock::now();
        auto& request = parser_->get();
        method_ = std::string(request.method_string());
        target_ = std::string(request.target());
        if (auto fault = framing_fault(request, close_after_))
            return send(std::move(*fault), true);
        // When limit_body refuses, the 413 goes out before the body is read; after_reply then
        // drains whatever the client still sends.
        if (!limit_body(*parser_, server_.site))
            return send(text_reply(413, "413 Payload Too Large", "the body is larger than allowed"), true);
        // The client is told to go on only when a body is still expected; is_done() is true when
        // the headers alone end the message, for example with Content-Length: 0.
        if (tarn::to_lower(std::string(request[http::field::expect])) == "100-continue" && !parser_->is_done()) {
            // Kept in a member so the buffer stays valid until the async write completes.
            continue_ = "HTTP/1.1 100 Continue\r\n\r\n";
            return asio::async_write(stream_, asio::buffer(continue_),
                                     [self = this->shared_from_this()](error_code ec, std::size_t) {
                                         if (!ec)
                                             self->read_body();
                                     });
        }
        read_body();
    }

    void read_body()
    {
        // Timed by the connection's own timer, not the stream's: the
        // stream's would close the socket before the 408 could be sent.
        beast::get_lowest_layer(stream_).expires_never();
        body_late_ = false;
        // When the deadline passes, the socket's operations are cancelled; the read then fails and
        // body_late_ turns that failure into a 408.
        timer_.expires_after(request_timeout);
        timer_.async_wait([self = this->shared_from_this()](error_code ec) {
            if (ec)
                return;
            self->body_late_ = true;
            error_code ignored;
            self->socket().cancel(ignored);
        });
        http::async_read(stream_, buffer_, *parser_, [self = this->shared_from_this()](error_code ec, std::size_t) {
            // Whatever the outcome, the timer is stopped here; if it had already fired, body_late_
            // is set.
            self->timer_.cancel();
            if (self->body_late_)
                return self->send(text_reply(408, "408 Request Timeout", "the body came too slowly"), true);
            if (ec == http::error::body_limit)
                return self->send(text_reply(413, "413 Payload Too Large", "the body is larger than allowed"), true);
            // Other errors from Beast's http category, such as a bad chunk, get a 400.
            // partial_message and end_of_stream mean the client cut the body short, so the
            // connection is simply closed.
            if (ec.category() == http::make_error_code(http::error::bad_chunk).category()
                && ec != http::error::partial_message && ec != http::error::end_of_stream)
                return self->send(text_reply(400, "400 Bad Request", "malformed body: " + ec.message()), true);
            if (ec)
                return self->close_now();
            self->handle();
        });
    }

    // The port's domain that the Host header names, or its first one.
    const domain_settings& route(std::string_view host) const
    {
        std::string name = tarn::to_lower(std::string(host));
        if (!name.empty() && name.front() == '[')
            name = name.substr(0, name.find(']') + 1);
        else
            name = name.substr(0, name.find(':'));
        for (const auto* domain : port_.domains)
            if (tarn::to_lower(domain->name) == name)
                return *domain;
        return *port_.domains.front();
    }

    void handle()
    {
        // domain_ is read only by run_page, which passes the domain's name to the page.
        domain_ = &route(parser_->get()[http::field::host]);
        const request_route to = route_request(server_.site, target_);
        switch (to.what) {
        case request_route::action::bad_request:
            return send(text_reply(400, "400 Bad Request", "malformed path"));
        case request_route::action::forbidden:
            return send(text_reply(403, "403 Forbidden", "refused a path outside the web root"));
        case request_route::action::redirect: {
            reply r = text_reply(301, "301 Moved Permanently");
            r.headers.emplace_back("Location", to.location);
            return send(std::move(r));
        }
        case request_route::action::file:
            return serve_file(to.file, to.status);
        case request_route::action::page:
            return run_page(to.file, to.stamp, to.path, to.status);
        case request_route::action::not_found:
            break;
        }
        // Reached for not_found, and for any action the switch does not return on.
        send(text_reply(404, "404 Not Found", "not found"));
    }

    void debug_mapping(const fs::path& file)
    {
        if (server_.log.debug())
            server_.log.write(log_type::debug, method_ + " " + target_ + " -> " + file.string());
    }

    void serve_file(const fs::path& file, int status)
    {
        debug_mapping(file);
        auto& request = parser_->get();
        const bool head = request.method() == http::verb::head;
        // GET and HEAD alone may fetch a file with status 200; a file routed with another status
        // is sent whatever the method.
        if (!head && request.method() != http::verb::get && status == 200) {
            reply r = text_reply(405, "405 Method Not Allowed");
            r.headers.emplace_back("Allow", "GET, HEAD");
            return send(std::move(r));
        }
        request_conditions conditions;
        // Conditional and range headers apply only to a 200; for any other status they are left
        // empty, and the routed status is kept below.
        if (status == 200) {
            conditions.if_none_match = request[http::field::if_none_match];
            conditions.if_modified_since = request[http::field::if_modified_since];
            conditions.range = request[http::field::range];
            conditions.if_range = request[http::field::if_range];
        }
        auto answer = answer_file(file, conditions);
        if (!answer)
            return send(text_reply(500, "500 Internal Server Error", "cannot read " + file.string()));
        reply r;
        // With 200, answer_file's own status is used, since it evaluated the conditions.
        r.status = status == 200 ? answer->status : status;
        r.fd = answer->fd;
        r.offset = answer->offset;
        r.length = answer->length;
        r.headers.emplace_back("Content-Type", serving::content_type(file));
        if (status == 200) {
            r.headers.emplace_back("ETag", answer->etag);
            r.headers.emplace_back("Last-Modified", answer->last_modified);
            r.headers.emplace_back("Accept-Ranges", "bytes");
        }
        if (!answer->content_range.empty())
            r.headers.emplace_back("Content-Range", answer->content_range);
        // Sets the log detail for a file served as a 404.
        if (r.status == 404)
            r.detail = "not found";
        send(std::move(r));
    }

    void run_page(const fs::path& script, const file_stamp& stamp, const std::string& path, int status)
    {
        debug_mapping(script);
        auto& request = parser_->get();
        auto job = std::make_shared<page_job>();
        job->script = script;
        job->script_stamp = stamp;
        job->status = status;
        page_request& page = job->request;
        page.method = method_;
        page.target = target_;
        page.path = path;
        page.query_string = std::string(query_of(target_));
        page.remote_addr = remote_;
        page.domain = domain_->name;
        page.scheme = tls ? "https" : "http";
        for (const auto& field : request) {
            std::string name = tarn::to_lower(std::string(field.name_string()));
            if (name == "cookie") {
                const std::string_view cookies = field.value();
                // Splits the header on ';', trims leading spaces and takes the value after the 9
                // characters of "VQSESSID=": "a=1; VQSESSID=xyz" gives "xyz". A later VQSESSID
                // overrides an earlier one.
                for (std::size_t at = 0; at < cookies.size();) {
                    const auto end = std::min(cookies.find(';', at), cookies.size());
                    std::string_view pair = cookies.substr(at, end - at);
                    while (!pair.empty() && pair.front() == ' ')
                        pair.remove_prefix(1);
                    if (pair.rfind("VQSESSID=", 0) == 0)
                        page.session_id = std::string(pair.substr(9));
                    at = end + 1;
                }
            }
            // Every header, the Cookie header included, reaches the page with its name
            // lower-cased.
            page.headers.emplace_back(std::move(name), std::string(field.value()));
        }
        for_each_form_field(page.query_string, [&](std::string name, std::string value) {
            page.query.emplace_back(std::move(name), std::move(value));
        });
        // The body is moved out of the parser; the form parsing below reads page.body, while the
        // Content-Type is still read from the request.
        page.body = std::move(request.body());
        const std::string type = tarn::to_lower(std::string(request[http::field::content_type]));
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0) {
            for_each_form_field(page.body, [&](std::string name, std::string value) {
                page.form.emplace_back(std::move(name), std::move(value));
            });
        } else if (type.rfind("multipart/form-data", 0) == 0) {
            if (!parse_multipart(request[http::field::content_type], page.body, page.form, page.files))
                return send(text_reply(400, "400 Bad Request", "malformed multipart body"));
            // Only the file parts count against max_upload_bytes, and only after the whole body
            // has been parsed.
            std::uint64_t uploaded = 0;
            for (const auto& file : page.files)
                uploaded += file.data.size();
            if (uploaded > server_.site.max_upload_bytes)
                return send(text_reply(413, "413 Payload Too Large", "the upload is larger than allowed"), true);
        }

        std::weak_ptr<connection> weak = this->shared_from_this();
        // The callback may run on a pool thread, so it posts to the connection's executor before
        // touching any state. It holds only a weak pointer, so an answer for a connection that is
        // gone is dropped; raw lets page_done tell the current job from a stale one.
        job->done = [weak, executor = stream_.get_executor(), raw = job.get()](page_response response) {
            asio::post(executor, [weak, raw, response = std::move(response)]() mutable {
                if (auto self = weak.lock())
                    self->page_done(raw, std::move(response));
            });
        };
        job_ = job;
        std::optional<page_response> answer;
        // On a loop that runs pages, the page runs here on the loop thread, with in_page set
        // around it. If run_inline returns nothing, the job goes on exactly like a submitted one.
        if (loop_.runs_pages) {
            loop_.in_page = true;
            answer = server_.pool.run_inline(job);
            loop_.in_page = false;
        } else {
            server_.pool.submit(job);
        }
        if (answer) {
            // If done is still called for this job, page_done finds job_ no longer matching it and
            // ignores the answer.
            job_.reset();
            return send(page_reply(*job, std::move(*answer)));
        }

        // The connection lives while its page runs: held by the timer and by
        // the read that notices a client going away.
        timer_.expires_after(request_timeout);
        timer_.async_wait([self = this->shared_from_this()](error_code ec) {
            if (!ec)
                self->page_timed_out();
        });
        watch_client();
    }

    // Reads on while the page runs, through the stream itself so that TLS
    // is read like TCP. A reset, or a TLS connection cut without its
    // close_notify, means the client went away: its page is dropped from
    // the queue or stopped. The end of the stream (TCP's FIN, TLS's
    // close_notify) only says the client has sent all it will: it may still
    // read, so the page runs on and the connection closes after its answer.
    // Bytes of a next request stay in the buffer for it. finish_page() ends
    // the read to send the answer.
    void watch_client()
    {
        watching_ = true;
        stream_.async_read_some(buffer_.prepare(watch_read_size),
                                [self = this->shared_from_this()](error_code ec, std::size_t n) {
                                    self->watching_ = false;
                                    self->buffer_.commit(n);
                                    // finish_page cancelled this read to get its answer out; the
                                    // cancellation error is ignored and the answer is sent.
                                    if (self->pending_)
                                        return self->send_pending();
                                    // Data: the next request is already there; it waits its turn.
                                    if (!ec || !self->job_)
                                        return;
                                    if (ec == asio::error::eof) {
                                        self->client_done_ = true;
                                        return;
                                    }
                                    // The 499 is only logged: nothing is sent, and the socket
                                    // closes.
                                    reply gone;
                                    gone.status = 499;
                                    gone.detail = "the client went away";
                                    self->log_request(gone);
                                    self->job_->cancelled = true;
                                    self->job_.reset();
                                    self->close_now();
                                });
    }

    void page_done(page_job* job, page_response response)
    {
        // Ignores an answer for a job that is no longer current, and one that arrives after a
        // timeout answer is already waiting in pending_.
        if (job_.get() != job || pending_)
            return;
        const auto done = std::move(job_); // keeps `job` alive to the end
        timer_.cancel();
        finish_page(page_reply(*job, std::move(response)));
    }

    static reply page_reply(const page_job& job, page_response response)
    {
        reply r;
        r.status = response.status;
        r.headers = std::move(response.headers);
        r.body = std::move(response.body);
        if (!response.error.empty())
            r.detail = "lua error in " + job.script.string() + ": " + response.error;
        return r;
    }

    void page_timed_out()
    {
        // The timer can fire after the page has already answered; the checks make that late fire
        // do nothing.
        if (!job_ || pending_)
            return;
        job_->cancelled = true;
        // Copied before job_.reset(), which may drop the last reference to the job.
        const std::string script = job_->script.string();
        job_.reset();
        finish_page(
            text_reply(504, "504 Gateway Timeout",
                       "the page " + script + " took longer than " + std::to_string(request_timeout.count()) + " s"));
    }

    void finish_page(reply r)
    {
        // The answer cannot be written while watch_client's read is still outstanding on the same
        // stream, so it waits in pending_ until that read ends.
        pending_.emplace(std::move(r));
        if (watching_) {
            error_code ignored;
            socket().cancel(ignored); // the wait's handler sends it
        } else {
            send_pending();
        }
    }

    void send_pending()
    {
        reply r = std::move(*pending_);
        pending_.reset();
        send(std::move(r));
    }

    void send(reply r, bool close = false)
    {
        reply_ = std::move(r);
        auto& request = parser_->get();
        const bool head = request.method() == http::verb::head;
        // Any one of these closes the connection after the answer: the caller's request, the
        // reply's own flag, the request's framing, a client that has ended its sending side, a
        // request without keep-alive, or a draining server.
        reply_.close =
            close || reply_.close || close_after_ || client_done_ || !request.keep_alive() || server_.draining;
        reply_.content_length = reply_.fd >= 0 ? reply_.length : reply_.body.size();
        // RFC 9110 6.4.1: these carry no content, whatever was made for them.
        const bool bodiless = reply_.status == 204 || reply_.status == 304 || reply_.status < 200;
        // For 204, 304 and 1xx the body is cleared, the file is released and no Content-Length
        // header is written.
        if (bodiless) {
            reply_.content_length = 0;
            reply_.body.clear();
            reply_.release();
        }
        reply_.type = reply_.status >= 500 ? log_type::error : reply_.status >= 400 ? log_type::warn : log_type::info;

        head_ = status_line(reply_.status);
        head_ += "Server: velquin\r\nDate: " + date_now() + "\r\n";
        for (const auto& [name, value] : reply_.headers)
            head_ += name + ": " + value + "\r\n";
        if (!bodiless)
            head_ += "Content-Length: " + std::to_string(reply_.content_length) + "\r\n";
        head_ += reply_.close ? "Connection: close\r\n\r\n" : "\r\n";

        // HEAD gets the same Content-Length as GET but no body.
        const bool with_body = !head && reply_.content_length > 0;
        // Counts the bytes actually sent: a 180-byte head with a 1000-byte body gives 1180, and
        // HEAD counts the head alone.
        reply_.bytes = head_.size() + (with_body ? reply_.content_length : 0);
        log_request(reply_);
        // A file of at most 64 KiB is read into the body and its descriptor released, so it goes
        // out in the same write as the headers; a short read closes the connection without an
        // answer.
        if (with_body && reply_.fd >= 0 && reply_.length <= inline_file_limit) {
            // Small files travel with the headers in one write.
            reply_.body.resize(reply_.length);
            const ssize_t n = ::pread(reply_.fd, reply_.body.data(), reply_.length, static_cast<off_t>(reply_.offset));
            if (n != static_cast<ssize_t>(reply_.length))
                return close_now();
            reply_.release();
        }
        // The stream's expiry bounds the whole write of the headers and any inline body.
        beast::get_lowest_layer(stream_).expires_after(request_timeout);
        const std::array<asio::const_buffer, 2> buffers{
            asio::buffer(head_), with_body && reply_.fd < 0 ? asio::buffer(reply_.body) : asio::const_buffer()};
        asio::async_write(stream_, buffers, [self = this->shared_from_this(), with_body](error_code ec, std::size_t) {
            if (ec)
                return self->close_now();
            if (with_body && self->reply_.fd >= 0)
                return self->send_file();
            self->after_reply();
        });
    }

    // The file part of the reply: sendfile over plain TCP, chunks over TLS.
    void send_file()
    {
        if constexpr (!tls) {
            auto& sock = socket();
            // Sends at most 1 MiB per sendfile call in non-blocking mode until the kernel would
            // block, then waits for the socket to become writable under the connection's timer.
            sock.native_non_blocking(true);
            while (reply_.length > 0) {
                off_t offset = static_cast<off_t>(reply_.offset);
                // The offset is kept in reply_ and advanced by n, so the local copy that sendfile
                // updates is thrown away.
                const ssize_t n = ::sendfile(sock.native_handle(), reply_.fd, &offset,
                                             std::min<std::uint64_t>(reply_.length, 1 << 20));
                if (n > 0) {
                    reply_.offset += static_cast<std::uint64_t>(n);
                    reply_.length -= static_cast<std::uint64_t>(n);
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    arm_write_timer();
                    sock.async_wait(tcp::socket::wait_write, [self = this->shared_from_this()](error_code ec) {
                        self->timer_.cancel();
                        if (ec)
                            return self->close_now();
                        self->send_file();
                    });
                    return;
                }
                return close_now(); // the file shrank or the client is gone
            }
            reply_.release();
            after_reply();
        } else {
            if (reply_.length == 0) {
                reply_.release();
                return after_reply();
            }
            // Each step reads up to 64 KiB at the current offset and writes it through the TLS
            // stream; a read of 0 bytes means the file is shorter than promised.
            chunk_.resize(std::min<std::uint64_t>(reply_.length, chunk_size));
            const ssize_t n = ::pread(reply_.fd, chunk_.data(), chunk_.size(), static_cast<off_t>(reply_.offset));
            if (n <= 0)
                return close_now();
            chunk_.resize(static_cast<std::size_t>(n));
            reply_.offset += static_cast<std::uint64_t>(n);
            reply_.length -= static_cast<std::uint64_t>(n);
            beast::get_lowest_layer(stream_).expires_after(request_timeout);
            asio::async_write(stream_, asio::buffer(chunk_),
                              [self = this->shared_from_this()](error_code ec, std::size_t) {
                                  if (ec)
                                      return self->close_now();
                                  self->send_file();
                              });
        }
    }

    // A client that stops reading for the request timeout is dropped.
    void arm_write_timer()
    {
        // The write-wait handler in send_file cancels this timer once the socket becomes writable.
        timer_.expires_after(request_timeout);
        timer_.async_wait([self = this->shared_from_this()](error_code ec) {
            if (!ec)
                self->close_now();
        });
    }

    void after_reply()
    {
        request_.reset();
        // Keep-alive: the loop goes back to reading the next request on the same connection.
        if (!reply_.close)
            return read_request();
        // Closed after the client has read the answer, even one sent before
        // its body was read (413): stop sending, drain a while, then close.
        if constexpr (tls) {
            // Sends TLS close_notify within 2 s, then closes whatever the result of the shutdown.
            beast::get_lowest_layer(stream_).expires_after(2s);
            stream_.async_shutdown([self = this->shared_from_this()](error_code) { self->close_now(); });
        } else {
            error_code ignored;
            socket().shutdown(tcp::socket::shutdown_send, ignored);
            // One absolute deadline, so every drain read shares the same 2-second budget.
            drain_ = std::chrono::steady_clock::now() + 2s;
            drain();
        }
    }

    void drain()
    {
        // Reads and throws away what the client still sends, until it closes or drain_ passes;
        // either error leads to close_now.
        chunk_.resize(chunk_size);
        beast::get_lowest_layer(stream_).expires_at(drain_);
        beast::get_lowest_layer(stream_).async_read_some(asio::buffer(chunk_),
                                                         [self = this->shared_from_this()](error_code ec, std::size_t) {
                                                             if (ec)
                                                                 return self->close_now();
                                                             self->drain();
                                                         });
    }

    void close_now()
    {
        // Closing the socket makes pending operations complete with errors; once their handlers
        // drop their references, the object is destroyed.
        request_.reset();
        error_code ignored;
        timer_.cancel();
        socket().close(ignored);
    }

    http_server::impl& server_;
    io_loop& loop_;
    const port_entry& port_;
    Stream stream_;
    asio::steady_timer timer_;
    const std::string remote_;
    beast::flat_buffer buffer_;
    // Optional so that a parser can be set up afresh for each request.
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string method_;
    std::string target_;
    // Points into port_.domains and is set by handle for each request.
    const domain_settings* domain_ = nullptr;
    std::string continue_;
    // The header block of the current reply, kept in a member so it outlives the async write.
    std::string head_;
    // Shared by the TLS file chunks and by drain, which never run at the same time.
    std::string chunk_;
    // The reply being sent; send_file and after_reply go on to use its fd, offset, length and
    // close flag after the header write.
    reply reply_;
    std::shared_ptr<page_job> job_; // the page running for this request
    std::optional<reply> pending_;  // its answer, waiting for the watch to end
    bool watching_ = false;
    std::chrono::steady_clock::time_point drain_;
    // Initialised at construction so that refuse_plain_http, which never reaches on_header, still
    // logs a duration.
    std::chrono::steady_clock::time_point request_began_ = std::chrono::steady_clock::now();
    bool body_late_ = false;         // the body did not arrive in time (408)
    bool close_after_ = false;       // the request's framing asks to close after the answer
    bool client_done_ = false;       // the client ended its sending side: no request follows
    counted open_;                   // the connection, while it lives
    std::optional<counted> request_; // the request, from its headers to its answer
};

using plain_connection = connection<beast::tcp_stream>;
using tls_connection = connection<beast::ssl_stream<beast::tcp_stream>>;

} // namespace

void start_connection(http_server::impl& server, io_loop& loop, const port_entry& port, tcp::socket socket)
{
    error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    ::fcntl(socket.native_handle(), F_SETFD, FD_CLOEXEC); // not for programs a page starts
    // Recorded once here for page variables and log lines.
    std::string remote = socket.remote_endpoint(ignored).address().to_string();
    // Started on its own loop's thread, which alone touches it from then on.
    const auto executor = socket.get_executor();
    // The connection is made here but started on its own executor; the posted lambda holds its
    // only shared reference until start() queues its first operation.
    if (port.tls)
        asio::post(executor,
                   [c = std::make_shared<tls_connection>(
                        server, loop, port,
                        beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *port.tls),
                        std::move(remote))] { c->start(); });
    else
        asio::post(executor,
                   [c = std::make_shared<plain_connection>(server, loop, port, beast::tcp_stream(std::move(socket)),
                                                           std::move(remote))] { c->start(); });
}

} // namespace engine
