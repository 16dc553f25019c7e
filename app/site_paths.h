#pragma once
// The paths of a site's config.ini that move with it: each key's place (the
// site config directory, the web root, the data root), and the file made
// relative to that place for an archive, and resolved again from it. A
// stored relative path that climbs out of its place is refused.
//
// Threads: any; pure functions over the values given.

#include "app/ini_file.h"

#include <QString>

#include <optional>

struct site_places {
    QString config_dir;
    QString root;
    QString data_root;
};

// Every path of the moving keys below its place becomes relative to it;
// others stay as they are. An archive then names its own copies of the
// certificates (app/site_archive.h).
config_map relative_site_paths(config_map config, const site_places& places);

// Relative paths back under their places; the key whose path climbs out,
// when one does.
std::optional<QString> resolve_site_paths(config_map& config, const site_places& places);
