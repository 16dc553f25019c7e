#pragma once
// The last step of a site's "确认", once the rules passed: a new site's
// provisional registry entry takes its name and its config.ini is written;
// an edited site's config.ini is replaced. The window's editor and the
// command line's create both end here.
//
// Threads: the caller's, which owns the site's editing (the user-interface
// thread, or the command line's only thread). Failures come back as the
// message to show; nothing is left half done: a new site whose file cannot
// be written is provisional (nameless) again.

#include "app/ini_file.h"
#include "app/site_form_rules.h"
#include "app/website.h"

#include <QString>

#include <optional>

class website_manager;

// "创建网站失败" with the registry's reason, or "保存配置失败" with the path.
std::optional<rule_message> store_new_site(website_manager& registry, entity::website& site, const QString& name,
                                           const config_map& config);

// "保存配置失败" with the path.
std::optional<rule_message> store_site_config(entity::website& site, const config_map& config);
