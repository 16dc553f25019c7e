#include "tests/engine/tls_client.h"
#include "tests/tools/loopback.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tools_test {

tls_client::tls_client(int port, const std::string& server_name, int max_version, const std::string& ciphers)
    : context_(SSL_CTX_new(TLS_client_method()))
{
    if (!ciphers.empty())
        SSL_CTX_set_cipher_list(context_, ciphers.c_str());
    if (max_version) {
        SSL_CTX_set_security_level(context_, 0);
        SSL_CTX_set_min_proto_version(context_, TLS1_VERSION);
        SSL_CTX_set_max_proto_version(context_, max_version);
    }
    sock_ = connect_loopback(port);
    ssl_ = SSL_new(context_);
    if (sock_ != -1) {
        timeval limit{10, 0};
        setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL_set_fd(ssl_, sock_);
        SSL_set_tlsext_host_name(ssl_, server_name.c_str());
        connected_ = SSL_connect(ssl_) == 1;
    }
}

tls_client::~tls_client()
{
    cut();
    SSL_free(ssl_);
    SSL_CTX_free(context_);
}

std::string tls_client::peer_der() const
{
    std::string der;
    X509* certificate = SSL_get1_peer_certificate(ssl_);
    if (!certificate)
        return der;
    unsigned char* bytes = nullptr;
    const int length = i2d_X509(certificate, &bytes);
    if (length > 0)
        der.assign(reinterpret_cast<char*>(bytes), static_cast<std::size_t>(length));
    OPENSSL_free(bytes);
    X509_free(certificate);
    return der;
}

bool tls_client::send(const std::string& bytes)
{
    return connected_
        && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
}

std::string tls_client::read_all()
{
    std::string answer;
    char buffer[4096];
    int got = 0;
    while (connected_ && (got = SSL_read(ssl_, buffer, sizeof buffer)) > 0)
        answer.append(buffer, static_cast<std::size_t>(got));
    return answer;
}

void tls_client::finish_sending()
{
    if (connected_) {
        SSL_shutdown(ssl_);
        shutdown(sock_, SHUT_WR);
    }
}

void tls_client::close_notify()
{
    if (connected_)
        SSL_shutdown(ssl_);
    cut();
}

void tls_client::cut()
{
    if (sock_ >= 0)
        close(sock_);
    sock_ = -1;
    connected_ = false;
}

void tls_client::reset()
{
    if (sock_ >= 0)
        reset_on_close(sock_);
    cut();
}

} // namespace tools_test
