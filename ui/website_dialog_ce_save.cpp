// "确认" of the site editor: the form's values go through the core's rules
// (app/site_form_rules.h); the first rule that fails is shown and leaves the
// dialog open. Only a complete map is stored.

#include "app/config_keys.h"
#include "app/site_address.h"
#include "app/site_create.h"
#include "app/site_form_rules.h"
#include "app/website_manager.h"
#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/trash.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_website_dialog_ce.h"
#include "ui/site_names_prompt.h"
#include "ui/website_dialog_ce.h"

#include <QCheckBox>

namespace {

QString cell_text(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    // A cell without an item reads as an empty string, so blank cells reach the rules as empty
    // values rather than as a missing item.
    return item ? item->text() : QString();
}

QStringList domain_list(const config_map& config)
{
    // SkipEmptyParts drops empty pieces: "a.test,,b.test" gives two names, and an empty value
    // gives an empty list.
    return config.value(config_key::domains).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The entries of `list` that `other` lacks.
QStringList missing_from(const QStringList& list, const QStringList& other)
{
    // This keeps the order of `list` and drops duplicates. Example: list {a,b,b,c} and other {b}
    // give {a,c}.
    QStringList missing;
    for (const QString& entry : list) {
        if (!other.contains(entry) && !missing.contains(entry))
            missing.append(entry);
    }
    return missing;
}

bool https_checked(const QTableWidget* table, int row)
{
    const QWidget* cell = table->cellWidget(row, 2);
    // A row whose column 2 holds no widget, or a widget without a checkbox, counts as unchecked.
    const QCheckBox* box = cell ? cell->findChild<QCheckBox*>() : nullptr;
    return box && box->isChecked();
}

} // namespace

site_form website_dialog_ce::read_form() const
{
    // Every field is copied without any check. Table rows are taken in display order, blank rows
    // included, and check_site_form decides what is acceptable.
    site_form form;
    form.name = ui->edit_website_name->text();
    form.site_id = site->id;
    form.site_dir = ui->edit_website_dir->text();
    const QTableWidget* domains = ui->tableWidget_domain;
    for (int row = 0; row < domains->rowCount(); ++row)
        form.domains.push_back({cell_text(domains, row, 0), cell_text(domains, row, 1), https_checked(domains, row)});
    const QTableWidget* certificates = ui->tableWidget_ssl;
    for (int row = 0; row < certificates->rowCount(); ++row) {
        form.certificates.push_back(
            {cell_text(certificates, row, 0), cell_text(certificates, row, 1), cell_text(certificates, row, 2)});
    }
    form.init_script = ui->edit_scripts_init->text();
    form.log_enabled = ui->checkBox_log_enable->isChecked();
    form.log_dir = ui->edit_log_dir->text();
    form.log_name = ui->edit_log_filename->text();
    form.log_sqlite = ui->checkBox_log_sqlite->isChecked();
    form.direct_url_mapping = ui->checkBox_direct_url_mapping->isChecked();
    form.debug = ui->checkBox_debug->isChecked();
    form.session_dir = ui->edit_session_dir->text();
    form.session_timeout_sec = ui->spinBox_session_timeout->value();
    form.max_upload_size = ui->spinBox_max_upload_size->value();
    form.module_dir = ui->edit_script_module->text();
    form.default_pages = ui->textEdit_default->toPlainText();
    form.default_404 = ui->edit_404->text();
    form.watch_dog = ui->checkBox_watch_dog->isChecked();
    return form;
}

void website_dialog_ce::on_btn_ok_clicked()
{
    website_manager& registry = *website_manager::instance();
    const site_form form = read_form();
    const site_name_check name = check_site_name(form.name, registry);
    // A warning is shown but does not stop the save; only a failure does.
    if (name.warning)
        dialog_messagebox::show_error(this, name.warning->content, name.warning->description);
    if (name.failure) {
        refuse(*name.failure);
        return;
    }
    // A leftover configuration directory of that name goes only when the
    // user agrees.
    if (!name.leftover_dir.isEmpty()) {
        const rule_message question_text = leftover_question();
        dialog_messagebox question(nullptr);
        const auto answer = question.run(dialog_messagebox::alert, QStringLiteral("提示"), question_text.content,
                                         question_text.description, QStringLiteral("删除"), QStringLiteral("取消"));
        // Only the first button, "删除", goes on. Cancelling or closing the question leaves the
        // dialog open with nothing changed.
        if (answer != dialog_messagebox::first_button)
            return;
        // Kept, it would hand its old logs and sessions to the new site.
        if (!tarn::remove_dir(tarn::utf8_to_local(name.leftover_dir.toUtf8().toStdString()))) {
            refuse(leftover_removal_failed(name.leftover_dir));
            return;
        }
    }

    // The name check and the removal of the leftover directory run before this form check, so a
    // failure here still leaves that directory removed.
    site_form_check checked = check_site_form(form, registry);
    if (checked.failure) {
        refuse(*checked.failure);
        return;
    }
    if (const auto ports = check_user_ports(form)) {
        refuse(*ports);
        return;
    }
    // The names added by this save may need a hosts line; those it dropped
    // may have one to take out.
    const config_map before_config = edit_mode ? site->load_config() : config_map();
    const QStringList before = domain_list(before_config);
    // This runs before store, so whatever it puts into checked.config is written along with the
    // rest of the map.
    keep_unshown_keys(before_config, checked.config);
    if (!store(form.name, checked.config))
        return;
    const QStringList after = domain_list(checked.config);
    // Example: before {a.test,b.test} and after {b.test,c.test} offer c.test for hosts lines
    // (filtered by hosts_needing_lines) and a.test for removal. Both prompts open over center_on,
    // because store has already closed this dialog.
    offer_hosts_lines(center_on, site, hosts_needing_lines(missing_from(after, before)));
    offer_hosts_removal(center_on, missing_from(before, after));
}

void website_dialog_ce::refuse(const rule_message& message)
{
    dialog_messagebox::show_error(this, message.content, message.description);
}

bool website_dialog_ce::store(const QString& name, const config_map& config)
{
    // Edit mode rewrites the existing site's config. Create mode registers the provisional site
    // under `name` with the map.
    const std::optional<rule_message> failure = edit_mode
        ? store_site_config(*site, config)
        : store_new_site(*website_manager::instance(), *site, name, config);
    if (failure) {
        refuse(*failure);
        return false;
    }
    if (edit_mode) {
        dialog_messagebox::show_warning(this, QStringLiteral("保存完成"), QStringLiteral("新配置需要重启网站后生效"));
    } else {
        // saved is set only when a create succeeds, so the destructor keeps the new site instead
        // of removing it.
        saved = true;
        dialog_messagebox::show_success(this, QStringLiteral("创建网站成功"), QString());
    }
    close();
    return true;
}
