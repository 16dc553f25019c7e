/*
 * Dialog for creating or editing a site: a frameless window whose section list picks pages of a
 * tab widget with hidden tabs. open_site looks the site up, sets create or edit mode, fills the
 * form from stored or default values and runs the dialog modally. In create mode the site is a
 * provisional registry entry, and the destructor removes it unless saved is set. Typing a name
 * resets the log and session directories. In create mode it also keeps the first domain row on the
 * name's default until the user edits or deletes that row.
 */
#include "ui/website_dialog_ce.h"

#include "app/site_address.h"
#include "app/site_form_defaults.h"
#include "app/website_manager.h"
#include "ui/center_over.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_website_dialog_ce.h"
#include "ui/list_table.h"
#include "ui/menu_list.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidgetItem>
#include <QStringList>
#include <QTabBar>
#include <QTableWidgetItem>

namespace {

struct section_entry {
    const char* text;
    const char* icon;
};

// Row i of the section list shows page i.
const section_entry sections[] = {
    {"基本配置", "://icon_create_website_base.png"},    {"SSL证书", "://icon_create_website_domain.png"},
    {"LUA脚本", "://icon_create_website_lua.png"},      {"网站日志", "://icon_create_website_log.png"},
    {"默认页面", "://icon_create_website_default.png"}, {"SESSION", "://icon_create_website_session.png"},
    {"其它", "://icon_create_website_other.png"},
};

// Does the plain-table setup and adds this dialog's header and cell styles; only the first
// column's header is left-aligned.
void setup_table(QTableWidget* table, const QStringList& headers)
{
    setup_plain_table(table, headers);
    table->horizontalHeader()->setStyleSheet(QString::fromUtf8(form_styles::table_header));
    table->setStyleSheet(
        QStringLiteral("QTableWidget{border:0;outline: none;color: rgb(90, 90, 90); }QTableWidget::item:selected { "
                       "background-color: #F2F2F2; outline: none;\tcolor: rgb(90, 90, 90); }"));
    table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// The https cell of a domain row: a check box centred between two stretches.
QWidget* https_cell(bool checked)
{
    auto* cell = new QWidget();
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* box = new QCheckBox(cell);
    box->setStyleSheet(QString::fromUtf8(website_dialog_ce_styles::check_box));
    box->setChecked(checked);
    layout->addStretch();
    layout->addWidget(box);
    layout->addStretch();
    return cell;
}

// A null entry leaves its cell without an item, as the https column does; the appended row is then
// selected.
void append_selected_row(QTableWidget* table, QTableWidgetItem* items[3])
{
    const int row = table->rowCount();
    table->insertRow(row);
    for (int column = 0; column < 3; ++column) {
        if (items[column])
            table->setItem(row, column, items[column]);
    }
    table->selectRow(row);
}

void remove_current_row(QTableWidget* table)
{
    if (table->currentRow() >= 0)
        table->removeRow(table->currentRow());
}

} // namespace

// Only stores center_on; positioning and showing wait for open_site, and until it finds a site the
// destructor has nothing to remove.
website_dialog_ce::website_dialog_ce(QWidget* center_on)
    : tarn::qt::Widget<QDialog>(nullptr), ui(new Ui::website_dialog_ce), center_on(center_on), edit_mode(0),
      saved(false)
{
    ui->setupUi(this);
    prepare_form();
    connect_buttons();
}

website_dialog_ce::~website_dialog_ce()
{
    // Only a create-mode site that was never saved is removed; an edit leaves the registered site
    // alone.
    if (!saved && edit_mode == 0 && site)
        website_manager::instance()->remove(site->id);
    delete ui;
}

void website_dialog_ce::prepare_form()
{
    make_frameless(30);
    use_desktop_icon(windowIcon());
    cast_shadow();

    ui->tabWidget->tabBar()->hide();
    ui->tabWidget->setStyleSheet(QStringLiteral("QTabWidget{\n\tborder:0;\n\tborder-radius:0;\n\tbackgroud:white;\n}\n"
                                                "QTabWidget::pane {\n\tborder: 0;background:white;}"));

    for (const section_entry& section : sections) {
        auto* item = new QListWidgetItem(ui->listWidget);
        item->setSizeHint(QSize(145, 40));
        ui->listWidget->setItemWidget(item,
                                      new menu_list(QString::fromUtf8(section.text), QString::fromUtf8(section.icon)));
    }
    ui->listWidget->setCurrentRow(0);

    setup_table(ui->tableWidget_domain, {QStringLiteral("域名"), QStringLiteral("端口"), QStringLiteral("https")});
    ui->tableWidget_domain->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
    ui->tableWidget_domain->horizontalHeader()->resizeSection(1, 80);
    setup_table(ui->tableWidget_ssl, {QStringLiteral("域名"), QStringLiteral("Key路径"), QStringLiteral("Pem路径")});
    // Any change to a first-row cell that the dialog did not make itself stops that row following
    // the name.
    connect(ui->tableWidget_domain, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_domain && item->row() == 0)
            domain_follows_name = false;
    });

    // The module directory follows the engine's installation; the user does
    // not choose it.
    ui->edit_script_module->hide();
    ui->btn_scripts_module_open->hide();
    ui->btn_scripts_module_select->hide();
    ui->label_module->hide();

    // load_form's setChecked emits stateChanged only when the state changes, so this call matches
    // the log fields' enabled state to the box in the other case.
    on_checkBox_log_enable_stateChanged(ui->checkBox_log_enable->checkState());
}

