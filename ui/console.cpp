#include "ui/console.h"

#include "app/site_filter.h"
#include "app/website_manager.h"
#include "tarn/qt/async_task.h"
#include "ui/forms/ui_console.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>

#include <algorithm>

#include <string>
#include <utility>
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
    : QWidget(nullptr), ui(new Ui::console), error_count([this](const dashboard_figures& counted) {
          // Posted before the count's signal: the chart is up to date by the
          // time the number shows.
          tarn::qt::post_call(this, [this, counted] { show_figures(counted); });
          emit sig_error_count(counted.unseen_errors);
      })
{
    ui->setupUi(this);
    ui->comboBox_site->addItem(QStringLiteral("全部网站"), -1);
    connect(ui->comboBox_site, qOverload<int>(&QComboBox::currentIndexChanged), this, &console::show_chosen_day);
    connect(this, &console::sig_error_count, this, &console::slot_error_count, Qt::QueuedConnection);
    connect(ui->pushButton_3, &QPushButton::clicked, this, &console::failed_sites_chosen);
    ui->frame_3->installEventFilter(this);
    // Only what is seen is recounted: the main window refreshes the page
    // when its entry is chosen.
    connect(&refresh_timer, &QTimer::timeout, this, [this] {
        if (isVisible())
            refresh();
    });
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
    show_number(ui->label_failed_size,
                static_cast<int>(std::count_if(sites.begin(), sites.end(),
                                               [](const auto& entry) { return start_failed(*entry.second); })));

    // The log database of each site that logs (the same file the site's
    // log viewer reads), in ascending order of id.
    error_count.request([sites] {
        std::vector<log_source> logs;
        for (const auto& entry : sites) {
            std::string path = entry.second->log_db_path();
            if (!path.empty())
                logs.push_back({entry.first, std::move(path)});
        }
        return logs;
    });
}

bool console::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->frame_3 && event->type() == QEvent::MouseButtonRelease)
        emit failed_sites_chosen();
    return QWidget::eventFilter(watched, event);
}

void console::show_figures(const dashboard_figures& counted)
{
    figures = counted;
    list_sites_in_selector();
    show_chosen_day();
}

void console::list_sites_in_selector()
{
    QComboBox* selector = ui->comboBox_site;
    const website_manager::site_map_type sites = website_manager::instance()->sites();
    std::vector<std::pair<int, QString>> wanted;
    for (const auto& day : figures.days) {
        const auto site = sites.find(day.first);
        if (site != sites.end())
            wanted.emplace_back(day.first, site->second->name);
    }
    std::vector<std::pair<int, QString>> listed;
    for (int i = 1; i < selector->count(); ++i)
        listed.emplace_back(selector->itemData(i).toInt(), selector->itemText(i));
    if (listed == wanted)
        return;
    const int chosen = selector->currentData().toInt();
    const QSignalBlocker quiet(selector);
    while (selector->count() > 1)
        selector->removeItem(1);
    for (const auto& [id, name] : wanted)
        selector->addItem(name, id);
    // A chosen site that no longer logs gives way to all sites.
    selector->setCurrentIndex(std::max(0, selector->findData(chosen)));
}

void console::show_chosen_day()
{
    const int chosen = ui->comboBox_site->currentData().toInt();
    day_counts shown{};
    bool has_logs = false;
    for (const auto& [id, day] : figures.days) {
        if (chosen != -1 && id != chosen)
            continue;
        has_logs = true;
        for (std::size_t hour = 0; hour < shown.size(); ++hour) {
            shown[hour].requests += day[hour].requests;
            shown[hour].errors += day[hour].errors;
        }
    }
    ui->chart_activity->show_day(shown, figures.as_of, has_logs);
}

void console::slot_error_count(int count)
{
    show_number(ui->label_error_size, count);
}
