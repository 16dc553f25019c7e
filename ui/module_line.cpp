#include "ui/module_line.h"

#include "app/data_root.h"
#include "app/download_server.h"
#include "tarn/file.h"
#include "tarn/qt/object_registry.h"
#include "tarn/strings.h"
#include "ui/dialog_messagebox.h"
#include "app/download_bytes.h"
#include "ui/forms/form_styles.h"
#include "ui/forms/ui_module_line.h"
#include "app/unzip_bytes.h"

#include <QPixmap>

#include <thread>

namespace {

const char* const retry_later = "请检查本地联网状态后稍后重试。";

void show_error(const char* content, const char* description)
{
    dialog_messagebox::show_error(tarn::qt::find_object("ui_main"), QString::fromUtf8(content),
                                  QString::fromUtf8(description));
}

} // namespace

module_line::module_line(const module_entry& entry)
    : QWidget(nullptr), ui(new Ui::module_line), entry(entry), installed(false),
      link(std::make_shared<worker_link<module_line>>(this))
{
    ui->setupUi(this);
    ui->label_doc->setOpenExternalLinks(true);
    connect(this, &module_line::sig_icon_download, this, &module_line::slot_icon_download, Qt::QueuedConnection);
    connect(this, &module_line::sig_file_download, this, &module_line::slot_file_download, Qt::QueuedConnection);
    connect(ui->btn_install, &QPushButton::clicked, this, &module_line::_on_btn_install_clicked);
    ui->label_name->setText(entry.name);
    ui->label_dir->setText(entry.desc);
    // The URL comes from the catalogue: escaped so that it stays one link.
    ui->label_doc->setText(QStringLiteral("<html><head/><body><p><a href=\"")
                           + QString::fromStdString(entry.doc).toHtmlEscaped()
                           + QStringLiteral("\"><span style=\"text-decoration: underline; "
                                            "color:rgb(20, 170, 244);\">文档</span></a></p></body></html>"));
    start_download(entry.icon, download_server::min_icon_bytes, &module_line::sig_icon_download);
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

void module_line::start_download(const std::string& url, std::uint64_t min_bytes,
                                 void (module_line::*done)(QByteArray))
{
    link->worker_started();
    std::thread([link = link, url, min_bytes, done] {
        const QByteArray bytes = download_bytes(url, min_bytes);
        link->deliver([&bytes, done](module_line& row) { emit (row.*done)(bytes); });
        link->worker_finished();
    }).detach();
}

void module_line::slot_icon_download(QByteArray arr)
{
    QPixmap icon;
    if (arr.isEmpty())
        icon.load(QStringLiteral("://icon_module_35_35.png"));
    else
        icon.loadFromData(arr);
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
    ui->btn_install->setStyleSheet(QString::fromUtf8(form_styles::text_button)
                                   + QStringLiteral("\nQPushButton{font: 9pt \"微软雅黑\";}"));
    start_download(entry.download, download_server::min_archive_bytes, &module_line::sig_file_download);
}

void module_line::uninstall()
{
    const std::string dir = install_dir();
    tarn::remove_dir(dir);
    if (tarn::dir_exists(dir)) {
        show_error("模块卸载失败", "请关闭所有网站后重试。");
        return;
    }
    refresh();
}

void module_line::slot_file_download(QByteArray arr)
{
    ui->btn_install->setText(QString());
    if (arr.isEmpty()) {
        set_switch(false);
        show_error("模块下载失败", retry_later);
        return;
    }

    const std::string dir = install_dir();
    tarn::create_dirs(dir);
    if (unzip_bytes(arr, dir) != 0) {
        // A half-unpacked module must not count as installed.
        tarn::remove_dir(dir);
        refresh();
        show_error("模块安装失败", retry_later);
        return;
    }
    refresh();
}
