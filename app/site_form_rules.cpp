/*
 * Turns the site editor's form into a configuration map, or into the first message that stops the
 * save. check_site_name runs on the name alone. check_site_form then makes sure the name is free
 * and runs the area checks in a fixed order, each inserting its keys into one shared map. Only
 * when every check passes does it add the keys that need no check. keep_unshown_keys and
 * check_user_ports are separate steps that the caller applies to that map and form afterwards.
 */
#include "app/site_form_rules.h"

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/host_names.h"
#include "app/site_address.h"
#include "app/website_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Characters a directory name cannot hold on the engine's home platform.
bool has_special_character(const QString& name)
{
    // A single occurrence of any of these characters counts: dot, angle brackets, colon, double
    // quote, either slash, pipe, question mark, asterisk, or a control character from 0x00 to
    // 0x1F.
    static const QRegExp special(QStringLiteral("[.<>:\"/\\\\|?*\\x00-\\x1F]"));
    return special.indexIn(name) >= 0;
}

bool is_domain(const QString& text)
{
    return is_domain_address(text.toStdString());
}

QString comma_list(const QStringList& items)
{
    // For example, "a,b,," becomes "a,b", so empty items at the end of the list leave no commas
    // behind.
    static const QRegularExpression trailing_commas(QStringLiteral(",+$"));
    return items.join(QLatin1Char(',')).remove(trailing_commas);
}

QString flag(bool on)
{
    return QString::fromLatin1(on ? config_key::on : config_key::off);
}

// Creates the directory with its parents; whether a directory is there now.
bool make_dir(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The result of mkpath is not used; isDir decides, so a directory that already existed passes
    // as well.
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

// Site config directories are named by id: data root + "/site/" + name is one
// of them when the name is the decimal id of a registered site.
bool belongs_to_registered_site(const QString& name, website_manager& registry)
{
    bool is_number = false;
    // The round trip rejects other spellings: "007" converts to 7, but "7" is not "007", so the
    // name is not treated as a site id.
    const int id = name.toInt(&is_number);
    return is_number && QString::number(id) == name && registry.find(id);
}

using failure = std::optional<rule_message>;

failure fail(const QString& content, const QString& description = QString())
{
    return rule_message{content, description};
}

failure check_site_dir(const site_form& form, config_map& config)
{
    // An empty path fails before the file system is consulted, and the message names the path as
    // entered.
    if (form.site_dir.isEmpty() || !QFileInfo::exists(form.site_dir))
        return fail(QStringLiteral("网站目录不存在"), form.site_dir);
    config.insert(config_key::site_dir, form.site_dir);
    return {};
}

failure check_domains(const site_form& form, config_map& config)
{
    if (form.domains.empty())
        return fail(QStringLiteral("请填写绑定域名"));
    QStringList domains;
    for (const site_form::domain_row& row : form.domains) {
        // Domain and port are checked together as "domain:port", for example
        // "site.localhost:8080".
        const QString address = row.domain + QLatin1Char(':') + row.port;
        if (!is_domain(address))
            return fail(QStringLiteral("非法域名"), address);
        domains.append(row.domain);
        // Port and https are stored under keys derived from the domain, so a later row with the
        // same domain replaces the earlier row's values.
        config.insert(config_key::domain_port(row.domain), row.port);
        config.insert(config_key::domain_https(row.domain), flag(row.https));
    }
    config.insert(config_key::domains, comma_list(domains));
    return {};
}

failure check_certificates(const site_form& form, config_map& config)
{
    int number = 0;
    for (const site_form::certificate_row& row : form.certificates) {
        // Rows are numbered from 1 in the message, so the first bad row reads "(1)".
        const QString prefix = QStringLiteral("证书管理：(%1)").arg(++number);
        if (row.domain.isEmpty())
            return fail(prefix + QStringLiteral("域名项不可为空"));
        if (!is_domain(row.domain))
            return fail(prefix + QStringLiteral("非法域名"), row.domain);
        // Only existence is checked here; the key and pem paths are stored as entered.
        if (!QFile::exists(row.key))
            return fail(prefix + QStringLiteral("key不是有效路径"), row.key);
        if (!QFile::exists(row.pem))
            return fail(prefix + QStringLiteral("pem不是有效路径"), row.pem);
        config.insert(config_key::domain_ssl_key(row.domain), row.key);
        config.insert(config_key::domain_ssl_pem(row.domain), row.pem);
    }
    return {};
}

failure check_init_script(const site_form& form, config_map& config)
{
    // The script is looked up relative to the web root; an empty script passes and is stored as
    // empty.
    if (!form.init_script.isEmpty() && !QFile::exists(form.site_dir + QLatin1Char('/') + form.init_script))
        return fail(QStringLiteral("初始化脚本不存在"), form.init_script);
    config.insert(config_key::init_script, form.init_script);
    return {};
}

failure check_log(const site_form& form, config_map& config)
{
    // The directory and file name are required only while logging is on, but every log value is
    // stored either way.
    if (form.log_enabled) {
        if (!make_dir(form.log_dir))
            return fail(QStringLiteral("日志目录不存在"), form.log_dir);
        if (form.log_name.isEmpty())
            return fail(QStringLiteral("日志文件名不可为空"));
    }
    config.insert(config_key::log_enable, flag(form.log_enabled));
    config.insert(config_key::log_dir, form.log_dir);
    config.insert(config_key::log_name, form.log_name);
    config.insert(config_key::log_sqlite, flag(form.log_sqlite));
    config.insert(config_key::direct_url_mapping, flag(form.direct_url_mapping));
    config.insert(config_key::debug, flag(form.debug));
    return {};
}

failure check_session(const site_form& form, config_map& config)
{
    // Unlike the log directory, the SESSION directory is always required, and it is created when
    // it can be.
    if (!make_dir(form.session_dir))
        return fail(QStringLiteral("SESSION目录不存在"), form.session_dir);
    config.insert(config_key::session_dir, form.session_dir);
    return {};
}

void add_remaining_keys(const site_form& form, config_map& config)
{
    // Numbers are stored as decimal text, which form_from_config reads back with toInt.
    config.insert(config_key::session_timeout_sec, QString::number(form.session_timeout_sec));
    config.insert(config_key::max_upload_size, QString::number(form.max_upload_size));
    config.insert(config_key::module_dir, form.module_dir);
    config.insert(config_key::default_index, comma_list(form.default_pages.split(QLatin1Char('\n'))));
    config.insert(config_key::default_404, form.default_404);
    config.insert(config_key::watch_dog, flag(form.watch_dog));
}

} // namespace

