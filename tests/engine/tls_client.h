#pragma once
// A TLS client connection to 127.0.0.1 for the engine's https tests: the
// handshake naming a server (SNI), bytes each way, ending the sending side
// while still reading, and the ways a client can leave (closing TLS
// properly, cutting the TCP connection, or resetting it).

#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

namespace tools_test {

class tls_client {
public:
    // Connects and shakes hands; with `max_version` the client offers
    // nothing newer, with `ciphers` (OpenSSL's list syntax, TLS 1.2 and
    // older) only those. Reads give up after 10 s.
    tls_client(int port, const std::string& server_name, int max_version = 0, const std::string& ciphers = {});
    ~tls_client();
    tls_client(const tls_client&) = delete;
    tls_client& operator=(const tls_client&) = delete;

    bool connected() const { return connected_; }
    // The server's certificate (DER).
    std::string peer_der() const;
    bool send(const std::string& bytes);
    // Everything until the server closes or the read times out.
    std::string read_all();
    // Sends close_notify and ends the TCP sending side, and may read on.
    void finish_sending();
    // Sends close_notify, then closes the socket.
    void close_notify();
    // Closes the socket without a word of TLS.
    void cut();
    // Closes the socket with a TCP reset, without a word of TLS.
    void reset();

private:
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    int sock_ = -1;
    bool connected_ = false;
};

} // namespace tools_test
