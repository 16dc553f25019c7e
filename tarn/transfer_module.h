#pragma once
// The transfer module: the code that needs TLS, libzip, an HTTP server or
// certificates (and through them libssl, libcrypto and libzip), in a shared object of its
// own, libvelquin_transfer.so, loaded on first use. A program that links
// tarn then starts without those libraries: the manager loads them on a
// worker, for its first download or, when installed, on the thread that
// starts serving its own download tree.
//
// The module is looked for where the loader looks for the program's own
// libraries: by the program's run path, the build tree's module directory in
// the build, lib/<multiarch>/velquin beside bin/ when installed.
//
// transfer_module is thread-safe; the module is loaded once and stays.

#include <cstdint>
#include <memory>
#include <string>

namespace tarn {

class http_transport_backend;
class http_transport_listener;

// A directory served over HTTP on 127.0.0.1 until it is stopped.
class tree_service {
public:
    virtual ~tree_service() = default; // stops serving
    virtual int port() const = 0;
};

// A private key and its certificate, as PEM texts; `error` says why when
// they could not be made.
struct certificate_pair {
    std::string key_pem;
    std::string cert_pem;
    std::string error;
};

// The calls the module gives; `version` is transfer_api_version.
struct transfer_api {
    int version;
    std::unique_ptr<http_transport_backend> (*make_transport)(http_transport_listener& listener, bool tls);
    int (*zip_extract)(const std::string& archive, const std::string& destination, std::uint64_t unpacked_limit);
    // Serves `root` on a free loopback port; null when no port can be had.
    std::unique_ptr<tree_service> (*serve_tree)(const std::string& root);
    // A certificate authority of its own: an EC P-256 key and a
    // self-signed certificate, valid ten years, named `common_name`.
    certificate_pair (*make_authority)(const std::string& common_name);
    // An EC P-256 key and a certificate for `domain` (its subjectAltName,
    // DNS or IP), valid 825 days, signed by the authority given as PEM.
    certificate_pair (*issue_certificate)(const std::string& authority_key_pem, const std::string& authority_cert_pem,
                                          const std::string& domain);
};

constexpr int transfer_api_version = 2;

// The module's calls; null when it cannot be loaded (transfer_module_error
// says why).
const transfer_api* transfer_module();
std::string transfer_module_error();

} // namespace tarn
