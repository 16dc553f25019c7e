// Renders the program's windows offscreen to PNG files, so that every form
// can be looked at without a display: the main window on each of its pages
// and the message box of each icon kind, then the settings page before and
// after installing the engine and the module page with installed and not
// installed rows, and the main window and a message box in both frames of
// the window base (shadow, plain). Usage: velquin_snapshot [out-dir] (default: the snapshots
// directory of the build tree). It runs in a temporary HOME, so the user's
// data root is never touched, and fetches from the local download server
// serving the build's download tree, never from the network.

#include "app/download_server.h"
#include "tools/snapshot/frame_shots.h"
#include "tools/snapshot/log_shots.h"
#include "tools/snapshot/save_shot.h"
#include "tools/snapshot/website_shots.h"
#include "ui/dialog_messagebox.h"
#include "ui/form_fonts.h"
#include "ui/menu_button.h"
#include "ui/module.h"
#include "ui/setting.h"
#include "ui/ui_main.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <utility>

namespace {

// Whether the module table shows its catalogue, every row with its icon.
bool module_rows_in(const QTableWidget* table)
{
    for (int index = 0; index < table->rowCount(); ++index) {
        const QWidget* row = table->cellWidget(index, 0);
        const QLabel* icon = row ? row->findChild<QLabel*>(QStringLiteral("label_icon")) : nullptr;
        if (!icon || icon->pixmap(Qt::ReturnByValue).isNull())
            return false;
    }
    return table->rowCount() > 0;
}

bool shoot_main_window(const QDir& out)
{
    const char* const pages[] = {"console", "website", "module", "setting", "about"};
    ui_main window;
    window.move(40, 40);
    window.show();
    bool all_saved = true;
    for (int index = 0; index < window.menu_items.size(); ++index) {
        window.menu_items[index]->click();
        QApplication::processEvents();
        // The module page as it stands once its catalogue is in.
        if (index == 2) {
            const auto* rows = window.module_page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
            if (!wait_for([rows] { return module_rows_in(rows); }, 10000))
                QTextStream(stderr) << "the module rows did not fill in\n";
        }
        all_saved &=
            save_shot(window.grab(), out, QStringLiteral("main_%1_%2").arg(index).arg(QString::fromUtf8(pages[index])));
    }
    return all_saved;
}

// Each box is captured from inside its own modal loop, as the user sees it:
// one message of the program per icon kind, with one or two buttons and
// with or without a description.
bool shoot_message_boxes(const QDir& out)
{
    struct message {
        const char* file;
        int kind;
        const char* content;
        const char* description;
        const char* first_button;
        const char* second_button;
    };
    const message messages[] = {
        {"alert", dialog_messagebox::alert, "是否确认删除 `示例网站` 网站",
         "不会删除网站目录，日志、配置及证书会被清空。", "确认", "取消"},
        {"error", dialog_messagebox::error, "初始化必要数据失败(0x01)", "请重新安装或覆盖程序尝试解决该问题", "",
         "确认"},
        {"success", dialog_messagebox::success, "安装完成", "", "", "确认"},
        {"warn", dialog_messagebox::warn, "是否要关闭Velquin管理器？", "关闭管理器不影响正在运行的站点", "确认",
         "取消"},
    };
    bool all_saved = true;
    for (const message& m : messages) {
        dialog_messagebox box(nullptr);
        QTimer::singleShot(0, &box, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            all_saved &=
                shown && save_shot(shown->grab(), out, QStringLiteral("messagebox_") + QString::fromUtf8(m.file));
            box.close();
        });
        box.run(m.kind, QStringLiteral("提示"), QString::fromUtf8(m.content), QString::fromUtf8(m.description),
                QString::fromUtf8(m.first_button), QString::fromUtf8(m.second_button));
    }
    return all_saved;
}

// The local download server on the build's download tree; the pages find
// it through VELQUIN_DOWNLOAD_URL.
bool start_download_server(QProcess& server)
{
    server.start(QStringLiteral(VELQUIN_DOWNLOAD_SERVER),
                 {QStringLiteral("--root"), QStringLiteral(VELQUIN_DOWNLOAD_TREE)});
    if (!server.waitForReadyRead(5000)) {
        QTextStream(stderr) << "the download server did not start\n";
        return false;
    }
    const QByteArray port = server.readLine().trimmed();
    setenv(download_server::download_url_variable, ("http://127.0.0.1:" + port).constData(), 1);
    return true;
}

