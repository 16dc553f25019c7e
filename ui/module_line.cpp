#include "ui/module_line.h"

#include "app/data_root.h"
#include "app/download_server.h"
#include "tarn/file.h"
#include "tarn/http_client.h"
#include "tarn/qt/object_registry.h"
#include "tarn/strings.h"
#include "ui/dialog_messagebox.h"
#include "app/download_bytes.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_module_line.h"
#include "ui/install_progress.h"
#include "ui/module_icon.h"
#include "app/unzip_bytes.h"

#include <QDesktopServices>
#include <QUrl>

#include <thread>

namespace {

const char* const retry_later = "请检查本地联网状态后稍后重试。";

bool is_web_url(const QUrl& url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
        && !url.host().isEmpty();
}

void show_error(const char* content, const QString& description)
{
    dialog_messagebox::show_error(tarn::qt::find_object("ui_main"), QString::fromUtf8(content), description);
}

} // namespace

module_line::module_line(const module_entry& entry)
    : QWidget(nullptr), ui(new Ui::module_line), entry(entry), installed(false),
      link(std::make_shared<worker_link<module_line>>(this))
{
    ui->setupUi(this);
    // The catalogue names the documentation: only web pages are opened,
    // never files or other programs' URL handlers.
    connect(ui->label_doc, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (is_web_url(url))
            QDesktopServices::openUrl(url);
    });
    connect(this, &module_line::sig_icon_download, this, &module_line::slot_icon_download, Qt::QueuedConnection);
    connect(this, &module_line::sig_file_download, this, &module_line::slot_file_download, Qt::QueuedConnection);
    connect(this, &module_line::sig_progress, this, &module_line::slot_progress, Qt::QueuedConnection);
    connect(ui->btn_install, &QPushButton::clicked, this, &module_line::_on_btn_install_clicked);
    ui->label_name->setText(entry.name);
    ui->label_dir->setText(entry.desc);
    // The URL comes from the catalogue: escaped so that it stays one link,
    // and no link at all unless it names a web page.
    const QString doc = QString::fromStdString(entry.doc);
    if (is_web_url(QUrl(doc)))
        ui->label_doc->setText(QStringLiteral("<html><head/><body><p><a href=\"") + doc.toHtmlEscaped()
                               + QStringLiteral("\"><span style=\"text-decoration: underline; "
                                                "color:rgb(20, 170, 244);\">文档</span></a></p></body></html>"));
    else
        ui->label_doc->setText(QStringLiteral("<html><head/><body><p><span style=\"color:rgb(117, 117, 117);\">"
                                              "文档</span></p></body></html>"));
    start_worker([url = entry.icon](worker_link<module_line>& row_link) {
        const QByteArray bytes =
            download_bytes(url, download_server::min_icon_bytes, download_server::max_icon_bytes);
        row_link.deliver([&bytes](module_line& row) { emit row.sig_icon_download(bytes); });
    });
    refresh();
}

module_line::~module_line()
{
    // A bounded grace for workers still fetching; whatever arrives later is
    // dropped by the cut link.
    for (int waited = 0; !link->idle() && waited < 500; waited += 10)
        tarn::sleep_ms(10);
    link->cut();
    delete ui;
}

std::string module_line::install_dir() const
{
    return data_root() + "/core/module/.install/" + entry.id;
}

void module_line::refresh()
{
    installed = tarn::dir_exists(install_dir());
    set_switch(installed);
}

void module_line::set_switch(bool on)
{
    ui->btn_install->setStyleSheet(form_styles::image_button(on ? QStringLiteral(":/switch_installed.png")
                                                                : QStringLiteral(":/switch_uninstalled.png")));
}

void module_line::start_worker(std::function<void(worker_link<module_line>&)> work)
{
    link->worker_started();
    std::thread([link = link, work = std::move(work)] {
        work(*link);
        link->worker_finished();
    }).detach();
}

void module_line::slot_icon_download(QByteArray arr)
{
    ui->label_icon->setPixmap(module_icon(arr));
}

void module_line::_on_btn_install_clicked()
{
    if (installed)
        uninstall();
    else
        install();
}

void module_line::install()
{
    ui->btn_install->setText(QStringLiteral("安装中..."));
    ui->btn_install->setStyleSheet(QString::fromUtf8(form_styles::text_button)
                                   + QStringLiteral("\nQPushButton{font: 9pt \"微软雅黑\";}"));
    start_worker([url = entry.download, expected = entry.package](worker_link<module_line>& row_link) {
        const auto progress = [&row_link](std::uint64_t received, std::uint64_t total) {
            row_link.deliver([&](module_line& row) {
                emit row.sig_progress(static_cast<qint64>(received), static_cast<qint64>(total));
            });
        };
        tarn::http_client client;
        const package_download archive = download_package(client, url, expected, progress);
        row_link.deliver([&archive](module_line& row) { emit row.sig_file_download(archive.bytes, archive.refusal); });
    });
}

void module_line::slot_progress(qint64 received, qint64 total)
{
    ui->btn_install->setText(
        install_progress_text(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total)));
}

void module_line::uninstall()
{
    const std::string dir = install_dir();
    tarn::remove_dir(dir);
    if (tarn::dir_exists(dir)) {
        show_error("模块卸载失败", QStringLiteral("请关闭所有网站后重试。"));
        return;
    }
    refresh();
}

void module_line::slot_file_download(QByteArray arr, QString refusal)
{
    ui->btn_install->setText(QString());
    if (arr.isEmpty()) {
        set_switch(false);
        show_error("模块下载失败", refusal.isEmpty() ? QString::fromUtf8(retry_later) : refusal);
        return;
    }

    const std::string dir = install_dir();
    tarn::create_dirs(dir);
    if (unzip_bytes(arr, dir) != 0) {
        // A half-unpacked module must not count as installed, and is worth
        // nothing in the trash.
        tarn::delete_tree(dir);
        refresh();
        show_error("模块安装失败", QString::fromUtf8(retry_later));
        return;
    }
    refresh();
}