// An unknown id returns without showing anything; otherwise this blocks in exec() until the dialog
// closes.
void website_dialog_ce::open_site(std::int32_t site_id, bool edit)
{
    site = website_manager::instance()->find(site_id);
    if (!site)
        return;
    // site and edit_mode are set before load_form, because setting the name there can run
    // on_edit_website_name_textChanged, which reads both.
    edit_mode = edit;

    center_over(this, center_on);

    ui->label_title->setText(edit_mode ? QStringLiteral("编辑网站") : QStringLiteral("创建网站"));
    ui->edit_website_name->setEnabled(!edit_mode);
    setWindowTitle(ui->label_title->text());

    load_form();
    exec();
}

void website_dialog_ce::load_form()
{
    // Edit mode shows the site's stored settings; create mode shows the defaults for a new site.
    const site_form form = edit_mode ? stored_site_form(*site) : new_site_form(*site);
    ui->edit_website_name->setText(form.name);
    ui->edit_website_dir->setText(form.site_dir);
    for (const site_form::domain_row& row : form.domains)
        add_domain_row(row.domain, row.port, row.https);
    for (const site_form::certificate_row& row : form.certificates)
        add_certificate_row(row.domain, row.key, row.pem);
    ui->edit_scripts_init->setText(form.init_script);
    ui->checkBox_log_enable->setChecked(form.log_enabled);
    // These are set after the name, so any log and session directories the name handler wrote are
    // replaced by the form's values.
    ui->edit_log_dir->setText(form.log_dir);
    ui->edit_log_filename->setText(form.log_name);
    ui->checkBox_log_sqlite->setChecked(form.log_sqlite);
    ui->checkBox_direct_url_mapping->setChecked(form.direct_url_mapping);
    ui->checkBox_debug->setChecked(form.debug);
    ui->edit_session_dir->setText(form.session_dir);
    ui->spinBox_session_timeout->setValue(form.session_timeout_sec);
    ui->spinBox_max_upload_size->setValue(form.max_upload_size);
    ui->edit_script_module->setText(form.module_dir);
    ui->textEdit_default->setPlainText(form.default_pages);
    ui->edit_404->setText(form.default_404);
    ui->checkBox_watch_dog->setChecked(form.watch_dog);
}

void website_dialog_ce::add_domain_row(const QString& domain, const QString& port, bool https)
{
    auto* port_item = new QTableWidgetItem(port);
    port_item->setTextAlignment(Qt::AlignCenter);
    // The https column is a cell widget, not an item, so its slot is null and the widget goes on
    // the row just appended.
    QTableWidgetItem* items[3] = {new QTableWidgetItem(domain), port_item, nullptr};
    append_selected_row(ui->tableWidget_domain, items);
    ui->tableWidget_domain->setCellWidget(ui->tableWidget_domain->rowCount() - 1, 2, https_cell(https));
}

void website_dialog_ce::add_certificate_row(const QString& domain, const QString& key, const QString& pem)
{
    QTableWidgetItem* items[3] = {new QTableWidgetItem(domain), new QTableWidgetItem(key), new QTableWidgetItem(pem)};
    append_selected_row(ui->tableWidget_ssl, items);
}

void website_dialog_ce::on_btn_domain_add_clicked()
{
    add_domain_row(QString(), QString(), false);
}

void website_dialog_ce::on_btn_domain_delete_clicked()
{
    // Deleting the first row ends the name-following; otherwise the next name change would
    // overwrite whichever row moved up.
    if (ui->tableWidget_domain->currentRow() == 0)
        domain_follows_name = false;
    remove_current_row(ui->tableWidget_domain);
}

void website_dialog_ce::on_btn_ssl_add_clicked()
{
    add_certificate_row(QString(), QString(), QString());
}

void website_dialog_ce::on_btn_ssl_delete_clicked()
{
    remove_current_row(ui->tableWidget_ssl);
}

void website_dialog_ce::on_checkBox_log_enable_stateChanged(int)
{
    const bool enabled = ui->checkBox_log_enable->isChecked();
    ui->edit_log_dir->setEnabled(enabled);
    ui->edit_log_filename->setEnabled(enabled);
}

void website_dialog_ce::on_edit_website_name_textChanged(const QString&)
{
    // Any name change resets both directories to new_site_form's defaults. In edit mode the name
    // field is disabled, so only load_form's setText can run this, and load_form then writes the
    // stored values.
    const site_form defaults = new_site_form(*site);
    ui->edit_log_dir->setText(defaults.log_dir);
    ui->edit_session_dir->setText(defaults.session_dir);
    if (!edit_mode)
        fill_domain_from_name();
}

// Keeps the first domain row on the typed name's default. It adds the row to an empty table;
// otherwise it rewrites the row's domain and port and leaves https alone.
void website_dialog_ce::fill_domain_from_name()
{
    QTableWidget* table = ui->tableWidget_domain;
    if (!domain_follows_name)
        return;
    // Looked for once: the ports in use do not change while the name is typed.
    if (suggested_port == 0)
        suggested_port = first_free_port(*website_manager::instance(), site->id);
    const site_form::domain_row row = default_domain_row(ui->edit_website_name->text(), site->id, suggested_port);
    // Marks these writes as the dialog's own, so the itemChanged handler keeps domain_follows_name
    // set.
    filling_domain = true;
    if (table->rowCount() == 0) {
        add_domain_row(row.domain, row.port, row.https);
    } else {
        // Rows come only from add_domain_row, which always gives columns 0 and 1 items, so both
        // exist here.
        table->item(0, 0)->setText(row.domain);
        table->item(0, 1)->setText(row.port);
    }
    filling_domain = false;
}
