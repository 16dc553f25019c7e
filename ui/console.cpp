#include "ui/console.h"

#include "app/website_manager.h"
#include "ui/forms/ui_console.h"

#include <QLayout>

#include <string>
#include <vector>

namespace {

// A number wider than the one before (at first the placeholder "-") needs
// its card laid out again. The label asks for that, but a card whose
// request came while the page was hidden asks no more until it is shown
// anew, which left the count cut to the placeholder's width: the card is
// laid out here.
void show_number(QLabel* number, int value)
{
    number->setText(QString::number(value));
    number->parentWidget()->layout()->activate();
}

} // namespace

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
    show_number(ui->label_website_size, static_cast<int>(sites.size()));

    // The log database of each site that logs (the same file the site's
    // log viewer reads), in ascending order of id.
    error_count.request([sites] {
        std::vector<std::string> databases;
        for (const auto& entry : sites) {
            std::string path = entry.second->log_db_path();
            if (!path.empty())
                databases.push_back(std::move(path));
        }
        return databases;
    });
}

void console::slot_error_count(int count)
{
    show_number(ui->label_error_size, count);
}
