#pragma once
// The implementations inside the transfer module (tarn/transfer_module.h),
// for the module's entry and for the fuzz targets that drive them directly.
// Their contracts are those of the calls they serve: http_transport and
// zip_extract, make_authority and issue_certificate.

#include <cstdint>
#include <memory>
#include <string>

namespace tarn {

class http_transport_backend;
class http_transport_listener;
struct certificate_pair;

// On Boost.Asio, with TLS over OpenSSL.
std::unique_ptr<http_transport_backend> make_asio_transport(http_transport_listener& listener, bool tls);

// On libzip.
int zip_extract_libzip(const std::string& archive, const std::string& destination, std::uint64_t unpacked_limit);

// On OpenSSL (transfer/certificates.cpp).
certificate_pair make_authority(const std::string& common_name);
certificate_pair issue_certificate(const std::string& authority_key, const std::string& authority_pem,
                                   const std::string& domain);

} // namespace tarn
