// create NAME --root DIR [--domain NAME:PORT[:https]]...: the site editor's
// "确认" on a new site with its defaults and these values: the same rules in
// the same order and words, the same config.ini.

#include "app/site_address.h"
#include "app/site_form_defaults.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_site_rules.h"

#include <QFileInfo>

namespace ctl {

namespace {

const QString root_option = QStringLiteral("root");
const QString domain_option = QStringLiteral("domain");

void add_options(QCommandLineParser& parser)
{
    parser.addOption({root_option, QStringLiteral("网站目录（必填）"), QStringLiteral("DIR")});
    parser.addOption({domain_option,
                      QStringLiteral("绑定域名与端口，可重复；不填时为 <名称>.localhost 与第一个空闲端口"),
                      QStringLiteral("NAME:PORT[:https]")});
    add_leftover_option(parser);
}

// "NAME:PORT" or "NAME:PORT:https"; false for anything else.
bool parse_domain(const QString& text, site_form::domain_row& row)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != QLatin1String("https")))
        return false;
    row = {parts[0], parts[1], parts.size() == 3};
    return true;
}

// The form from the defaults and the options, then the rules and the store.
int fill_and_store(website_manager& registry, entity::website& site, const QCommandLineParser& parser,
                   const QString& name, bool json)
{
    site_form form = new_site_form(site);
    form.name = name;
    form.site_dir = QFileInfo(parser.value(root_option)).absoluteFilePath();
    for (const QString& text : parser.values(domain_option)) {
        site_form::domain_row row;
        if (!parse_domain(text, row))
            return usage_error(QStringLiteral("域名格式应为 NAME:PORT[:https]：") + text);
        form.domains.push_back(row);
    }
    if (form.domains.empty())
        form.domains.push_back(default_domain_row(name, site.id, first_free_port(registry, site.id)));

    return check_and_store(registry, site, form, parser, json);
}

int run(const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool json = parser.isSet(QStringLiteral("json"));
    if (arguments.size() != 1)
        return usage_error(QStringLiteral("需要一个网站名称"));
    if (!parser.isSet(root_option))
        return usage_error(QStringLiteral("需要 --root 网站目录"));
    website_manager registry;
    return with_provisional_site(registry, json, [&](entity::website& site) {
        return fill_and_store(registry, site, parser, arguments.front(), json);
    });
}

} // namespace

const command create_command{"create", "按网站编辑器的规则创建网站", "NAME", add_options, run};

} // namespace ctl
