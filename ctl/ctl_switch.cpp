// start|stop|restart|delete NAME: the site list's running switch and its
// row action "删除" (the engine ended, the site's configuration directory
// and engine copy removed, the web root kept), with their checks and
// messages.

#include "app/site_address.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_registry.h"

namespace ctl {

namespace {

enum class operation { start, stop, restart, remove };

int run_operation(operation what, const QCommandLineParser& parser, const QStringList& arguments)
{
    const bool json = parser.isSet(QStringLiteral("json"));
    website_manager registry;
    int status;
    const auto site = named_site(registry, arguments, json, status);
    if (!site)
        return status;
    if (what == operation::remove)
        return report(registry.remove(site->id), json, QStringLiteral("已删除：") + site->name,
                      QStringLiteral("删除网站失败"));
    if (what == operation::stop)
        return report(site->stop(), json, QStringLiteral("已停止：") + site->name, QStringLiteral("停止网站失败"));
    // The switch refuses a port the user's engine cannot open before it
    // starts anything; so does the command line.
    const QString privileged = privileged_port_message(site->ports());
    if (!privileged.isEmpty())
        return refuse(privileged, QString(), json);
    const entity::site_outcome outcome = what == operation::start ? site->start() : site->restart();
    return report(outcome, json, QStringLiteral("已启动：") + site->name, QStringLiteral("启动网站失败"));
}

int run_start(const QCommandLineParser& parser, const QStringList& arguments)
{
    return run_operation(operation::start, parser, arguments);
}

int run_stop(const QCommandLineParser& parser, const QStringList& arguments)
{
    return run_operation(operation::stop, parser, arguments);
}

int run_restart(const QCommandLineParser& parser, const QStringList& arguments)
{
    return run_operation(operation::restart, parser, arguments);
}

int run_delete(const QCommandLineParser& parser, const QStringList& arguments)
{
    return run_operation(operation::remove, parser, arguments);
}

} // namespace

const command start_command{"start", "启动网站（运行中的窗口会守护它）", "NAME", nullptr, run_start};
const command stop_command{"stop", "停止网站", "NAME", nullptr, run_stop};
const command restart_command{"restart", "重启网站", "NAME", nullptr, run_restart};
const command delete_command{"delete", "删除网站（网站目录保留）", "NAME", nullptr, run_delete};

} // namespace ctl
