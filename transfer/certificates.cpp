// The local certificate authority and the sites' certificates, on OpenSSL,
// inside the transfer module (tarn/transfer_module.h), which alone loads it.
// Keys are EC P-256; the caller writes the PEM texts where they belong.

#include "tarn/transfer_backends.h"
#include "tarn/transfer_module.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace tarn {

namespace {

// Deleter that calls the matching OpenSSL free function, so each unique_ptr below releases its
// key, certificate or BIO chain on every return path.
template <typename T, void (*Free)(T*)>
struct freer {
    void operator()(T* p) const { Free(p); }
};
using key_ptr = std::unique_ptr<EVP_PKEY, freer<EVP_PKEY, EVP_PKEY_free>>;
using cert_ptr = std::unique_ptr<X509, freer<X509, X509_free>>;
using bio_ptr = std::unique_ptr<BIO, freer<BIO, BIO_free_all>>;

// Reports the oldest queued OpenSSL error after `what`, then empties the queue so a later failure
// cannot report a stale entry. With an empty queue only `what` is returned.
std::string openssl_error(const std::string& what)
{
    const unsigned long code = ERR_get_error();
    char text[256] = "";
    if (code)
        ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return what + (code ? std::string(": ") + text : std::string());
}

key_ptr new_key()
{
    // EVP_EC_gen yields null on failure, and every caller checks for it before use.
    return key_ptr(EVP_EC_gen("P-256"));
}

// The PEM text of a key or a certificate.
template <typename Write>
std::string pem_text(Write write)
{
    // A memory BIO collects the output. An empty string means the BIO could not be made or the
    // write failed, and pair_of treats it that way.
    bio_ptr bio(BIO_new(BIO_s_mem()));
    if (!bio || !write(bio.get()))
        return {};
    char* data = nullptr;
    // The data pointer refers to the BIO's own buffer, so it is copied into the string before the
    // BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

certificate_pair pair_of(EVP_PKEY* key, X509* cert)
{
    certificate_pair pair;
    // The private key is written without a cipher or passphrase.
    pair.key_pem = pem_text(
        [key](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1; });
    pair.cert_pem = pem_text([cert](BIO* bio) { return PEM_write_bio_X509(bio, cert) == 1; });
    // The error is set but the texts are kept, whichever one failed.
    if (pair.key_pem.empty() || pair.cert_pem.empty())
        pair.error = openssl_error("cannot encode the key or the certificate");
    return pair;
}

certificate_pair failed(const std::string& why)
{
    certificate_pair pair;
    pair.error = openssl_error(why);
    return pair;
}

// The issuer in the context lets identifier extensions such as keyid:always be read from the
// issuer. X509_add_ext adds a copy at the end, so the built extension is freed here on both paths.
bool add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    const bool added = extension && X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key` with a random serial, valid from an hour ago (a
// clock a little behind still accepts it) for `days`.
cert_ptr new_certificate(EVP_PKEY* key, const std::string& common_name, long days)
{
    cert_ptr cert(X509_new());
    // Sixteen random bytes give a 128-bit serial.
    unsigned char serial[16];
    if (!cert || RAND_bytes(serial, sizeof serial) != 1)
        return nullptr;
    serial[0] &= 0x7f; // positive
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    // Stops at the first failing call. The window runs from -3600 s to days*86400 s from now; 825
    // days gives 71,280,000 s. Length -1 makes the common name's length come from its terminating
    // null.
    const bool ok = number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert.get())) != nullptr
        && X509_set_version(cert.get(), X509_VERSION_3) == 1
        && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr
        && X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600) != nullptr
        && X509_set_pubkey(cert.get(), key) == 1
        && X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1, 0)
            == 1;
    // Freed on success and failure alike, because the serial was copied into the certificate;
    // BN_free ignores null.
    BN_free(number);
    return ok ? std::move(cert) : nullptr;
}

bio_ptr text_bio(const std::string& text)
{
    // A read-only BIO over the string's bytes, so the string must outlive it, which holds within
    // read_key and read_certificate.
    return bio_ptr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

key_ptr read_key(const std::string& pem)
{
    const bio_ptr bio = text_bio(pem);
    return key_ptr(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

cert_ptr read_certificate(const std::string& pem)
{
    const bio_ptr bio = text_bio(pem);
    return cert_ptr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

} // namespace

// Self-signed: the issuer is its own subject and it signs with its own key. pathlen:0 lets it sign
// only end certificates, and the subject key identifier lets the certificates it issues name it.
certificate_pair make_authority(const std::string& common_name)
{
    // Ten years of 365 days plus up to three leap days.
    constexpr long ten_years = 3653;
    const key_ptr key = new_key();
    const cert_ptr cert = key ? new_certificate(key.get(), common_name, ten_years) : nullptr;
    if (!cert)
        return failed("cannot make the authority's key");
    X509* self = cert.get();
    const bool ok = X509_set_issuer_name(self, X509_get_subject_name(self)) == 1
        && add_extension(self, self, NID_basic_constraints, "critical,CA:TRUE,pathlen:0")
        && add_extension(self, self, NID_key_usage, "critical,keyCertSign,cRLSign")
        && add_extension(self, self, NID_subject_key_identifier, "hash")
        && X509_sign(self, key.get(), EVP_sha256()) > 0;
    if (!ok)
        return failed("cannot sign the authority's certificate");
    return pair_of(key.get(), self);
}

certificate_pair issue_certificate(const std::string& authority_key, const std::string& authority_pem,
                                   const std::string& domain)
{
    constexpr long days = 825;
    // Both PEM texts must parse; a key or certificate that cannot be read fails before any new key
    // is made.
    const key_ptr signer = read_key(authority_key);
    const cert_ptr issuer = read_certificate(authority_pem);
    if (!signer || !issuer)
        return failed("cannot read the authority");
    const key_ptr key = new_key();
    const cert_ptr cert = key ? new_certificate(key.get(), domain, days) : nullptr;
    if (!cert)
        return failed("cannot make the key of " + domain);
    // An address is named as one: browsers match an IP only against IP
    // entries.
    ASN1_OCTET_STRING* address = a2i_IPADDRESS(domain.c_str());
    const bool is_address = address != nullptr;
    ASN1_OCTET_STRING_free(address);
    ERR_clear_error();
    const std::string alt_name = (is_address ? "IP:" : "DNS:") + domain;
    // Not an authority, and only for server authentication. keyid:always takes the authority's key
    // identifier through the issuer in the context, and the certificate is signed with the
    // authority's key.
    const bool ok = X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer.get())) == 1
        && add_extension(cert.get(), issuer.get(), NID_basic_constraints, "critical,CA:FALSE")
        && add_extension(cert.get(), issuer.get(), NID_key_usage, "critical,digitalSignature")
        && add_extension(cert.get(), issuer.get(), NID_ext_key_usage, "serverAuth")
        && add_extension(cert.get(), issuer.get(), NID_subject_alt_name, alt_name.c_str())
        && add_extension(cert.get(), issuer.get(), NID_authority_key_identifier, "keyid:always")
        && X509_sign(cert.get(), signer.get(), EVP_sha256()) > 0;
    if (!ok)
        return failed("cannot sign the certificate of " + domain);
    return pair_of(key.get(), cert.get());
}

} // namespace tarn
