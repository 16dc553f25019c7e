/*
 * Brings the data root to the state the registry needs and finds sites in it by name. Each refusal
 * is printed here, so callers only pass on a null or false.
 */
#include "ctl/ctl_registry.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "tarn/file.h"

namespace ctl {

bool open_registry(website_manager& registry, bool json)
{
    const std::string root = data_root();
    // Both directories are made before the database is opened; their results are not checked here.
    tarn::create_dirs(root + "/core");
    tarn::create_dirs(root + "/site");
    if (!open_registry_database()) {
        refuse(QStringLiteral("无法打开网站数据库"), data_root_path() + QStringLiteral("/data.db"), json);
        return false;
    }
    if (!registry.sync()) {
        refuse(QStringLiteral("无法读取网站数据库"), QString::fromStdString(registry.last_error()), json);
        return false;
    }
    return true;
}

std::shared_ptr<entity::website> find_site(website_manager& registry, const QString& name, bool json)
{
    // A linear search on the exact name; if two sites share a name, the first one in the
    // registry's order is returned.
    for (const auto& entry : registry.sites()) {
        if (entry.second->name == name)
            return entry.second;
    }
    refuse(QStringLiteral("未找到网站"), name, json);
    return nullptr;
}

std::shared_ptr<entity::website> named_site(website_manager& registry, const QStringList& arguments, bool json,
                                            int& status)
{
    // exit_failed is the default, so the refusals after the argument check need not set it; only a
    // wrong argument count gives exit_usage.
    status = exit_failed;
    if (arguments.size() != 1) {
        status = usage_error(QStringLiteral("需要一个网站名称"));
        return nullptr;
    }
    if (!open_registry(registry, json))
        return nullptr;
    return find_site(registry, arguments.front(), json);
}

} // namespace ctl
