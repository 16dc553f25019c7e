#include "ui/setting.h"

#include "app/data_root.h"
#include "app/website_manager.h"
#include "app/download_server.h"
#include "tarn/file.h"
#include "tarn/http_client.h"
#include "tarn/json.h"
#include "tarn/qt/object_registry.h"
#include "tarn/strings.h"
#include "ui/dialog_messagebox.h"
#include "app/download_bytes.h"
#include "ui/forms/ui_setting.h"
#include "app/unzip_bytes.h"

#include <QFile>

#include <string>
#include <thread>

namespace {

std::string core_dir()
{
    return data_root() + "/core";
}

QWidget* main_window()
{
    return tarn::qt::find_object("ui_main");
}

// Packages made on Windows carry no permission bits, and the engine is
// started as a program.
void make_executable(const std::string& path)
{
    QFile engine(QFile::decodeName(path.c_str()));
    QFileDevice::Permissions permissions = engine.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (permissions & QFileDevice::ReadGroup)
        permissions |= QFileDevice::ExeGroup;
    if (permissions & QFileDevice::ReadOther)
        permissions |= QFileDevice::ExeOther;
    engine.setPermissions(permissions);
}

} // namespace

setting::setting()
    : QWidget(nullptr), ui(new Ui::setting), link(std::make_shared<worker_link<setting>>(this))
{
    ui->setupUi(this);
    connect(this, &setting::sig_file_download, this, &setting::slot_file_download, Qt::QueuedConnection);
    connect(ui->btn_velquin_install, &QPushButton::clicked, this, &setting::_on_btn_velquin_install_clicked);
    refresh();
}

setting::~setting()
{
    link->cut();
    delete ui;
}

void setting::refresh()
{
    const std::string core = core_dir();
    // While an installation runs the button keeps saying so.
    if (ui->btn_velquin_install->isEnabled())
        ui->btn_velquin_install->setText(tarn::file_exists(core + "/velquin.exe") ? QStringLiteral("重新安装")
                                                                                  : QStringLiteral("安装"));
    const tarn::buffer bytes = tarn::read_all(core + "/version.txt");
    const QString version = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.length()));
    ui->label_velquin_version->setText(version.isEmpty() ? QStringLiteral("未安装")
                                                         : QStringLiteral("版本：") + version);
}

void setting::_on_btn_velquin_install_clicked()
{
    if (website_manager::instance()->running_count() > 0) {
        dialog_messagebox::show_warning(main_window(), QStringLiteral("请先关闭所有站点"), QString());
        return;
    }

    const std::string core = core_dir();
    tarn::remove_dir(core);
    if (tarn::dir_exists(core) || tarn::file_exists(core)) {
        refresh();
        dialog_messagebox::show_error(main_window(), QStringLiteral("安装失败,请手动删除目录后重试"),
                                      QString::fromStdString(tarn::local_to_utf8(core)));
        return;
    }

    tarn::create_dirs(core);
    ui->btn_velquin_install->setText(QStringLiteral("安装中..."));
    ui->btn_velquin_install->setEnabled(false);
    start_download();
}

void setting::start_download()
{
    std::thread([link = link] {
        QString version;
        QByteArray package;
        {
            tarn::http_client client;
            if (client.get(download_server::engine_info_url())) {
                // The status is not looked at: an answer that is not the
                // document gives an empty version.
                tarn::json info;
                info.parse(client.body().data(), client.body().length());
                const std::string url = info["windows"]["url"].as_string();
                package = download_bytes(client, download_server::engine_package_url(url),
                                         download_server::min_archive_bytes);
                if (!package.isEmpty())
                    version = QString::fromStdString(info["windows"]["version"].as_string());
            }
        }
        link->deliver([&](setting& page) { emit page.sig_file_download(version, package); });
    }).detach();
}

void setting::slot_file_download(QString version, QByteArray arr)
{
    ui->btn_velquin_install->setEnabled(true);
    if (version.isEmpty() || !install_package(version, arr)) {
        refresh();
        show_install_failed();
        return;
    }
    refresh();
    dialog_messagebox::show_success(main_window(), QStringLiteral("安装完成"), QString());
}

bool setting::install_package(const QString& version, const QByteArray& package)
{
    const std::string core = core_dir();
    const bool installed = unzip_bytes(package, core) == 0
        && tarn::file_exists(core + "/velquin.exe")
        && tarn::write_all_atomic(core + "/version.txt", version.toStdString());
    if (!installed) {
        // Whatever was unpacked goes, so that the page and the sites see no
        // half-installed engine.
        tarn::remove_dir(core);
        tarn::create_dirs(core);
        return false;
    }
    make_executable(core + "/velquin.exe");
    tarn::create_dirs(core + "/module");
    return true;
}

void setting::show_install_failed()
{
    // Names the directory the engine is really installed in (the data
    // root's "core"), so that a manual installation lands where it is used.
    dialog_messagebox::show_error(main_window(), QStringLiteral("安装失败"),
                                  QStringLiteral("请手动下载 `velquin` 解压至 `") + data_root_path()
                                      + QStringLiteral("/core` 目录"));
}
