// The site editor's buttons besides the table buttons and "确认": closing,
// the section list, the directory pickers, the open buttons, the
// initialisation script picker and the certificates' generation.

#include "app/local_authority.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_website_dialog_ce.h"
#include "ui/website_dialog_ce.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace {

// A path relative to the program's current directory counts as well; an
// empty field names nothing.
bool path_exists(const QString& path)
{
    // QFileInfo::exists is true for a file and for a directory alike, so the open buttons accept
    // either kind of path.
    return !path.isEmpty() && QFileInfo::exists(path);
}

void open_with_desktop(const QString& path)
{
    // fromLocalFile makes a file URL, so the desktop's default handler opens the file or folder;
    // the result of openUrl is not checked, so a failure shows nothing.
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void website_dialog_ce::connect_buttons()
{
    connect(ui->btn_close, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->btn_cancel, &QPushButton::clicked, this, &QDialog::close);
    // Row n of the section list selects page n of the tab widget, so the list and the pages must
    // stay in the same order.
    connect(ui->listWidget, &QListWidget::itemSelectionChanged, this,
            [this] { ui->tabWidget->setCurrentIndex(ui->listWidget->currentRow()); });

    connect_directory_picker(ui->btn_website_dir_select, QStringLiteral("请选择网站目录"), ui->edit_website_dir);
    connect_directory_picker(ui->btn_scripts_module_select, QStringLiteral("请选择模块目录"), ui->edit_script_module);
    connect_directory_picker(ui->btn_log_dir_select, QStringLiteral("请选择日志目录"), ui->edit_log_dir);
    connect_directory_picker(ui->btn_session_dir_select, QStringLiteral("请选择SESSION目录"), ui->edit_session_dir);

    connect_path_opener(ui->btn_website_dir_open, ui->edit_website_dir);
    connect_path_opener(ui->btn_scripts_module_open, ui->edit_script_module);
    connect_path_opener(ui->btn_log_dir_open, ui->edit_log_dir);
    connect_path_opener(ui->btn_session_dir_open, ui->edit_session_dir);

    connect(ui->btn_scripts_init_select, &QPushButton::clicked, this, &website_dialog_ce::choose_init_script);
    connect(ui->btn_scripts_init_open, &QPushButton::clicked, this, &website_dialog_ce::open_init_script);
    connect(ui->btn_ssl_generate, &QPushButton::clicked, this, &website_dialog_ce::generate_certificates);
}

void website_dialog_ce::connect_directory_picker(QPushButton* button, const QString& caption, QLineEdit* field)
{
    // A cancelled directory dialog returns an empty string, which path_exists rejects, so the
    // field keeps its previous text.
    connect(button, &QPushButton::clicked, this, [this, caption, field] {
        const QString chosen = QFileDialog::getExistingDirectory(this, caption, QString(), QFileDialog::ShowDirsOnly);
        if (path_exists(chosen))
            field->setText(chosen);
    });
}

void website_dialog_ce::connect_path_opener(QPushButton* button, QLineEdit* field)
{
    // An empty field or a path that does not exist makes the button do nothing, without a message.
    connect(button, &QPushButton::clicked, this, [field] {
        if (path_exists(field->text()))
            open_with_desktop(field->text());
    });
}

void website_dialog_ce::choose_init_script()
{
    const QString site_dir = ui->edit_website_dir->text();
    // The web root has to be an existing directory first, because it is both the folder the file
    // dialog starts in and the prefix the chosen script must carry.
    if (!QFileInfo(site_dir).isDir()) {
        dialog_messagebox::show_warning(this, QStringLiteral("请先设置正确的网站目录"), QString());
        return;
    }
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("请选择初始化脚本文件"), site_dir,
                                                        QStringLiteral("Lua(*.lua *.luac)"));
    if (chosen.isEmpty())
        return;
    // The field holds the script relative to the web root, so the script has
    // to lie below the web root exactly as it is written in its field.
    if (chosen.startsWith(site_dir, Qt::CaseSensitive) && QFile::exists(chosen))
        ui->edit_scripts_init->setText(chosen.mid(site_dir.size()));
    else
        dialog_messagebox::show_error(this, QStringLiteral("请勿选择非网站目录的LUA脚本文件"), QString());
}

void website_dialog_ce::open_init_script()
{
    const QString script = ui->edit_scripts_init->text();
    // The path is rebuilt from the web root field as it reads now, so changing the web root after
    // choosing the script makes this button look elsewhere.
    const QString path = ui->edit_website_dir->text() + QLatin1Char('/') + script;
    if (!script.isEmpty() && QFile::exists(path))
        open_with_desktop(path);
}

void website_dialog_ce::generate_certificates()
{
    QStringList https_domains;
    const QTableWidget* domains = ui->tableWidget_domain;
    // Column 0 holds the domain and column 2 a widget holding the https checkbox; a row lacking
    // either is skipped. A domain listed on several rows, for example on two ports, is collected
    // only once.
    for (int row = 0; row < domains->rowCount(); ++row) {
        const QWidget* cell = domains->cellWidget(row, 2);
        const QCheckBox* https = cell ? cell->findChild<QCheckBox*>() : nullptr;
        const QTableWidgetItem* domain = domains->item(row, 0);
        if (https && https->isChecked() && domain && !https_domains.contains(domain->text()))
            https_domains.append(domain->text());
    }
    if (https_domains.isEmpty()) {
        dialog_messagebox::show_warning(this, QStringLiteral("没有开启 https 的域名"),
                                        QStringLiteral("请先在域名列表中勾选 https"));
        return;
    }
    QTableWidget* certificates = ui->tableWidget_ssl;
    for (const QString& domain : https_domains) {
        // Certificates are issued one domain at a time. The first failure stops the loop with its
        // error, and rows already filled for earlier domains keep their new paths.
        const site_certificate made = issue_site_certificate(site->id, domain);
        if (!made.error.isEmpty()) {
            dialog_messagebox::show_error(this, QStringLiteral("生成证书失败"), made.error);
            return;
        }
        int row = 0;
        // This is a linear search for the certificate row whose domain cell matches exactly;
        // ending at rowCount means no row has that domain.
        while (row < certificates->rowCount()
               && !(certificates->item(row, 0) && certificates->item(row, 0)->text() == domain))
            ++row;
        // A domain without a certificate row gets a new row appended; an existing row keeps its
        // place and only its key and pem paths change.
        if (row == certificates->rowCount())
            add_certificate_row(domain, made.key_path, made.pem_path);
        else {
            certificates->item(row, 1)->setText(made.key_path);
            certificates->item(row, 2)->setText(made.pem_path);
        }
    }
    dialog_messagebox::show_success(this, QStringLiteral("证书已生成"),
                                    QStringLiteral("在设置页信任本地证书后，浏览器不再警告"));
}
