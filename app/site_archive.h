#pragma once
// A site as one tar.gz file, to move it to another data root or machine:
//   name          the site's name
//   config.ini    its configuration, with the paths below the places it
//                 moves with made relative (site_paths)
//   certs/<domain>/<file>   the key and certificate of each https domain
//   root/...      the web root, when asked for
// Reading checks every entry before anything is written: a name that is
// absolute or climbs with "..", a link whose target leads out of the
// destination (tarn/archive_entry.h, the module archives' rule), a device
// or other special file, or more than tarn::default_unpacked_limit bytes,
// refuse the whole archive. libarchive reads and writes it.
//
// Threads: the caller's; no state. Failures come back as the message to
// show, in the user's words.

#include "app/ini_file.h"
#include "app/site_form_rules.h"
#include "app/website.h"

#include <QString>

#include <optional>
#include <string>

// Writes the archive of `site` to `archive_path` (replaced when it exists).
std::optional<rule_message> export_site(entity::website& site, const QString& archive_path, bool with_root);

struct site_archive {
    QString name;
    // As stored: relative paths not yet resolved.
    config_map config;
    bool has_root = false;
};

// Reads and checks the whole archive; nothing is written.
std::optional<rule_message> read_site_archive(const QString& archive_path, site_archive& contents);

// Unpacks the certificates into the site config directory (certs/) and,
// when the archive holds one, the web root into `root_dir`, which must not
// exist yet. Reads the archive again, checking as read_site_archive does.
std::optional<rule_message> unpack_site_archive(const QString& archive_path, const entity::website& site,
                                                const QString& root_dir);
