/*
 * Runs one row of the module table, built from a catalogue entry. The constructor fills the
 * labels, starts the icon download and reads the install state. A click removes the module at
 * once, or downloads the archive, which archive_fetched hands to install_module. `installed`
 * caches the on-disk state, the switch image is drawn from it, and it is read again after each
 * change. Both downloads run on workers through start_download, with the callback bound to this
 * row.
 */
#include "ui/module_line.h"

#include "app/download_bytes.h"
#include "app/download_server.h"
#include "app/module_installer.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_module_line.h"

#include <QPixmap>

namespace {

const char* const retry_later = "请检查本地联网状态后稍后重试。";

void show_error(const char* content, const char* description)
{
    // Errors are centred on the main window, found by its registered name.
    dialog_messagebox::show_error(tarn::qt::find_object("ui_main"), QString::fromUtf8(content),
                                  QString::fromUtf8(description));
}

} // namespace

module_line::module_line(const module_entry& entry)
    : QWidget(nullptr), ui(new Ui::module_line), entry(entry), installed(false)
{
    ui->setupUi(this);
    ui->label_doc->setOpenExternalLinks(true);
    connect(ui->btn_install, &QPushButton::clicked, this, &module_line::_on_btn_install_clicked);
    ui->label_name->setText(entry.name);
    ui->label_dir->setText(entry.desc);
    // The URL comes from the catalogue: escaped so that it stays one link.
    ui->label_doc->setText(QStringLiteral("<html><head/><body><p><a href=\"")
                           + QString::fromStdString(entry.doc).toHtmlEscaped()
                           + QStringLiteral("\"><span style=\"text-decoration: underline; "
                                            "color:rgb(20, 170, 244);\">文档</span></a></p></body></html>"));
    // Each row starts its own icon download when it is built, so rebuilding the table fetches
    // every icon again.
    start_download(entry.icon, download_server::min_icon_bytes, &module_line::icon_fetched);
    refresh();
}

module_line::~module_line()
{
    delete ui;
}

void module_line::refresh()
{
    // Reads the install directory again rather than trusting the last action's result.
    installed = module_installed(entry.id);
    set_switch(installed);
}

void module_line::set_switch(bool on)
{
    ui->btn_install->setStyleSheet(form_styles::image_button(on ? QStringLiteral(":/switch_installed.png")
                                                                : QStringLiteral(":/switch_uninstalled.png")));
}

void module_line::start_download(const std::string& url, std::uint64_t min_bytes,
                                 void (module_line::*done)(const QByteArray&))
{
    // The member-function pointer lets one helper serve both the icon and the archive; url and
    // min_bytes are captured by value for the worker.
    tarn::qt::run_then_callback(
        this, [url, min_bytes] { return download_bytes(url, min_bytes); },
        [this, done](const QByteArray& bytes) { (this->*done)(bytes); });
}

void module_line::icon_fetched(const QByteArray& bytes)
{
    QPixmap icon;
    // Empty bytes mean the download failed, so the bundled module icon is shown instead.
    if (bytes.isEmpty())
        icon.load(QStringLiteral("://icon_module_35_35.png"));
    else
        icon.loadFromData(bytes);
    ui->label_icon->setPixmap(icon);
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
    // While the archive downloads, the switch image gives way to a text button; archive_fetched
    // clears the text, and set_switch or refresh restores the image.
    ui->btn_install->setStyleSheet(QString::fromUtf8(form_styles::text_button)
                                   + QStringLiteral("\nQPushButton{font: 9pt \"微软雅黑\";}"));
    start_download(entry.download, download_server::min_archive_bytes, &module_line::archive_fetched);
}

void module_line::uninstall()
{
    // On failure `installed` and the switch stay as they were.
    if (!remove_module(entry.id)) {
        show_error("模块卸载失败", "请关闭所有网站后重试。");
        return;
    }
    refresh();
}

void module_line::archive_fetched(const QByteArray& bytes)
{
    ui->btn_install->setText(QString());
    // not_downloaded turns the switch back off without touching the disk; not_unpacked and
    // installed both read the directory again, so the switch shows whatever the install step left
    // behind.
    switch (install_module(entry.id, bytes)) {
    case module_install::not_downloaded:
        set_switch(false);
        show_error("模块下载失败", retry_later);
        return;
    case module_install::not_unpacked:
        refresh();
        show_error("模块安装失败", retry_later);
        return;
    case module_install::installed:
        refresh();
        return;
    }
}
