#pragma once
// Certificates for HTTPS tests, made at test time: a certificate authority
// and a server certificate it signed, or a self-signed server certificate,
// written as PEM files.

#include <string>
#include <vector>

namespace test_support {

struct test_certificates {
    std::string ca_file;   // the authority's certificate
    std::string cert_file; // the server's certificate
    std::string key_file;  // the server's private key
};

// Writes ca.pem, server.pem and server.key into the directory. The server
// certificate names the given hosts: addresses as IP entries, the rest as
// DNS names. Throws std::runtime_error when OpenSSL fails.
test_certificates make_test_certificates(const std::string& directory, const std::vector<std::string>& hosts);

// Writes self.pem and self.key: a certificate for the hosts signed with its
// own key, no authority behind it. ca_file and cert_file both name it.
test_certificates make_self_signed_certificate(const std::string& directory, const std::vector<std::string>& hosts);

} // namespace test_support
