#include "ui/console.h"

#include "app/website_manager.h"
#include "ui/forms/ui_console.h"

#include <string>
#include <vector>

console::console()
    : QWidget(nullptr), ui(new Ui::console), error_count([this](int count) { emit sig_error_count(count); })
{
    ui->setupUi(this);
    connect(this, &console::sig_error_count, this, &console::slot_error_count, Qt::QueuedConnection);
    connect(&refresh_timer, &QTimer::timeout, this, &console::refresh);
    refresh_timer.start(3000);
}

console::~console()
{
    delete ui;
}

void console::refresh()
{
    const website_manager::site_map_type sites = website_manager::instance()->sites();
    ui->label_website_size->setText(QString::number(sites.size()));

    // The log database of each site that logs (the same file the site's
    // log viewer reads), in ascending order of id.
    std::vector<std::string> databases;
    for (const auto& entry : sites) {
        std::string path = entry.second->log_db_path();
        if (!path.empty())
            databases.push_back(std::move(path));
    }
    error_count.request(std::move(databases));
}

void console::slot_error_count(int count)
{
    ui->label_error_size->setText(QString::number(count));
}
