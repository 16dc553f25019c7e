#pragma once
// Where the browsers look for the authorities they trust, and putting the
// local authority (app/local_authority.h) in or out of each.
//
// The browsers' own stores are NSS databases in the user's home, changed
// with NSS's certutil (Debian's libnss3-tools): Chrome and Chromium read
// ~/.pki/nssdb (made when no browser has made it yet) and
// ~/.local/share/pki/nssdb, snap Chromium its own; Firefox a database per
// profile, under ~/.mozilla, ~/.config/mozilla, snap's and Flatpak's
// homes. The system's store (what curl and other programs trust) is
// changed as root by the privileged helper (app/admin_helper.h).
//
// certutil runs with arguments, never through a shell, each call bounded
// by a timeout. Any thread (the settings page calls them on a worker, as
// certutil may take a while); a browser that is running reads its
// store again only when restarted.

#include <QString>

#include <vector>

struct nss_store {
    QString label; // "Chrome / Chromium", "Firefox (<profile>)", ...
    QString dir;   // the database's directory
};

// The stores of the user whose home is `home`: those that exist, and
// ~/.pki/nssdb in any case.
std::vector<nss_store> find_nss_stores(const QString& home);

enum class store_state { trusted, not_trusted, unreadable };

// Whether the store holds the certificate named `nickname`; a database
// that is not there yet holds nothing.
store_state nss_state(const nss_store& store, const QString& nickname);

// Adds the certificate in `pem_path` as an authority trusted for web sites
// under `nickname`, creating the database when it is missing; removes it.
// Empty on success, else why not (certutil missing, its message).
QString nss_trust(const nss_store& store, const QString& nickname, const QString& pem_path);
QString nss_untrust(const nss_store& store, const QString& nickname);
