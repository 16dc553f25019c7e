/*
 * Runs the shared end of create and import: a provisional site is added, filled by the caller, and
 * removed again on any status other than exit_done. check_and_store applies the editor's checks in
 * their order and then stores the site. The leftover configuration directory is removed only when
 * --remove-leftover is given.
 */
#include "ctl/ctl_site_rules.h"

#include "app/site_create.h"
#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_registry.h"
#include "tarn/code_page.h"
#include "tarn/trash.h"

namespace ctl {

namespace {

const QString leftover_option = QStringLiteral("remove-leftover");

} // namespace

int with_provisional_site(website_manager& registry, bool json, const std::function<int(entity::website&)>& fill)
{
    if (!open_registry(registry, json))
        return exit_failed;
    // Added with an empty name; the site gets its name from form.name only when check_and_store
    // stores it.
    const auto site = registry.add(QString());
    if (!site)
        return refuse(QStringLiteral("创建网站失败"), QString::fromStdString(registry.last_error()), json);
    const int status = fill(*site);
    // Any status other than exit_done, including a usage error from fill, removes the site, so a
    // refused create leaves no registry row behind.
    if (status != exit_done)
        registry.remove(site->id);
    return status;
}

void add_leftover_option(QCommandLineParser& parser)
{
    parser.addOption({leftover_option, QStringLiteral("删除已存在的同名配置目录")});
}

int check_and_store(website_manager& registry, entity::website& site, const site_form& form,
                    const QCommandLineParser& parser, bool json, const config_map& unshown)
{
    const site_name_check checked_name = check_site_name(form.name, registry);
    // A warning is printed on standard error even with --json and does not stop the create; only a
    // failure does.
    if (checked_name.warning)
        print_error(checked_name.warning->content + QStringLiteral("：") + checked_name.warning->description);
    if (checked_name.failure)
        return refuse(checked_name.failure->content, checked_name.failure->description, json);
    // The window asks; here the option is the answer "删除".
    if (!checked_name.leftover_dir.isEmpty()) {
        if (!parser.isSet(leftover_option)) {
            const rule_message question = leftover_question();
            return refuse(question.content,
                          question.description + QStringLiteral("（加 --remove-leftover 删除 ")
                              + checked_name.leftover_dir + QStringLiteral("）"),
                          json);
        }
        // The path is converted from UTF-8 to the local encoding before removal; if removal fails,
        // the create is refused with the window's message.
        if (!tarn::remove_dir(tarn::utf8_to_local(checked_name.leftover_dir.toUtf8().toStdString()))) {
            const rule_message failed = leftover_removal_failed(checked_name.leftover_dir);
            return refuse(failed.content, failed.description, json);
        }
    }
    site_form_check checked = check_site_form(form, registry);
    // The checks run in order and the first failure wins: the form, then the user's ports, then
    // the store, which runs only when both checks passed.
    std::optional<rule_message> failure = checked.failure;
    if (!failure)
        failure = check_user_ports(form);
    // Merged before the store so that imported engine keys the form does not hold are kept; for
    // create, unshown is empty.
    keep_unshown_keys(unshown, checked.config);
    if (!failure)
        failure = store_new_site(registry, site, form.name, checked.config);
    if (failure)
        return refuse(failure->content, failure->description, json);
    if (json)
        print_json(QJsonObject{{"ok", true}, {"id", site.id}, {"name", form.name}});
    else
        print_line(QStringLiteral("创建网站成功：") + form.name);
    return exit_done;
}

} // namespace ctl
