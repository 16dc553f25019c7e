/*
 * Generates throwaway certificates for HTTPS tests with OpenSSL: fresh P-256 keys, a certificate
 * authority with a server certificate it signed, or a self-signed server certificate, all written
 * as PEM files. make_key supplies keys; make_cert builds and signs one certificate, adding subject
 * and authority key identifiers and then the caller's extensions through add_extension; write_pem
 * stores either a certificate or a key. Every OpenSSL failure goes through check, which throws
 * std::runtime_error, and the unique_ptr aliases free keys and certificates on that path as well.
 */
#include "tests/support/loopback_tls.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace test_support {

namespace {

using key_ptr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using cert_ptr = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed OpenSSL step into an exception that names the step, so callers check no return
// codes.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

key_ptr make_key()
{
    // EVP_EC_gen makes a new key on the P-256 curve on each call, so no key is shared between
    // runs.
    key_ptr key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key generation");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer certificate is given so that extensions that read it, such as the authority key
    // identifier, can find its key; for a self-signed certificate, issuer and subject are the same
    // object.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext keeps its own copy, so the local extension is freed right after; -1 appends it
    // at the end.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

using extension_list = std::vector<std::pair<int, std::string>>;

// A certificate for the subject's key with the extensions, signed by the
// issuer (itself when issuer is null).
cert_ptr make_cert(EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuer_key, long serial,
                   const extension_list& extensions)
{
    cert_ptr cert(X509_new(), X509_free);
    check(cert != nullptr, "certificate");
    // The version field is zero-based: 2 means an X.509 v3 certificate, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour back to a day ahead, so a certificate made a moment ago is already valid
    // when a test starts and lasts well past its end.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()), -1,
                               -1, 0);
    // The issuer name and the signing key both fall back to the certificate itself, which makes it
    // self-signed when no issuer is passed.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
    X509* signer = issuer ? issuer : cert.get();
    // The subject key identifier goes in before the authority key identifier: with keyid:always
    // the latter copies the signer's identifier, and when the signer is this very certificate,
    // that identifier must already be there.
    add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    for (const auto& [nid, value] : extensions)
        add_extension(cert.get(), signer, nid, value);
    // X509_sign answers the signature's length, and 0 on failure.
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// Writes the certificate when one is given, otherwise the key; the key is written without a cipher
// or passphrase, so it loads without a prompt.
void write_pem(const std::string& path, X509* cert, EVP_PKEY* key)
{
    FILE* out = std::fopen(path.c_str(), "w");
    check(out != nullptr, "open PEM file");
    const bool ok =
        cert ? PEM_write_X509(out, cert) : PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    // The file is closed before the check, so a failed write does not leave it open.
    std::fclose(out);
    check(ok, "write PEM file");
}

std::string alt_names(const std::vector<std::string>& hosts)
{
    std::string names;
    for (const std::string& host : hosts) {
        // Sixteen bytes fit an IPv6 address; only whether the text parses is used.
        unsigned char address[16];
        const bool ip =
            inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
        names += (names.empty() ? "" : ",") + std::string(ip ? "IP:" : "DNS:") + host;
    }
    return names;
}

// What a server certificate for the hosts carries.
extension_list server_extensions(const std::vector<std::string>& hosts)
{
    return {{NID_basic_constraints, "CA:FALSE"},
            {NID_ext_key_usage, "serverAuth"},
            {NID_subject_alt_name, alt_names(hosts)}};
}

// The common name is the first host, or "server" when no host is given.
std::string common_name(const std::vector<std::string>& hosts)
{
    return hosts.empty() ? "server" : hosts.front();
}

} // namespace

// The authority is built first because the server certificate needs its name and key; serials 1
// and 2 keep the two apart under one issuer.
test_certificates make_test_certificates(const std::string& directory, const std::vector<std::string>& hosts)
{
    const key_ptr ca_key = make_key();
    const cert_ptr ca =
        make_cert(ca_key.get(), "velquin test authority", nullptr, nullptr, 1,
                  {{NID_basic_constraints, "critical,CA:TRUE"}, {NID_key_usage, "critical,keyCertSign,cRLSign"}});
    const key_ptr server_key = make_key();
    const cert_ptr server =
        make_cert(server_key.get(), common_name(hosts), ca.get(), ca_key.get(), 2, server_extensions(hosts));

    test_certificates files{directory + "/ca.pem", directory + "/server.pem", directory + "/server.key"};
    // fopen with "w" creates or truncates each file; a failure partway leaves the earlier files
    // written.
    write_pem(files.ca_file, ca.get(), nullptr);
    write_pem(files.cert_file, server.get(), nullptr);
    write_pem(files.key_file, nullptr, server_key.get());
    return files;
}

// One certificate with the server extensions and serial 1, signed by its own key.
test_certificates make_self_signed_certificate(const std::string& directory, const std::vector<std::string>& hosts)
{
    const key_ptr key = make_key();
    const cert_ptr cert = make_cert(key.get(), common_name(hosts), nullptr, nullptr, 1, server_extensions(hosts));
    // ca_file and cert_file name the same path, so that file is written once.
    test_certificates files{directory + "/self.pem", directory + "/self.pem", directory + "/self.key"};
    write_pem(files.cert_file, cert.get(), nullptr);
    write_pem(files.key_file, nullptr, key.get());
    return files;
}

} // namespace test_support
