/*
 * Builds the site editor's starting values. new_site_form fills fixed defaults for a site being
 * created, and default_domain_row proposes its first domain. form_from_config turns a stored
 * configuration map back into form fields, and stored_site_form adds the name and id that the map
 * does not hold. The shapes here match what site_form_rules stores: for example, default pages
 * travel as lines in the form and as a comma list in the map.
 */
#include "app/site_form_defaults.h"

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/site_address.h"
#include "tarn/code_page.h"

#include <QStringList>

site_form new_site_form(const entity::website& site)
{
    // Whatever the name, the defaults live in the site's own directory.
    const QString dir = QString::fromStdString(tarn::local_to_utf8(site.config_dir()));
    site_form form;
    form.site_id = site.id;
    form.log_enabled = true;
    form.log_dir = dir + QStringLiteral("/log");
    form.log_name = QStringLiteral("%Y%m%d.log");
    form.log_sqlite = true;
    form.direct_url_mapping = true;
    form.debug = true;
    form.session_dir = dir + QStringLiteral("/session");
    // 86400 seconds is one day.
    form.session_timeout_sec = 86400;
    form.max_upload_size = 2;
    // The module directory follows the engine's installation.
    form.module_dir = data_root_path() + QStringLiteral("/core/module");
    form.default_pages = QStringLiteral("index.html\nindex.htm\nindex.lua");
    form.default_404 = QStringLiteral("404.html");
    form.watch_dog = true;
    return form;
}

site_form::domain_row default_domain_row(const QString& name, std::int32_t site_id, std::uint16_t port)
{
    // With port 0 the row's port is an empty string rather than "0", and https starts off.
    return {site_label(name, site_id) + QStringLiteral(".localhost"), port ? QString::number(port) : QString(), false};
}

site_form stored_site_form(entity::website& site)
{
    // The map holds no name or id, so both come from the registry's record.
    site_form form = form_from_config(site.load_config());
    form.name = site.name;
    form.site_id = site.id;
    return form;
}

site_form form_from_config(const config_map& config)
{
    // A key that is missing reads as an empty string, which is not config_key::on, so its flag is
    // off.
    const auto on = [&config](const QString& key) { return config.value(key) == QLatin1String(config_key::on); };
    site_form form;
    form.site_dir = config.value(config_key::site_dir);
    const QStringList domains = config.value(config_key::domains).split(QLatin1Char(','));
    for (const QString& domain : domains)
        form.domains.push_back(
            {domain, config.value(config_key::domain_port(domain)), on(config_key::domain_https(domain))});
    // Certificates are shown for https domains only.
    for (const QString& domain : domains) {
        // Certificate rows keep the domains' order, and a domain without https gets none.
        if (on(config_key::domain_https(domain))) {
            form.certificates.push_back({domain, config.value(config_key::domain_ssl_key(domain)),
                                         config.value(config_key::domain_ssl_pem(domain))});
        }
    }
    form.init_script = config.value(config_key::init_script);
    form.log_enabled = on(config_key::log_enable);
    form.log_dir = config.value(config_key::log_dir);
    form.log_name = config.value(config_key::log_name);
    form.log_sqlite = on(config_key::log_sqlite);
    form.direct_url_mapping = on(config_key::direct_url_mapping);
    form.debug = on(config_key::debug);
    form.session_dir = config.value(config_key::session_dir);
    // A missing or non-numeric value converts to 0.
    form.session_timeout_sec = config.value(config_key::session_timeout_sec).toInt();
    form.max_upload_size = config.value(config_key::max_upload_size).toInt();
    form.module_dir = config.value(config_key::module_dir);
    // "index.html,index.htm" becomes "index.html\nindex.htm\n"; the trailing newline is dropped
    // again on save, because comma_list removes the trailing comma.
    for (const QString& page : config.value(config_key::default_index).split(QLatin1Char(',')))
        form.default_pages += page + QLatin1Char('\n');
    form.default_404 = config.value(config_key::default_404);
    form.watch_dog = on(config_key::watch_dog);
    return form;
}
