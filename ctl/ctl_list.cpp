// list [--json]: every registered site with its domains, web root, state,
// guard and the reason it was given up.

#include "app/config_keys.h"
#include "app/process_index.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_registry.h"

#include <QJsonArray>

namespace ctl {

namespace {

// Builds one site's entry from its stored configuration; the plain output is derived from this
// same entry, so both forms show the same fields.
QJsonObject site_entry(entity::website& site)
{
    const config_map config = site.load_config();
    QJsonArray domains;
    // The domains key is a comma-separated list of names, and each name then keys its own port and
    // https values; for example "a.localhost,b.localhost" gives two objects.
    for (const QString& domain : config.value(config_key::domains).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        domains.append(QJsonObject{{"name", domain},
                                   {"port", config.value(config_key::domain_port(domain)).toInt()},
                                   {"https", config.value(config_key::domain_https(domain)) == config_key::on}});
    }
    // Asked once and used twice: a running site reports an empty failure, so an old reason is not
    // shown beside a live engine.
    const bool running = site.is_running();
    return {{"id", site.id},
            {"name", site.name},
            {"domains", domains},
            {"root", config.value(config_key::site_dir)},
            {"running", running},
            // The window's monitor restarts it when its engine goes.
            {"guarded", config.value(config_key::watch_dog) == config_key::on && site.wanted_running()},
            {"failure", running ? QString() : QString::fromStdString(site.failure())}};
}

// Turns an entry into one tab-separated row in the header's column order; domains come back as
// NAME:PORT[:https] joined by commas, the form create's --domain takes.
QString plain_line(const QJsonObject& entry)
{
    QStringList domains;
    for (const QJsonValue& domain : entry["domains"].toArray()) {
        const QJsonObject each = domain.toObject();
        domains.append(each["name"].toString() + QLatin1Char(':') + QString::number(each["port"].toInt())
                       + (each["https"].toBool() ? QStringLiteral(":https") : QString()));
    }
    return QStringList{QString::number(entry["id"].toInt()),
                       entry["name"].toString(),
                       domains.join(QLatin1Char(',')),
                       entry["root"].toString(),
                       entry["running"].toBool() ? QStringLiteral("运行中") : QStringLiteral("已停止"),
                       entry["guarded"].toBool() ? QStringLiteral("守护中") : QStringLiteral("-"),
                       entry["failure"].toString()}
        .join(QLatin1Char('\t'));
}

int run(const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool json = parser.isSet(QStringLiteral("json"));
    if (!arguments.isEmpty())
        return usage_error(QStringLiteral("list 不接受参数"));
    website_manager registry;
    if (!open_registry(registry, json))
        return exit_failed;
    // One look at the process table for every site.
    const process_scan_pass scan;
    // Every entry is built before anything prints, so with --json the whole listing is one array
    // on one line.
    QJsonArray entries;
    for (const auto& entry : registry.sites())
        entries.append(site_entry(*entry.second));
    if (json) {
        print_json(entries);
        return exit_done;
    }
    // The header's columns follow plain_line's field order; an empty failure leaves the last
    // column blank.
    print_line(QStringLiteral("ID\t名称\t域名\t网站目录\t状态\t守护\t失败原因"));
    for (const QJsonValue& entry : entries)
        print_line(plain_line(entry.toObject()));
    return exit_done;
}

} // namespace

// No options of its own: add_options is null, so only the shared --help and --json apply.
const command list_command{"list", "列出网站：域名、目录、运行与守护状态", "", nullptr, run};

} // namespace ctl
