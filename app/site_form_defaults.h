#pragma once
// The site editor's values before the user changes any: those of a new site,
// and those of a stored site read from its config.ini. The window's editor
// shows them and the command line's create starts from them, so that the
// same entries give the same config.ini.
//
// Threads: the caller's; the registry is read only by default_domain_row's
// caller (first_free_port). Nothing fails: a missing file reads as empty.

#include "app/site_form_rules.h"
#include "app/website.h"

#include <QString>

#include <cstdint>

// A new site's form: no name, web root or domain yet; its log and SESSION
// directories in the site's own directory.
site_form new_site_form(const entity::website& site);

// The domain row a new site gets from its name: "<label>.localhost" and
// `port`, empty when 0.
site_form::domain_row default_domain_row(const QString& name, std::int32_t site_id, std::uint16_t port);

// The form a configuration fills (name and id left empty); certificate rows
// only for https domains.
site_form form_from_config(const config_map& config);
// The stored site's form, from its config.ini.
site_form stored_site_form(entity::website& site);
