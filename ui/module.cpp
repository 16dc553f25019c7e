/*
 * Runs the module page: on the first pass of the event loop a worker downloads the catalogue, and
 * catalogue_fetched parses it into `catalogue`. `catalogue_settled` then lets rebuild_rows replace
 * the placeholder rows with one module_line per entry of the checked groups. Each checkbox change
 * rebuilds from the parsed catalogue without downloading again. A one-second timer polls each
 * row's install state for the header count, because rows do not report changes.
 */
#include "ui/module.h"

#include "app/download_server.h"
#include "app/module_entry.h"
#include "tarn/http_client.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_module.h"
#include "ui/list_table.h"
#include "ui/module_line.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QTimer>
#include <QUrl>

#include <new>
#include <utility>

module::module() :QWidget(nullptr), ui(new Ui::module)
{
    ui->setupUi(this);
    setup_table();
    // A toggle made before the download ends is dropped by the catalogue_settled gate; the first
    // rebuild after it reads the checkboxes as they stand then.
    connect(ui->checkBox_luamodule, &QCheckBox::stateChanged, this, &module::rebuild_rows);
    connect(ui->checkBox_other, &QCheckBox::stateChanged, this, &module::rebuild_rows);
    connect(ui->btn_create, &QPushButton::clicked, this, &module::_on_btn_create_clicked);
    connect(&timer, &QTimer::timeout, this, &module::update_count);
    // At 1000 ms, an install or removal made in a row shows in the header within about a second.
    timer.start(1000);
    // Once the window is up: the worker's start costs processor time the
    // window's first appearance needs.
    QTimer::singleShot(0, this, &module::load_catalogue);
}

module::~module()
{
    delete ui;
}

void module::setup_table()
{
    // One column of rows that draw themselves, under no header.
    setup_list_table(ui->tableWidget, {QString()});
    ui->tableWidget->horizontalHeader()->hide();
}

void module::load_catalogue()
{
    tarn::qt::run_then_callback(
        this,
        [] {
            // Starts out as a failure, so any path that does not reach a successful get reports
            // "not fetched".
            std::pair<bool, QByteArray> answer{false, QByteArray()};
            try {
                tarn::http_client client;
                // The download server's document cap bounds how much body the client keeps.
                client.set_body_limit(download_server::max_document_bytes);
                answer.first = client.get(download_server::module_catalogue_url());
                if (answer.first)
                    answer.second = QByteArray(client.body().data(), static_cast<int>(client.body().length()));
            } catch (const std::bad_alloc&) {
                answer.first = false;
            }
            return answer;
        },
        [this](const std::pair<bool, QByteArray>& answer) { catalogue_fetched(answer.first, answer.second); });
}

void module::catalogue_fetched(bool fetched, const QByteArray& body)
{
    // Set on failure too, so a later checkbox change rebuilds from the unparsed catalogue instead
    // of keeping the placeholder rows.
    catalogue_settled = true;
    if (!fetched) {
        // A second later, as it always came.
        QTimer::singleShot(1000, this, [] {
            dialog_messagebox::show_error(tarn::qt::find_object("ui_main"), QStringLiteral("扩展模块加载失败"),
                                          QStringLiteral("请检查本地网络或稍后再试"));
        });
        return;
    }
    // Text that is not JSON leaves the catalogue empty: no rows. The status
    // is not looked at.
    catalogue.parse(body.constData(), static_cast<std::size_t>(body.size()));
    rebuild_rows();
}

std::vector<std::string> module::shown_groups() const
{
    // "velquin" always comes first and the checked groups follow in checkbox order; with both
    // boxes checked the table lists velquin, lua and then other rows.
    std::vector<std::string> groups{"velquin"};
    if (ui->checkBox_luamodule->isChecked())
        groups.push_back("lua");
    if (ui->checkBox_other->isChecked())
        groups.push_back("other");
    return groups;
}

void module::rebuild_rows()
{
    // The placeholder rows stay until the catalogue's download has ended.
    if (!catalogue_settled)
        return;
    const std::vector<std::string> groups = shown_groups();
    // Summed first so that the table is sized once; 3 velquin entries and 2 lua entries give 5
    // rows.
    std::size_t count = 0;
    for (const std::string& group : groups)
        count += catalogue[group].size();

    QTableWidget* table = ui->tableWidget;
    // Rows past `count` are dropped. setCellWidget below replaces, and Qt deletes, any earlier row
    // widget, so every rebuild makes new rows that fetch their icons again.
    table->setRowCount(static_cast<int>(count));
    int row = 0;
    for (const std::string& group : groups) {
        tarn::json& entries = catalogue[group];
        for (std::size_t i = 0; i < entries.size(); ++i) {
            table->setCellWidget(row, 0, new module_line(read_module_entry(group, entries[i])));
            table->setRowHeight(row, 60);
            ++row;
        }
    }
}

void module::update_count()
{
    const QTableWidget* table = ui->tableWidget;
    int installed = 0;
    for (int row = 0; row < table->rowCount(); ++row) {
        // Placeholder rows have no cell widget, so the cast yields null and they count as not
        // installed, though they still count toward the total.
        const auto* line = qobject_cast<const module_line*>(table->cellWidget(row, 0));
        if (line && line->is_installed())
            ++installed;
    }
    ui->label_top->setText(
        QStringLiteral("<html><head/><body><p>共有 <span style=\"font-weight:600; color:#00aa00; \">")
        + QString::number(table->rowCount())
        + QStringLiteral("</span> 个模块，已安装 <span style=\"font-weight:600; color:#00aa00;\">")
        + QString::number(installed) + QStringLiteral("</span> 个</p></body></html>"));
}

void module::_on_btn_create_clicked()
{
    // Opens the module guide in the desktop's default handler for URLs.
    QDesktopServices::openUrl(QUrl(QString::fromStdString(download_server::module_guide_url())));
}
