#include "ui/website.h"

#include "app/process_index.h"
#include "app/website_manager.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_website.h"
#include "ui/list_table.h"
#include "ui/website_dialog_ce.h"
#include "ui/website_name_dir.h"
#include "ui/website_use.h"

#include <QHeaderView>
#include <QStringList>
#include <QTableWidgetItem>

namespace {

QString count_line(std::size_t sites, int stopped)
{
    return QStringLiteral("<html><head/><body><p>共有 <span style=\" font-weight:600; color:#00aa00;\">%1</span>"
                          " 个站点，其中 <span style=\" font-weight:600; color:#ff2600;\">%2</span>"
                          " 个未运行</p></body></html>")
        .arg(sites)
        .arg(stopped);
}

} // namespace

website::website() : QWidget(nullptr), ui(new Ui::website)
{
    ui->setupUi(this);
    setup_table();
    connect(ui->btn_create, &QPushButton::clicked, this, &website::create_site);
    connect(&status_timer, &QTimer::timeout, this, &website::refresh_status);
    status_timer.start(1000);
    reload_list();
}

website::~website()
{
    delete ui;
}

void website::setup_table()
{
    QTableWidget* table = ui->tableWidget;
    setup_list_table(
        table, {QStringLiteral("                 网站名称"), QStringLiteral("域名"), QStringLiteral("状态与操作")});
    table->horizontalHeaderItem(0)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QHeaderView* header = table->horizontalHeader();
    header->setFixedHeight(25);
    header->setStyleSheet(QStringLiteral("QHeaderView::section{font:9pt \"微软雅黑\";font-weight:normal;color:#666666;"
                                         "background-color:#F5F5F5;border:none;}"));
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(1, 200);
    header->resizeSection(2, 115);
}

void website::reload_list()
{
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(0);
    website_manager* registry = website_manager::instance();
    const website_manager::site_map_type sites = registry->sites();
    table->setRowCount(static_cast<int>(sites.size()));

    // One look at the process table for all rows.
    const process_scan_pass scan;
    int row = 0;
    int stopped = 0;
    for (const auto& [id, site] : sites) {
        auto* name_cell = new website_name_dir(id);
        auto* use_cell = new website_use();
        use_cell->site = site;
        use_cell->init_menu();
        use_cell->connect_actions();
        if (!use_cell->update_status())
            ++stopped;

        auto* address = new QTableWidgetItem(site->access_address());
        address->setTextAlignment(Qt::AlignCenter);
        table->setCellWidget(row, 0, name_cell);
        table->setItem(row, 1, address);
        table->setCellWidget(row, 2, use_cell);
        table->setRowHeight(row, 60);
        ++row;
    }

    ui->label_top->setText(count_line(sites.size(), stopped));
    table->viewport()->update();
}

void website::refresh_status()
{
    const int rows = ui->tableWidget->rowCount();
    // One look at the process table for all rows, not one per stopped site.
    const process_scan_pass scan;
    int stopped = 0;
    for (int row = 0; row < rows; ++row) {
        auto* cell = qobject_cast<website_use*>(ui->tableWidget->cellWidget(row, 2));
        if (cell != nullptr && !cell->update_status())
            ++stopped;
    }
    ui->label_top->setText(count_line(static_cast<std::size_t>(rows), stopped));
}

void website::create_site()
{
    QWidget* main_window = tarn::qt::find_object("ui_main");
    website_manager* registry = website_manager::instance();
    const auto provisional = registry->add(QString());
    if (!provisional) {
        dialog_messagebox::show_error(main_window, QStringLiteral("创建网站失败"),
                                      QString::fromStdString(registry->last_error()));
        return;
    }
    website_dialog_ce editor(main_window);
    editor.open_site(provisional->id, false);
    // Queued before the editor goes: an unsaved editor removes its site on
    // destruction, well before the rebuild runs.
    QTimer::singleShot(100, this, &website::reload_list);
}
