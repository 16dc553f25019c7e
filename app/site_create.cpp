#include "app/site_create.h"

#include "app/website_manager.h"

std::optional<rule_message> store_new_site(website_manager& registry, entity::website& site, const QString& name,
                                           const config_map& config)
{
    if (!registry.rename(site.id, name))
        return rule_message{QStringLiteral("创建网站失败"), QString::fromStdString(registry.last_error())};
    std::optional<rule_message> failure = store_site_config(site, config);
    // Back to a provisional site, so that a later attempt can take the name
    // again and abandoning the creation still removes it.
    if (failure)
        registry.rename(site.id, QString());
    return failure;
}

// The site record makes the site config directory before it writes; a file
// that still cannot be written is reported, never taken for saved.
std::optional<rule_message> store_site_config(entity::website& site, const config_map& config)
{
    if (site.save_config(config))
        return std::nullopt;
    return rule_message{QStringLiteral("保存配置失败"), site.config_path()};
}
