/*
 * Decides whether a site passes the site list's filter: site_facts_of gathers a site's name,
 * domains, web root and failure flag, and matches tests them against the trimmed text and the
 * failed-only switch.
 */
#include "app/site_filter.h"

#include "app/config_keys.h"
#include "app/website.h"

bool site_filter::matches(const site_facts& site) const
{
    if (failed_only && !site.failed)
        return false;
    const QString wanted = text.trimmed();
    return wanted.isEmpty() || site.name.contains(wanted, Qt::CaseInsensitive)
        || site.domains.contains(wanted, Qt::CaseInsensitive) || site.web_root.contains(wanted, Qt::CaseInsensitive);
}

bool start_failed(entity::website& site)
{
    return !site.failure().empty();
}

site_facts site_facts_of(entity::website& site)
{
    return {site.name, site.config_value(config_key::domains), site.site_dir(), start_failed(site)};
}
