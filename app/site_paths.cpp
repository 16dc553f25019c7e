/*
 * Moves a site's path-valued keys between absolute form and form relative to the place each
 * belongs to. path_keys lists the fixed keys plus the key and pem entries of each configured
 * domain. base_of picks the matching directory from site_places. relative_site_paths and
 * resolve_site_paths walk that list in opposite directions.
 */
#include "app/site_paths.h"

#include "app/config_keys.h"
#include "tarn/archive_entry.h"

#include <QDir>
#include <QStringList>

namespace {

// The keys whose value is a path and where it lives.
enum class place { config_dir, root, data_root };

struct path_key {
    QString key;
    place where;
};

QList<path_key> path_keys(const config_map& config)
{
    QList<path_key> keys{{config_key::site_dir, place::root},
                         {config_key::log_dir, place::config_dir},
                         {config_key::session_dir, place::config_dir},
                         {config_key::module_dir, place::data_root}};
    // Empty parts are skipped, so an empty domain list adds no certificate keys.
    for (const QString& domain : config.value(config_key::domains).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        keys.append({config_key::domain_ssl_key(domain), place::config_dir});
        keys.append({config_key::domain_ssl_pem(domain), place::config_dir});
    }
    return keys;
}

QString base_of(place where, const site_places& places)
{
    switch (where) {
    case place::config_dir:
        return places.config_dir;
    case place::root:
        return places.root;
    case place::data_root:
        return places.data_root;
    }
    return {};
}

} // namespace

config_map relative_site_paths(config_map config, const site_places& places)
{
    for (const path_key& each : path_keys(config)) {
        const QString value = config.value(each.key);
        const QString base = base_of(each.where, places);
        // A key without a value, or a place that is not known, is left as it is.
        if (value.isEmpty() || base.isEmpty())
            continue;
        // With config_dir "/d/site/3", "/d/site/3" becomes "." and "/d/site/3/log" becomes "log";
        // "/d/site/30/log" stays absolute because of the added slash.
        if (value == base)
            config.insert(each.key, QStringLiteral("."));
        else if (value.startsWith(base + QLatin1Char('/')))
            config.insert(each.key, value.mid(base.size() + 1));
    }
    return config;
}

std::optional<QString> resolve_site_paths(config_map& config, const site_places& places)
{
    for (const path_key& each : path_keys(config)) {
        const QString value = config.value(each.key);
        if (value.isEmpty() || QDir::isAbsolutePath(value))
            continue;
        // A relative value other than "." must pass tarn's entry-name check, so one that climbs
        // out with ".." is refused and its key is returned.
        if (value != QLatin1String(".") && !tarn::entry_name_is_confined(value.toStdString()))
            return each.key;
        const QString base = base_of(each.where, places);
        // "." becomes the base itself, and "log" becomes base + "/log".
        config.insert(each.key, value == QLatin1String(".") ? base : base + QLatin1Char('/') + value);
    }
    return std::nullopt;
}
