#pragma once
// The rules of the site editor's "确认", apart from the form: from the
// values the user entered to the first rule that fails, with the texts the
// message box shows, or to the complete configuration map to store.
//
// The rules run in two steps because a question may come between them:
// check_site_name looks at the name alone (a warning that does not stop, an
// empty name, a leftover configuration directory to ask about), then
// check_site_form runs every other rule in order.
//
// Threads: the user-interface thread, as the registry's reads are made
// there. Files: the rules look at the file system; the log and SESSION
// rules create those directories, as a directory that can be made passes.

#include "app/ini_file.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class website_manager;

// What the message box shows for a rule.
struct rule_message {
    QString content;
    QString description;
    bool operator==(const rule_message& other) const
    {
        return content == other.content && description == other.description;
    }
};

// The editor's values, as its fields hold them.
struct site_form {
    struct domain_row {
        QString domain;
        QString port;
        bool https = false;
    };
    struct certificate_row {
        QString domain;
        QString key;
        QString pem;
    };

    QString name;
    // The site being edited, or the provisional one being created.
    std::int32_t site_id = 0;
    QString site_dir;
    std::vector<domain_row> domains;
    std::vector<certificate_row> certificates;
    QString init_script;
    bool log_enabled = false;
    QString log_dir;
    QString log_name;
    bool log_sqlite = false;
    bool direct_url_mapping = false;
    bool debug = false;
    QString session_dir;
    int session_timeout_sec = 0;
    int max_upload_size = 0;
    QString module_dir;
    // One page per line.
    QString default_pages;
    QString default_404;
    bool watch_dog = false;
};

struct site_name_check {
    // Shown first, without stopping: such a name cannot name a directory.
    std::optional<rule_message> warning;
    // Stops the check.
    std::optional<rule_message> failure;
    // A configuration directory of that name under site/ that no registered
    // site owns; the user is asked whether it may go before the check goes
    // on. Empty when there is none.
    QString leftover_dir;
};

// Shown when the user is asked about a leftover directory.
rule_message leftover_question();
// Shown when that directory cannot be moved to the Trash; the save stops.
rule_message leftover_removal_failed(const QString& dir);

site_name_check check_site_name(const QString& name, website_manager& registry);

struct site_form_check {
    // The first rule that failed; when there is none, `config` is complete.
    std::optional<rule_message> failure;
    config_map config;
};

// Every rule after the name's, in order: the name taken by another site,
// the web root, the domains, the certificates, the initialisation script,
// the log, the SESSION directory.
site_form_check check_site_form(const site_form& form, website_manager& registry);

// The engine's keys the editor does not show (a Lua state's memory, hidden
// files, the log's size), copied from `before` (the file as it was) into
// the map a save writes, which would otherwise drop them.
void keep_unshown_keys(const config_map& before, config_map& config);

// After the form's rules: a domain's port that the user's engine cannot open
// (privileged_port_message), said now rather than at the start.
std::optional<rule_message> check_user_ports(const site_form& form);
