#include "ui/website_dialog_log.h"

#include "app/website_manager.h"
#include "engine/contract.h"
#include "tarn/qt/async_task.h"
#include "ui/center_over.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_website_dialog_log.h"
#include "ui/list_table.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDateTime>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <QVariant>

#include <algorithm>

#include <string>

namespace {

struct type_look {
    const char* label;
    const char* colour;
};

// Labels are eight characters each, so the column reads as aligned text.
type_look look_of(int type)
{
    using engine::log_type;
    switch (static_cast<log_type>(type)) {
    case log_type::success:
        return {"[SUCC ] ", "#1d953f"};
    case log_type::info:
        return {"[INFO ] ", "#000000"};
    case log_type::error:
        return {"[ERROR] ", "#E3170D"};
    case log_type::warn:
        return {"[WARN ] ", "#FF8000"};
    case log_type::debug:
        return {"[DEBUG] ", "#8A2BE2"};
    case log_type::lua:
        return {"[LUA  ] ", "#0000FF"};
    }
    return {"[NONE ] ", "#CCCCCC"};
}

const char* const time_format = "yyyy-MM-dd HH:mm:ss";

// The columns after the content: a request's facts.
enum request_column { client_column = 3, status_column, bytes_column, duration_column };

// While a copied cell shows its notice: the text to put back, and which copy
// the notice belongs to.
const int copied_text_role = Qt::UserRole + 1;
const int copy_token_role = Qt::UserRole + 2;

} // namespace

website_dialog_log::website_dialog_log(QWidget* center_on)
    : tarn::qt::Widget<QDialog>(nullptr), ui(new Ui::website_dialog_log), center_on(center_on), filter_buttons{},
      filter_type(0), last_id(0), copy_count(0), last_sent(0), last_answered(0), latest_query(0), filled(0)
{
    worker = std::make_unique<log_view_worker>([this](std::shared_ptr<log_view_answer> answer) {
        // Runs on the worker's thread; the destructor joins it before the
        // dialog's object goes, and takes queued answers with it.
        tarn::qt::post_call(this, [this, answer] { show_answer(answer); });
    });
    ui->setupUi(this);
    prepare();
    connect(ui->tableWidget, &QTableWidget::doubleClicked, this, &website_dialog_log::copy_cell);
    connect(ui->btn_close, &QPushButton::clicked, this, [this] { close(); });
    connect(ui->checkBox_autoupdate, &QCheckBox::stateChanged, this, &website_dialog_log::on_autoupdate_changed);
    connect(&refresh_timer, &QTimer::timeout, this, &website_dialog_log::poll_new_rows);
    refresh_timer.start(1000);
    search_timer.setSingleShot(true);
    search_timer.setInterval(300);
    connect(ui->lineEdit_search, &QLineEdit::textChanged, &search_timer, qOverload<>(&QTimer::start));
    connect(&search_timer, &QTimer::timeout, this, &website_dialog_log::on_btn_select_clicked);
}

website_dialog_log::~website_dialog_log()
{
    worker.reset();
    delete ui;
}

void website_dialog_log::open_for(std::int32_t site_id, QWidget* center_on)
{
    website_dialog_log dialog(center_on);
    dialog.site = website_manager::instance()->find(site_id);
    dialog.center();
    dialog.on_btn_select_clicked();
    dialog.exec();
}

void website_dialog_log::center()
{
    center_over(this, center_on);
}

