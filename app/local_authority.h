#pragma once
// The user's own certificate authority and the sites' certificates it signs,
// so that a site is served over HTTPS without typing paths and a browser
// that trusts the authority (app/trust_stores.h) accepts it.
//
// The authority lives in the data root's ca/ (0700): its key (0600) and its
// certificate, made once, valid ten years, named after the user and the
// machine so that two machines' authorities are told apart. A site's
// certificate for a domain is site/<id>/ssl/<domain>.key (0600) and .pem.
//
// The keys are made by OpenSSL inside the transfer module
// (tarn/transfer_module.h), loaded here on first use: the manager starts
// without it. Any thread (the settings page makes the authority on a worker;
// the module's load is its first use's cost, a few milliseconds); fails with
// the reason as text.

#include <QString>

#include <cstdint>

// data root + "/ca", and the files in it.
QString authority_dir();
QString authority_key_path();
QString authority_pem_path();

// "Velquin local CA <user>@<host>": the authority's common name, and its
// nickname in the browsers' stores (ASCII, as certutil's nicknames).
QString authority_name();

bool authority_exists();

// Makes the authority when it is not there yet. Empty on success, else why
// not.
QString ensure_authority();

struct site_certificate {
    QString key_path;
    QString pem_path;
    QString error; // empty on success
};

// A key and a certificate for `domain` (a host name or an IPv4 address;
// anything else is refused), signed by the authority (made first
// when missing), in the site's ssl/ directory; existing ones are replaced.
site_certificate issue_site_certificate(std::int32_t site_id, const QString& domain);
