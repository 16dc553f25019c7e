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

#include <QElapsedTimer>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidgetItem>

#include <algorithm>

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
    list_sites();
    build_rest_later();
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
    list_sites();
    build_rows(listed.size());
}

void website::list_sites()
{
    ++build_turn;
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(0);
    listed.clear();
    next_row = 0;
    for (const auto& entry : website_manager::instance()->sites())
        listed.push_back(entry.second);
    table->setRowCount(static_cast<int>(listed.size()));

    // One look at the process table for all sites.
    const process_scan_pass scan;
    int stopped = 0;
    for (const auto& site : listed) {
        if (!site->is_running())
            ++stopped;
    }
    ui->label_top->setText(count_line(listed.size(), stopped));
}

void website::build_rows(std::size_t count)
{
    QTableWidget* table = ui->tableWidget;
    // One look at the process table for all rows.
    const process_scan_pass scan;
    for (const std::size_t end = std::min(listed.size(), next_row + count); next_row < end; ++next_row) {
        const auto& site = listed[next_row];
        const int row = static_cast<int>(next_row);
        auto* name_cell = new website_name_dir(site->id);
        auto* use_cell = new website_use();
        use_cell->site = site;
        use_cell->init_menu();
        use_cell->connect_actions();
        use_cell->update_status();

        auto* address = new QTableWidgetItem(site->access_address());
        address->setTextAlignment(Qt::AlignCenter);
        table->setCellWidget(row, 0, name_cell);
        table->setItem(row, 1, address);
        table->setCellWidget(row, 2, use_cell);
        table->setRowHeight(row, 60);
    }
    table->viewport()->update();
}

void website::build_rows_gradually()
{
    // Rows for about one frame per turn; the top rows, those in view, first.
    constexpr qint64 turn_ms = 15;
    QElapsedTimer turn;
    turn.start();
    const process_scan_pass scan;
    while (next_row < listed.size() && !turn.hasExpired(turn_ms))
        build_rows(1);
    if (next_row < listed.size())
        build_rest_later();
}

void website::build_rest_later()
{
    QTimer::singleShot(0, this, [this, own_turn = build_turn] {
        if (own_turn == build_turn)
            build_rows_gradually();
    });
}

void website::refresh_status()
{
    // The count line of a list still being built counts every site already.
    if (next_row < listed.size())
        return;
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