rule_message leftover_question()
{
    return {QStringLiteral("是否删除已存在的同名配置"), QStringLiteral("继续将删除同名网站的配置文件")};
}

rule_message leftover_removal_failed(const QString& dir)
{
    return {QStringLiteral("删除同名配置失败"), dir};
}

site_name_check check_site_name(const QString& name, website_manager& registry)
{
    site_name_check check;
    // Only a warning: the name is accepted all the same.
    const bool special = has_special_character(name);
    if (special)
        check.warning =
            rule_message{QStringLiteral("网站名称含有特殊字符"), QStringLiteral("含有特殊字符的将无法创建目录")};
    if (name.isEmpty()) {
        check.failure = fail(QStringLiteral("网站名称不可为空"));
        return check;
    }
    // A leftover configuration directory of that name is offered for removal
    // only when no registered site owns it. A name with a slash or dots
    // names no directory of its own below site/ ("..", "../core"), so it
    // never leads to a removal.
    const QString leftover = data_root_path() + QStringLiteral("/site/") + name;
    // A name that contains a dot or slash counts as special, which keeps names such as ".." from
    // reaching a directory outside site/.
    if (!special && QFileInfo(leftover).isDir() && !belongs_to_registered_site(name, registry))
        check.leftover_dir = leftover;
    return check;
}

site_form_check check_site_form(const site_form& form, website_manager& registry)
{
    site_form_check check;
    // The name check is the first one, so a taken name fails before any directory is created.
    if (registry.name_exists(form.name, form.site_id)) {
        check.failure = fail(QStringLiteral("已存在同名网站"), QStringLiteral("请更换其它网站名称"));
        return check;
    }
    using rule = failure (*)(const site_form&, config_map&);
    // The rules run in this order and stop at the first failure, so the map then holds only the
    // keys of the rules that ran before it.
    for (rule each : {check_site_dir, check_domains, check_certificates, check_init_script, check_log, check_session}) {
        check.failure = each(form, check.config);
        if (check.failure)
            return check;
    }
    // This is reached only when every rule passed, which completes the map.
    add_remaining_keys(form, check.config);
    return check;
}

void keep_unshown_keys(const config_map& before, config_map& config)
{
    // Only keys present in the old file are copied, so a key the file never had stays absent.
    for (const char* key : {config_key::lua_memory_mb, config_key::serve_hidden_files, config_key::log_max_size_mb})
        if (before.contains(key))
            config.insert(key, before.value(key));
}

std::optional<rule_message> check_user_ports(const site_form& form)
{
    std::vector<std::uint16_t> ports;
    for (const site_form::domain_row& row : form.domains) {
        bool number = false;
        // "80" is kept; "0", "70000" and "abc" are dropped before the privileged check.
        const uint port = row.port.toUInt(&number);
        if (number && port > 0 && port <= 65535)
            ports.push_back(static_cast<std::uint16_t>(port));
    }
    // An empty message means none of the ports needs a warning.
    const QString message = privileged_port_message(ports);
    if (message.isEmpty())
        return std::nullopt;
    return rule_message{message, QString()};
}
