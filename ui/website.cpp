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
#include <QScrollBar>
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

constexpr int row_height = 60;

} // namespace

website::website() : QWidget(nullptr), ui(new Ui::website)
{
    ui->setupUi(this);
    setup_table();
    connect(ui->btn_create, &QPushButton::clicked, this, &website::create_site);
    connect(ui->lineEdit_search, &QLineEdit::textChanged, this, &website::reload_list);
    connect(ui->checkBox_failed, &QCheckBox::toggled, this, &website::reload_list);
    connect(ui->tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this, &website::show_rows_in_view);
    ui->tableWidget->viewport()->installEventFilter(this);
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
    // Every row as high as its cells, without a row of them measured.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(row_height);
}

site_filter website::current_filter() const
{
    return {ui->lineEdit_search->text(), ui->checkBox_failed->isChecked()};
}

void website::reload_list()
{
    website_manager* registry = website_manager::instance();
    listed_generation = registry->generation();
    all_sites.clear();
    // A provisional site is the editor's until it is named.
    for (const auto& entry : registry->sites()) {
        if (!entry.second->name.isEmpty())
            all_sites.push_back(entry.second);
    }
    const site_filter filter = current_filter();
    const bool everything = !filter.failed_only && filter.text.trimmed().isEmpty();
    listed.clear();
    for (const auto& site : all_sites) {
        if (everything || filter.matches(site_facts_of(*site)))
            listed.push_back(site);
    }
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(0);
    table->setRowCount(static_cast<int>(listed.size()));
    counted_generation.reset();
    refresh_status();
}

void website::show_failed_only()
{
    const QSignalBlocker quiet_search(ui->lineEdit_search);
    const QSignalBlocker quiet_switch(ui->checkBox_failed);
    ui->lineEdit_search->clear();
    ui->checkBox_failed->setChecked(true);
    reload_list();
}

void website::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    show_rows_in_view();
}

bool website::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->tableWidget->viewport() && event->type() == QEvent::Resize)
        show_rows_in_view();
    return QWidget::eventFilter(watched, event);
}

std::pair<int, int> website::rows_in_view() const
{
    const QTableWidget* table = ui->tableWidget;
    const int rows = table->rowCount();
    // A hidden page has none in view; showing it builds them.
    if (rows == 0 || !table->isVisible())
        return {0, 0};
    const int first = std::max(0, table->rowAt(0));
    const int last = table->rowAt(table->viewport()->height() - 1);
    return {first, last < 0 ? rows : last + 1};
}

void website::show_rows_in_view()
{
    const auto [first, end] = rows_in_view();
    // One look at the process table for all rows.
    const process_scan_pass scan;
    for (int row = first; row < end; ++row) {
        if (auto* cell = qobject_cast<website_use*>(ui->tableWidget->cellWidget(row, 2)))
            cell->update_status();
        else
            build_row(row);
    }
}

void website::build_row(int row)
{
    const auto& site = listed[static_cast<std::size_t>(row)];
    QTableWidget* table = ui->tableWidget;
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
}

void website::refresh_status()
{
    // Sites created or deleted elsewhere (the command line) show up here
    // within a second of the monitor's pass.
    if (website_manager::instance()->generation() != listed_generation) {
        reload_list();
        return;
    }
    // One look at the process table for all sites, not one per stopped site.
    const process_scan_pass scan;
    // While no engine has started or ended since the last count, it stands;
    // only the rows in view look again (a start or stop under way shows
    // there).
    const std::uint64_t generation = process_table_generation();
    if (!counted_generation || *counted_generation != generation) {
        int stopped = 0;
        for (const auto& site : all_sites) {
            entity::website::clock::time_point as_of;
            // An engine started by hand, or by an earlier manager, is kept
            // running from now on, as its row would.
            if (site->is_running(&as_of))
                site->adopt(as_of);
            else
                ++stopped;
        }
        ui->label_top->setText(count_line(all_sites.size(), stopped));
        counted_generation = generation;
    }
    show_rows_in_view();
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
