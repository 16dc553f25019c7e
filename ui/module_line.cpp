#include "ui/module_line.h"

#include "app/download_bytes.h"
#include "app/download_server.h"
#include "app/module_installer.h"
#include "tarn/http_client.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_module_line.h"
#include "ui/install_progress.h"
#include "ui/module_icon.h"

#include <QDesktopServices>
#include <QUrl>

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
    : QWidget(nullptr), ui(new Ui::module_line), entry(entry), installed(false)
{
    ui->setupUi(this);
    // The catalogue names the documentation: only web pages are opened,
    // never files or other programs' URL handlers.
    connect(ui->label_doc, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link);
        if (is_web_url(url))
            QDesktopServices::openUrl(url);
    });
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
    tarn::qt::run_then_callback(
        this,
        [url = entry.icon] {
            return download_bytes(url, download_server::min_icon_bytes, download_server::max_icon_bytes);
        },
        [this](const QByteArray& bytes) { icon_fetched(bytes); });
    refresh();
}

module_line::~module_line()
{
    delete ui;
}

void module_line::refresh()
{
    installed = module_installed(entry.id);
    set_switch(installed);
}

void module_line::set_switch(bool on)
{
    ui->btn_install->setStyleSheet(form_styles::image_button(on ? QStringLiteral(":/switch_installed.png")
                                                                : QStringLiteral(":/switch_uninstalled.png")));
}

void module_line::icon_fetched(const QByteArray& bytes)
{
    ui->label_icon->setPixmap(module_icon(bytes));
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
    // The client reports at most ten times a second; each report reaches
    // the switch through the event loop.
    tarn::qt::run_with_progress(
        this,
        [url = entry.download, expected = entry.package](const auto& report) {
            tarn::http_client client;
            return download_package(client, url, expected,
                                    [report](std::uint64_t received, std::uint64_t total) { report(received, total); });
        },
        [this](std::uint64_t received, std::uint64_t total) {
            ui->btn_install->setText(install_progress_text(received, total));
            emit sig_progress(static_cast<qint64>(received), static_cast<qint64>(total));
        },
        [this](const package_download& archive) { archive_fetched(archive); });
}

void module_line::uninstall()
{
    if (!remove_module(entry.id)) {
        show_error("模块卸载失败", QStringLiteral("请关闭所有网站后重试。"));
        return;
    }
    refresh();
}

void module_line::archive_fetched(const package_download& archive)
{
    ui->btn_install->setText(QString());
    switch (install_module(entry.id, archive.bytes)) {
    case module_install::not_downloaded:
        set_switch(false);
        show_error("模块下载失败", archive.refusal.isEmpty() ? QString::fromUtf8(retry_later) : archive.refusal);
        return;
    case module_install::not_unpacked:
        refresh();
        show_error("模块安装失败", QString::fromUtf8(retry_later));
        return;
    case module_install::installed:
        refresh();
        return;
    }
}
