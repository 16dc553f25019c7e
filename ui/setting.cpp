#include "ui/setting.h"

#include "app/data_root.h"
#include "app/engine_installer.h"
#include "app/website_manager.h"
#include "tarn/code_page.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_setting.h"
#include "ui/install_progress.h"

namespace {

QWidget* main_window()
{
    return tarn::qt::find_object("ui_main");
}

} // namespace

setting::setting() : QWidget(nullptr), ui(new Ui::setting)
{
    ui->setupUi(this);
    connect(ui->btn_velquin_install, &QPushButton::clicked, this, &setting::_on_btn_velquin_install_clicked);
    connect(ui->btn_ca_trust, &QPushButton::clicked, this, &setting::_on_btn_ca_trust_clicked);
    connect(ui->btn_ca_untrust, &QPushButton::clicked, this, &setting::_on_btn_ca_untrust_clicked);
    refresh();
}

setting::~setting()
{
    delete ui;
}

void setting::refresh()
{
    // While an installation runs the button keeps saying so.
    if (ui->btn_velquin_install->isEnabled())
        ui->btn_velquin_install->setText(engine_installed() ? QStringLiteral("重新安装") : QStringLiteral("安装"));
    const QString version = installed_engine_version();
    ui->label_velquin_version->setText(version.isEmpty() ? QStringLiteral("未安装")
                                                         : QStringLiteral("版本：") + version);
}

void setting::_on_btn_velquin_install_clicked()
{
    switch (start_engine_install(*website_manager::instance())) {
    case engine_install_start::sites_running:
        dialog_messagebox::show_warning(main_window(), QStringLiteral("请先关闭所有站点"), QString());
        return;
    case engine_install_start::core_not_removable:
        refresh();
        dialog_messagebox::show_error(main_window(), QStringLiteral("安装失败,请手动删除目录后重试"),
                                      QString::fromStdString(tarn::local_to_utf8(engine_core_dir())));
        return;
    case engine_install_start::ready:
        break;
    }
    ui->btn_velquin_install->setText(QStringLiteral("安装中..."));
    ui->btn_velquin_install->setEnabled(false);
    // The client reports at most ten times a second; each report reaches
    // the button through the event loop.
    tarn::qt::run_with_progress(
        this,
        [](const auto& report) {
            return fetch_engine_package(
                [report](std::uint64_t received, std::uint64_t total) { report(received, total); });
        },
        [this](std::uint64_t received, std::uint64_t total) {
            // Only while the installation runs; its end sets the text.
            if (!ui->btn_velquin_install->isEnabled())
                ui->btn_velquin_install->setText(install_progress_text(received, total));
            emit sig_progress(static_cast<qint64>(received), static_cast<qint64>(total));
        },
        [this](const engine_package& package) { package_fetched(package); });
}

void setting::package_fetched(const engine_package& package)
{
    ui->btn_velquin_install->setEnabled(true);
    const bool installed = install_engine_package(package);
    refresh();
    if (installed) {
        dialog_messagebox::show_success(main_window(), QStringLiteral("安装完成"), QString());
        return;
    }
    // A refused package says why; otherwise the manual way, naming the
    // directory the engine is really installed in (the data root's "core"),
    // so that a manual installation lands where it is used.
    dialog_messagebox::show_error(main_window(), QStringLiteral("安装失败"),
                                  !package.refusal.isEmpty() ? package.refusal
                                                             : QStringLiteral("请手动下载 `velquin` 解压至 `")
                                          + data_root_path() + QStringLiteral("/core` 目录"));
}