void website_dialog_log::prepare()
{
    // The drag band covers the title bar and the tool bar.
    make_frameless(65);
    use_desktop_icon(windowIcon());
    cast_shadow();
    setWindowTitle(QStringLiteral("日志"));

    filter_buttons = {ui->btn_all, ui->btn_error, ui->btn_warn, ui->btn_normal, ui->btn_success, ui->btn_lua};
    using engine::log_type;
    const int types[] = {-1,
                         static_cast<int>(log_type::error),
                         static_cast<int>(log_type::warn),
                         static_cast<int>(log_type::info),
                         static_cast<int>(log_type::success),
                         static_cast<int>(log_type::lua)};
    for (std::size_t i = 0; i < filter_buttons.size(); ++i) {
        filter_buttons[i]->setProperty("type", types[i]);
        connect(filter_buttons[i], &QPushButton::clicked, this, &website_dialog_log::_on_set_selected_button);
    }
    // Selects "全部"; without a site yet its range query only empties the
    // table.
    emit ui->btn_all->clicked();

    setup_table();

    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimeEdit_start->setDateTime(now.addDays(-1));
    ui->dateTimeEdit_end->setDateTime(now);
}

void website_dialog_log::setup_table()
{
    QTableWidget* table = ui->tableWidget;
    setup_plain_table(table,
                      {QStringLiteral("类型"), QStringLiteral("时间"), QStringLiteral("内容"),
                       QStringLiteral("客户端地址"), QStringLiteral("状态"), QStringLiteral("发送字节"),
                       QStringLiteral("耗时")});
    // The content column takes what the others leave.
    const std::pair<int, int> widths[] = {
        {0, 100}, {1, 200}, {client_column, 120}, {status_column, 50}, {bytes_column, 80}, {duration_column, 70}};
    for (const auto& [column, width] : widths) {
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Fixed);
        table->horizontalHeader()->resizeSection(column, width);
    }
    table->horizontalHeader()->setStyleSheet(QString::fromUtf8(form_styles::table_header));
    table->setStyleSheet(QString::fromUtf8(form_styles::table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeaderItem(2)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void website_dialog_log::_on_set_selected_button()
{
    auto* chosen = qobject_cast<QPushButton*>(sender());
    for (QPushButton* button : filter_buttons) {
        if (button == chosen) {
            button->setStyleSheet(QString::fromUtf8(website_dialog_log_styles::selected_filter));
            filter_type = button->property("type").toInt();
        } else {
            button->setStyleSheet(QString::fromUtf8(website_dialog_log_styles::unselected_filter));
        }
    }
    on_btn_select_clicked();
}

void website_dialog_log::on_btn_select_clicked()
{
    ui->tableWidget->setRowCount(0);
    // Whatever an earlier query still brings, or has not yet put in, no
    // longer counts.
    filling.reset();
    latest_query = last_sent + 1;
    if (!site) {
        last_sent = last_answered = latest_query;
        return;
    }
    log_view_request request;
    request.kind = log_view_request::range;
    request.filter_type = filter_type;
    request.mark_seen = filter_type == -1;
    request.search = ui->lineEdit_search->text().toStdString();
    request.start = ui->dateTimeEdit_start->dateTime().toString(time_format).toStdString();
    request.end = ui->dateTimeEdit_end->dateTime().toString(time_format).toStdString();
    send(std::move(request));
}

void website_dialog_log::poll_new_rows()
{
    // A poll while an answer is on its way would start from a last id that
    // answer is about to move.
    if (!site || !ui->checkBox_autoupdate->isChecked() || querying())
        return;
    log_view_request request;
    request.kind = log_view_request::poll;
    request.filter_type = filter_type;
    request.last_id = last_id;
    request.search = ui->lineEdit_search->text().toStdString();
    send(std::move(request));
}

bool website_dialog_log::querying() const
{
    return last_answered != last_sent || filling;
}

void website_dialog_log::send(log_view_request request)
{
    request.sequence = ++last_sent;
    request.database_path = site->log_db_path();
    worker->request(std::move(request));
}

void website_dialog_log::show_answer(std::shared_ptr<log_view_answer> answer)
{
    // A request the worker replaced by a newer one is never answered; the
    // newest is, so the numbers meet again.
    last_answered = std::max(last_answered, answer->sequence);
    // Asked before the latest range query: superseded, be it a range query
    // or a poll.
    if (answer->sequence < latest_query)
        return;
    filling = std::move(answer);
    filled = 0;
    fill_some_rows();
}

void website_dialog_log::fill_some_rows()
{
    if (!filling)
        return;
    // A range query's rows go into the table emptied when it was asked for;
    // a poll's are appended. A thousand rows at once would hold the window
    // for tens of milliseconds, so they go in by the hundred, one turn of
    // the event loop each.
    QTableWidget* table = ui->tableWidget;
    const int first = table->rowCount();
    const std::size_t count = std::min<std::size_t>(100, filling->entries.size() - filled);
    table->setRowCount(first + static_cast<int>(count));
    for (std::size_t i = 0; i < count; ++i)
        append_entry(first + static_cast<int>(i), filling->entries[filled + i]);
    filled += count;
    table->scrollToBottom();
    if (filled == filling->entries.size())
        filling.reset();
    else
        QTimer::singleShot(0, this, &website_dialog_log::fill_some_rows);
}

void website_dialog_log::append_entry(int table_row, const log_view_entry& entry)
{
    last_id = entry.id;
    append_log_row(table_row, entry.type, QString::fromStdString(entry.create_at),
                   QString::fromStdString(entry.content));
    const std::pair<int, QString> facts[] = {
        {client_column, QString::fromStdString(entry.client_addr)},
        {status_column, QString::fromStdString(entry.status)},
        {bytes_column, QString::fromStdString(entry.bytes_sent)},
        {duration_column, entry.duration_ms.empty() ? QString() : QString::fromStdString(entry.duration_ms + " ms")}};
    for (const auto& [column, text] : facts) {
        auto* cell = new QTableWidgetItem(text);
        cell->setTextAlignment(Qt::AlignCenter);
        ui->tableWidget->setItem(table_row, column, cell);
    }
}

void website_dialog_log::append_log_row(int row, int type, const QString& time, const QString& content)
{
    const type_look look = look_of(type);
    auto* label = new QTableWidgetItem(QString::fromUtf8(look.label));
    label->setForeground(QColor(QString::fromUtf8(look.colour)));
    label->setTextAlignment(Qt::AlignCenter);
    QFont bold = label->font();
    bold.setWeight(75);
    label->setFont(bold);
    ui->tableWidget->setItem(row, 0, label);

    auto* stamp = new QTableWidgetItem(time);
    stamp->setTextAlignment(Qt::AlignCenter);
    ui->tableWidget->setItem(row, 1, stamp);

    auto* text = new QTableWidgetItem(content);
    text->setToolTip(content);
    ui->tableWidget->setItem(row, 2, text);
}

void website_dialog_log::on_autoupdate_changed(int state)
{
    const bool by_hand = state == Qt::Unchecked;
    ui->dateTimeEdit_start->setEnabled(by_hand);
    ui->dateTimeEdit_end->setEnabled(by_hand);
    ui->btn_select->setEnabled(by_hand);
}

void website_dialog_log::copy_cell(const QModelIndex& index)
{
    QTableWidgetItem* item = ui->tableWidget->item(index.row(), index.column());
    if (!item)
        return;
    // A cell copied again while it shows the notice still copies its entry.
    const QVariant pending = item->data(copied_text_role);
    const QString text = pending.isValid() ? pending.toString() : item->text();
    QApplication::clipboard()->setText(text);

    const std::uint64_t token = ++copy_count;
    item->setData(copied_text_role, text);
    item->setData(copy_token_role, QVariant::fromValue<qulonglong>(token));
    item->setText(QStringLiteral("[已复制到剪辑版]"));

    const int row = index.row();
    const int column = index.column();
    // Bound to the dialog: no restore once it is gone. The token check skips
    // a cell that a refill replaced or a later copy took over.
    QTimer::singleShot(1500, this, [this, row, column, token] {
        QTableWidgetItem* cell = ui->tableWidget->item(row, column);
        if (!cell || cell->data(copy_token_role).toULongLong() != token)
            return;
        cell->setText(cell->data(copied_text_role).toString());
        cell->setData(copied_text_role, QVariant());
        cell->setData(copy_token_role, QVariant());
    });
}
