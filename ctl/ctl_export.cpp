// export NAME -o FILE.tar.gz [--with-root]: the site as one archive
// (app/site_archive.h).

#include "app/site_archive.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_registry.h"

namespace ctl {

namespace {

// A one-letter name, so QCommandLineParser takes it as the short option -o FILE.
const QString output_option = QStringLiteral("o");
const QString root_option = QStringLiteral("with-root");

void add_options(QCommandLineParser& parser)
{
    parser.addOption({output_option, QStringLiteral("写入的归档文件（.tar.gz）"), QStringLiteral("FILE")});
    parser.addOption({root_option, QStringLiteral("同时导出网站目录")});
}

int run(const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool json = parser.isSet(QStringLiteral("json"));
    // Checked before the registry is opened, so a missing -o is a usage error (status 2) whatever
    // the site name is.
    if (parser.value(output_option).isEmpty())
        return usage_error(QStringLiteral("需要 -o 归档文件"));
    website_manager registry;
    // Set by named_site whenever it returns null: exit_usage for a wrong argument count,
    // exit_failed when the registry cannot be opened or the name is unknown.
    int status;
    const auto site = named_site(registry, arguments, json, status);
    if (!site)
        return status;
    // A failure carries the window's two texts, which refuse joins into one reason, ending with
    // status 1.
    if (const auto failure = export_site(*site, parser.value(output_option), parser.isSet(root_option)))
        return refuse(failure->content, failure->description, json);
    json ? print_json(QJsonObject{{"ok", true}}) : print_line(QStringLiteral("已导出：") + parser.value(output_option));
    return exit_done;
}

} // namespace

const command export_command{"export", "把网站的配置、证书（和网站目录）导出为 tar.gz", "NAME", add_options, run};

} // namespace ctl
