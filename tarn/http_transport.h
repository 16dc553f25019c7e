#pragma once
// The connection layer under tarn::http_client: a plain or TLS client object
// that connects asynchronously, sends requests and parses the responses,
// reporting every step to a listener on the object's own network thread.
// Failed calls answer false and leave a code in last_error_code().
//
// The work is done by the transfer module (tarn/transfer_module.h), loaded
// on the first object made; when it cannot be loaded, every call fails with
// ELIBACC.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarn {

// Results of the listener's notifications.
constexpr int http_continue = 0;
constexpr int http_abort = -1; // HTTP notifications: abandon the response
constexpr int socket_continue = 0;
constexpr int socket_error = 2; // socket notifications: drop the connection

class http_transport_listener {
public:
    virtual ~http_transport_listener() = default;

    // Response parsing. An abort is reported as a parse error and closes
    // the connection.
    virtual int on_message_begin() = 0;
    virtual int on_status_line(std::uint16_t status, const std::string& reason) = 0;
    virtual int on_header(const std::string& name, const std::string& value) = 0;
    virtual int on_headers_complete() = 0;
    virtual int on_body(const char* bytes, std::size_t count) = 0;
    // Storage where the next bytes of a plain (not chunked) body may be
    // received in place, `room` bytes long; on_body then gets exactly those
    // bytes at that address. Null when the body must be copied.
    virtual char* body_space(std::size_t& room)
    {
        room = 0;
        return nullptr;
    }
    virtual int on_chunk_header(std::uint64_t size) = 0;
    virtual int on_chunk_complete() = 0;
    virtual int on_message_complete() = 0;
    virtual int on_parse_error(const std::string& description) = 0;

    // Connection. on_connect follows the TCP connect; on_handshake follows
    // it at once for plain objects, and the TLS handshake for TLS objects.
    // on_close comes once per started connection: a failed connect, an
    // error, the peer's close or stop().
    virtual int on_connect() = 0;
    virtual int on_handshake() = 0;
    virtual int on_send(std::size_t count) = 0;
    virtual int on_receive(std::size_t count) = 0;
    virtual int on_close(int error_code) = 0;
};

struct http_header_field {
    std::string name;
    std::string value;
};

// What the transfer module implements; the calls are those of
// http_transport below.
class http_transport_backend {
public:
    virtual ~http_transport_backend() = default;
    virtual bool setup_tls_context(bool verify_peer, const std::string& ca_file) = 0;
    virtual void cleanup_tls_context() = 0;
    virtual void set_auto_handshake(bool on) = 0;
    virtual bool start_handshake(const std::string& server_name) = 0;
    virtual bool start(const std::string& host, std::uint16_t port) = 0;
    virtual void stop() = 0;
    virtual void wait() = 0;
    virtual bool send_request(const std::string& method, const std::string& path,
                              const std::vector<http_header_field>& headers, const char* body, std::size_t length) = 0;
    virtual int last_error_code() const = 0;
};

class http_transport {
public:
    // The listener must outlive the object.
    http_transport(http_transport_listener& listener, bool tls);
    ~http_transport();
    http_transport(const http_transport&) = delete;
    http_transport& operator=(const http_transport&) = delete;

    // TLS set-up used by the next start(): peers are checked against the
    // system's certificate authorities and, when not empty, those of
    // ca_file. Plain objects accept it and never use it.
    bool setup_tls_context(bool verify_peer, const std::string& ca_file);
    void cleanup_tls_context();

    // TLS objects handshake right after connecting unless this is off; then
    // the connection stays clear (for a proxy's CONNECT exchange) until
    // start_handshake names the server.
    void set_auto_handshake(bool on);
    bool start_handshake(const std::string& server_name);

    // Resolves the host and begins connecting; true when connecting began.
    bool start(const std::string& host, std::uint16_t port);
    // Closes the connection (on_close when one was open) and ends the
    // network thread; wait() returns when it has ended.
    void stop();
    void wait();

    // Sends one HTTP/1.1 request on the ready connection and parses the
    // response that follows.
    bool send_request(const std::string& method, const std::string& path, const std::vector<http_header_field>& headers,
                      const char* body, std::size_t length);

    // errno-style code of the last failed call, 0 before any failure.
    int last_error_code() const;

private:
    std::unique_ptr<http_transport_backend> backend_; // null without the module
};

} // namespace tarn
