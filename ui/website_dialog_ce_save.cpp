// "确认" of the site editor: the form is checked rule by rule while a fresh
// configuration map is built from it; the first rule that fails shows why and
// leaves the dialog open. Only a complete map is stored.

#include "app/data_root.h"
#include "app/website_manager.h"
#include "tarn/file.h"
#include "tarn/strings.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_website_dialog_ce.h"
#include "ui/website_dialog_ce.h"

#include <QCheckBox>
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
    static const QRegExp special(QStringLiteral("[.<>:\"/\\\\|?*\\x00-\\x1F]"));
    return special.indexIn(name) >= 0;
}

// A host name with a top-level label of 2 to 6 letters, or a dotted IPv4
// address, either with an optional port of up to 5 digits.
bool is_domain(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^((?!-)[A-Za-z0-9-]{1,63}(?<!-)\\.)+[A-Za-z]{2,6}(:[0-9]{1,5})?$|"
                       "^((25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)"
                       "(:[0-9]{1,5})?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(text).hasMatch();
}

QString comma_list(const QStringList& items)
{
    static const QRegularExpression trailing_commas(QStringLiteral(",+$"));
    return items.join(QLatin1Char(',')).remove(trailing_commas);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString cell_text(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QString();
}

bool https_checked(const QTableWidget* table, int row)
{
    const QWidget* cell = table->cellWidget(row, 2);
    const QCheckBox* box = cell ? cell->findChild<QCheckBox*>() : nullptr;
    return box && box->isChecked();
}

// Creates the directory with its parents; whether a directory is there now.
bool make_dir(const QString& path)
{
    if (path.isEmpty())
        return false;
    QDir().mkpath(path);
    return QFileInfo(path).isDir();
}

// Site config directories are named by id: data root + "/site/" + name is one
// of them when the name is the decimal id of a registered site.
bool belongs_to_registered_site(const QString& name)
{
    bool is_number = false;
    const int id = name.toInt(&is_number);
    return is_number && QString::number(id) == name && website_manager::instance()->find(id);
}

} // namespace

void website_dialog_ce::on_btn_ok_clicked()
{
    const QString name = ui->edit_website_name->text();
    config_map config;
    if (!check_name(name) || !check_site_dir(config) || !check_domains(config) || !check_certificates(config) ||
        !check_init_script(config) || !check_log(config) || !check_session(config))
        return;
    add_remaining_keys(config);
    store(name, config);
}

bool website_dialog_ce::refuse(const QString& content, const QString& description)
{
    dialog_messagebox::show_error(this, content, description);
    return false;
}

bool website_dialog_ce::check_name(const QString& name)
{
    // Only a warning: the name is accepted all the same.
    const bool special = has_special_character(name);
    if (special)
        dialog_messagebox::show_error(this, QStringLiteral("网站名称含有特殊字符"),
                                      QStringLiteral("含有特殊字符的将无法创建目录"));
    if (name.isEmpty())
        return refuse(QStringLiteral("网站名称不可为空"), QString());

    // A leftover configuration directory of that name is removed only when
    // the user agrees and no registered site owns it. A name with a slash or
    // dots names no directory of its own below site/ ("..", "../core"), so
    // it never leads to a removal.
    const QString leftover = data_root_path() + QStringLiteral("/site/") + name;
    if (!special && QFileInfo(leftover).isDir() && !belongs_to_registered_site(name)) {
        dialog_messagebox question(nullptr);
        const auto answer = question.run(dialog_messagebox::alert, QStringLiteral("提示"),
                                         QStringLiteral("是否删除已存在的同名配置"),
                                         QStringLiteral("继续将删除同名网站的配置文件"), QStringLiteral("删除"),
                                         QStringLiteral("取消"));
        if (answer != 1)
            return false;
        // Kept, it would hand its old logs and sessions to the new site.
        if (!tarn::remove_dir(tarn::utf8_to_local(leftover.toUtf8().toStdString())))
            return refuse(QStringLiteral("删除同名配置失败"), leftover);
    }

    if (website_manager::instance()->name_exists(name, site->id))
        return refuse(QStringLiteral("已存在同名网站"), QStringLiteral("请更换其它网站名称"));
    return true;
}

bool website_dialog_ce::check_site_dir(config_map& config)
{
    const QString dir = ui->edit_website_dir->text();
    if (dir.isEmpty() || !QFileInfo::exists(dir))
        return refuse(QStringLiteral("网站目录不存在"), dir);
    config.insert(QStringLiteral("website/dir"), dir);
    return true;
}

bool website_dialog_ce::check_domains(config_map& config)
{
    const QTableWidget* table = ui->tableWidget_domain;
    if (table->rowCount() == 0)
        return refuse(QStringLiteral("请填写绑定域名"), QString());
    QStringList domains;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString domain = cell_text(table, row, 0);
        const QString port = cell_text(table, row, 1);
        const QString address = domain + QLatin1Char(':') + port;
        if (!is_domain(address))
            return refuse(QStringLiteral("非法域名"), address);
        domains.append(domain);
        config.insert(domain + QStringLiteral("/port"), port);
        config.insert(domain + QStringLiteral("/https"), flag(https_checked(table, row)));
    }
    config.insert(QStringLiteral("website/domain"), comma_list(domains));
    return true;
}

