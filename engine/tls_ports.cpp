/*
 * Builds the TLS contexts of a listening port, one per https domain, each with the same protocol
 * floor, cipher list and options. An SNI callback is registered on the first context, so a
 * handshake switches to the context of the name the client sends. Contexts are keyed by
 * lower-cased domain name, and the callback lower-cases the client's name the same way before
 * looking it up.
 */
#include "engine/tls_ports.h"

#include "tarn/strings.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using error_code = boost::system::error_code;

namespace engine {
namespace {

// Picks the certificate of the domain the client names (SNI).
int select_certificate(SSL* ssl, int*, void* arg)
{
    // arg is the port_entry given at registration, so that entry must stay at its address while
    // handshakes run.
    const auto* port = static_cast<const port_entry*>(arg);
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    // Without a server name, or with one no domain has, the handshake keeps the port's default
    // context.
    if (name) {
        const auto found = port->by_name.find(tarn::to_lower(name));
        if (found != port->by_name.end())
            SSL_set_SSL_CTX(ssl, found->second->native_handle());
    }
    return SSL_TLSEXT_ERR_OK;
}

} // namespace

bool load_certificates(port_entry& port, std::string& error)
{
    // Domains without https are skipped, so a port with none gets no contexts and stays plain.
    for (const auto* domain : port.domains) {
        if (!domain->https)
            continue;
        if (domain->ssl_pem.empty() || domain->ssl_key.empty()) {
            error = "the domain " + domain->name + " uses https but has no certificate";
            return false;
        }
        auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
        // TLS 1.2 with forward-secret key exchange and AEAD ciphers only;
        // TLS 1.3's suites are all such.
        SSL_CTX* native = context->native_handle();
        SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(native, "ECDHE+AESGCM:ECDHE+CHACHA20");
        SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
        error_code ec;
        // Each step runs only if the previous one succeeded; the key check catches a key that does
        // not belong to the certificate.
        context->use_certificate_chain_file(domain->ssl_pem.string(), ec);
        if (!ec)
            context->use_private_key_file(domain->ssl_key.string(), ssl::context::pem, ec);
        if (!ec && SSL_CTX_check_private_key(context->native_handle()) != 1)
            ec = error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category());
        // When false is returned, the contexts of domains before the failing one stay in the port.
        if (ec) {
            error = "cannot load the certificate of " + domain->name + " (" + domain->ssl_pem.string() + ", "
                + domain->ssl_key.string() + "): " + ec.message();
            return false;
        }
        // A later domain with the same lower-cased name replaces the earlier one's context.
        port.by_name[tarn::to_lower(domain->name)] = context;
        // The first https domain's context is the default, and only that context carries the SNI
        // callback.
        if (!port.tls)
            port.tls = context;
    }
    if (port.tls) {
        SSL_CTX_set_tlsext_servername_callback(port.tls->native_handle(), select_certificate);
        SSL_CTX_set_tlsext_servername_arg(port.tls->native_handle(), &port);
    }
    return true;
}

} // namespace engine