// While it lives, saves the next message box the code under test shows,
// from the box's own modal loop, and closes it.
class box_catcher {
public:
    box_catcher(const QDir& out, const QString& name)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, out, name] {
            QWidget* box = QApplication::activeModalWidget();
            if (caught_ || !box || !box->isVisible())
                return;
            caught_ = true;
            save_shot(box->grab(), out, name);
            box->close();
        });
        poll_.start(20);
    }
    bool caught() const { return caught_; }

private:
    QTimer poll_;
    bool caught_ = false;
};

bool shoot_setting_page(const QDir& out)
{
    setting page;
    page.resize(730, 480);
    page.show();
    bool all_saved = save_shot(page.grab(), out, QStringLiteral("setting_not_installed"));

    // The installation ends with a message box.
    const box_catcher message(out, QStringLiteral("setting_install_message"));
    page.findChild<QPushButton*>(QStringLiteral("btn_velquin_install"))->click();
    all_saved &= save_shot(page.grab(), out, QStringLiteral("setting_installing"));
    if (!wait_for([&] { return message.caught(); }, 30000)) {
        QTextStream(stderr) << "the installation did not finish\n";
        return false;
    }
    return all_saved && save_shot(page.grab(), out, QStringLiteral("setting_installed"));
}

// The catalogue's rows once their icons are in, with the first module
// installed.
bool shoot_module_page(const QDir& out)
{
    module page;
    page.show();
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    const auto row = [table](int index) { return table->cellWidget(index, 0); };
    // The count line replaces its placeholder within a second.
    auto* count = page.findChild<QLabel*>(QStringLiteral("label_top"));
    const auto counted = [count, table](int installed) {
        return count->text().contains(QStringLiteral(">%1</span> 个模块").arg(table->rowCount()))
            && count->text().contains(QStringLiteral(">%1</span> 个</p>").arg(installed));
    };
    if (!wait_for([&] { return module_rows_in(table) && counted(0); }, 10000)) {
        QTextStream(stderr) << "the module rows did not fill in\n";
        return false;
    }
    bool all_saved = save_shot(page.grab(), out, QStringLiteral("module_catalogue"));

    // Only a failure shows a message box.
    const box_catcher failure(out, QStringLiteral("module_install_message"));
    auto* install = row(0)->findChild<QPushButton*>(QStringLiteral("btn_install"));
    install->click();
    all_saved &= save_shot(page.grab(), out, QStringLiteral("module_installing"));
    const bool settled = wait_for([&] { return install->text().isEmpty(); }, 15000);
    if (!settled || failure.caught() || !install->styleSheet().contains(QStringLiteral("switch_installed"))) {
        QTextStream(stderr) << "the module did not install\n";
        return false;
    }
    wait_for([&] { return counted(1); }, 3000);
    return all_saved && save_shot(page.grab(), out, QStringLiteral("module_one_installed"));
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8().constData(), 1);

    QApplication application(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    use_form_fonts();

    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VELQUIN_SNAPSHOT_DIR));
    if (!out.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << out.path() << '\n';
        return 1;
    }
    QProcess server;
    if (!start_download_server(server))
        return 1;
    // Each part in turn; a part that fails is named, so that the exit status
    // never stands alone.
    const std::pair<const char*, bool (*)(const QDir&)> parts[] = {
        {"main window", shoot_main_window},    {"message boxes", shoot_message_boxes}, {"frames", shoot_frames},
        {"settings page", shoot_setting_page}, {"module page", shoot_module_page},     {"logs", shoot_logs},
        {"site list", shoot_websites},
    };
    bool all_saved = true;
    for (const auto& [name, shoot] : parts) {
        if (!shoot(out)) {
            QTextStream(stderr) << "FAILED part: " << name << '\n';
            all_saved = false;
        }
    }
    server.terminate();
    server.waitForFinished(5000);
    return all_saved ? 0 : 1;
}