bool website_dialog_ce::check_certificates(config_map& config)
{
    const QTableWidget* table = ui->tableWidget_ssl;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QString prefix = QStringLiteral("证书管理：(%1)").arg(row + 1);
        const QString domain = cell_text(table, row, 0);
        const QString key = cell_text(table, row, 1);
        const QString pem = cell_text(table, row, 2);
        if (domain.isEmpty())
            return refuse(prefix + QStringLiteral("域名项不可为空"), QString());
        if (!is_domain(domain))
            return refuse(prefix + QStringLiteral("非法域名"), domain);
        if (!QFile::exists(key))
            return refuse(prefix + QStringLiteral("key不是有效路径"), key);
        if (!QFile::exists(pem))
            return refuse(prefix + QStringLiteral("pem不是有效路径"), pem);
        config.insert(domain + QStringLiteral("/ssl_key"), key);
        config.insert(domain + QStringLiteral("/ssl_pem"), pem);
    }
    return true;
}

bool website_dialog_ce::check_init_script(config_map& config)
{
    const QString script = ui->edit_scripts_init->text();
    if (!script.isEmpty() && !QFile::exists(ui->edit_website_dir->text() + QLatin1Char('/') + script))
        return refuse(QStringLiteral("初始化脚本不存在"), script);
    config.insert(QStringLiteral("website/Initialization_script"), script);
    return true;
}

bool website_dialog_ce::check_log(config_map& config)
{
    const bool enabled = ui->checkBox_log_enable->isChecked();
    if (enabled) {
        if (!make_dir(ui->edit_log_dir->text()))
            return refuse(QStringLiteral("日志目录不存在"), ui->edit_log_dir->text());
        if (ui->edit_log_filename->text().isEmpty())
            return refuse(QStringLiteral("日志文件名不可为空"), QString());
    }
    config.insert(QStringLiteral("log/enable"), flag(enabled));
    config.insert(QStringLiteral("log/dir"), ui->edit_log_dir->text());
    config.insert(QStringLiteral("log/name"), ui->edit_log_filename->text());
    config.insert(QStringLiteral("log/sqlite"), flag(ui->checkBox_log_sqlite->isChecked()));
    config.insert(QStringLiteral("website/direct_url_mapping"), flag(ui->checkBox_direct_url_mapping->isChecked()));
    config.insert(QStringLiteral("website/debug"), flag(ui->checkBox_debug->isChecked()));
    return true;
}

bool website_dialog_ce::check_session(config_map& config)
{
    const QString dir = ui->edit_session_dir->text();
    if (!make_dir(dir))
        return refuse(QStringLiteral("SESSION目录不存在"), dir);
    config.insert(QStringLiteral("website/session_dir"), dir);
    return true;
}

void website_dialog_ce::add_remaining_keys(config_map& config)
{
    config.insert(QStringLiteral("website/session_timeout_sec"),
                  QString::number(ui->spinBox_session_timeout->value()));
    config.insert(QStringLiteral("website/max_upload_size"), QString::number(ui->spinBox_max_upload_size->value()));
    config.insert(QStringLiteral("scripts/module_dir"), ui->edit_script_module->text());
    config.insert(QStringLiteral("website/default_index"),
                  comma_list(ui->textEdit_default->toPlainText().split(QLatin1Char('\n'))));
    config.insert(QStringLiteral("website/default_404"), ui->edit_404->text());
    config.insert(QStringLiteral("mgr/watch_dog"), flag(ui->checkBox_watch_dog->isChecked()));
}

void website_dialog_ce::store(const QString& name, const config_map& config)
{
    if (edit_mode) {
        if (!write_config(config))
            return;
        dialog_messagebox::show_warning(this, QStringLiteral("保存完成"), QStringLiteral("新配置需要重启网站后生效"));
        close();
        return;
    }

    website_manager* registry = website_manager::instance();
    if (!registry->rename(site->id, name)) {
        refuse(QStringLiteral("创建网站失败"), QString::fromStdString(registry->last_error()));
        return;
    }
    if (!write_config(config)) {
        // Back to a provisional site, so that a later attempt can take the
        // name again and closing the dialog still removes it.
        registry->rename(site->id, QString());
        return;
    }
    saved = true;
    dialog_messagebox::show_success(this, QStringLiteral("创建网站成功"), QString());
    close();
}

// The site record makes the site config directory before it writes; a file
// that still cannot be written is reported, never taken for saved.
bool website_dialog_ce::write_config(const config_map& config)
{
    if (site->save_config(config))
        return true;
    return refuse(QStringLiteral("保存配置失败"), site->config_path());
}
