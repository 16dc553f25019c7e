#pragma once
// Which sites the site list shows: those whose name, bound domains or web
// root hold a text (in any case of its letters), and optionally only the
// sites in trouble, those the guard gave up on or whose last start failed
// (the dashboard's "启动失败" count).
//
// Threads: site_facts_of reads a site's configuration under its own mutex
// and its name, which the user-interface thread alone writes; call it there.
// matches is plain. Nothing fails: a site without configuration has empty
// domains and web root.

#include <QString>

namespace entity {
class website;
}

// What the filter looks at in one site.
struct site_facts {
    QString name;
    QString domains; // "website/domain" as configured, comma-separated
    QString web_root;
    bool failed = false;
};

struct site_filter {
    // Surrounding blanks do not count; empty shows every site.
    QString text;
    bool failed_only = false;

    bool matches(const site_facts& site) const;
};

// Whether the site could not be kept running, or its last start failed;
// cleared by the user's next start.
bool start_failed(entity::website& site);

site_facts site_facts_of(entity::website& site);
