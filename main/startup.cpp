#include "main/startup.h"

#include "app/data_root.h"
#include "app/instance_lock.h"
#include "app/local_download_server.h"
#include "app/raise_channel.h"
#include "app/registry_database.h"
#include "app/website_manager.h"
#include "tarn/file.h"
#include "tarn/http_client.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/form_fonts.h"
#include "ui/ui_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTextCodec>
#include <QThread>

#include <memory>
#include <optional>
#include <string>

namespace {

// Shown before any window exists, so centred on nothing.
void show_startup_failure(const QString& content, const QString& description)
{
    dialog_messagebox box(nullptr);
    box.run(dialog_messagebox::error, QStringLiteral("提示"), content, description, QString(), QStringLiteral("确认"));
}

// Qt's conversions that go by the locale (local 8-bit text, text streams
// without a codec of their own) then take UTF-8. Set before the site
// registry reads any path.
void use_utf8_locale()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

// How long a second start waits for a manager that holds the data root
// and does not answer its raise request.
constexpr qint64 lock_wait_ms = 10000;

// Another manager holds the data root: asked to raise its window, it
// answers at once. One that is closing, or still shows a start-up failure,
// does not; its lock is tried again meanwhile, for up to lock_wait_ms. True
// when the holder answered; otherwise the lock tells whether it came free.
bool reach_lock_holder(instance_lock& lock)
{
    QElapsedTimer waited;
    waited.start();
    do {
        if (request_raise(data_root_path(), 0))
            return true;
        if (lock.try_again() != instance_lock::outcome::held_elsewhere)
            return false;
        QThread::msleep(100);
    } while (waited.elapsed() < lock_wait_ms);
    return false;
}

// The data root, its lock and the site registry with its monitor, read
// before the main window is built.
struct data_read {
    std::unique_ptr<instance_lock> lock;
    // The manager holding the lock raised its window.
    bool holder_answered = false;
    bool registry_opened = false;
    bool sites_loaded = false;
};

data_read read_data()
{
    data_read read;
    // A failure here shows up as the failure of a later step.
    const std::string root = data_root();
    tarn::create_dirs(root + "/core");
    tarn::create_dirs(root + "/site");

    // One manager per data root: a second start shows the first one instead.
    read.lock = std::make_unique<instance_lock>(root);
    if (read.lock->result() == instance_lock::outcome::held_elsewhere)
        read.holder_answered = reach_lock_holder(*read.lock);
    if (read.lock->result() == instance_lock::outcome::held_elsewhere)
        return read;
    read.registry_opened = open_registry_database();
    read.sites_loaded = read.registry_opened && website_manager::instance()->load();
    return read;
}

} // namespace

int run_manager()
{
    use_utf8_locale();
    use_form_fonts();
    const data_read data = read_data();
    if (data.lock->result() == instance_lock::outcome::held_elsewhere) {
        if (data.holder_answered)
            return 0;
        show_startup_failure(QStringLiteral("Velquin管理器已在运行，但没有响应"),
                             QStringLiteral("请关闭正在运行的Velquin管理器后重试。"));
        return -3;
    }

    // An installed manager brings its download tree; it is served until the
    // manager is gone.
    local_download_server offline;
    offline.start(QCoreApplication::applicationDirPath().toStdString());

    website_manager* manager = website_manager::instance();
    if (!data.sites_loaded) {
        if (!data.registry_opened) {
            show_startup_failure(QStringLiteral("初始化必要数据失败(0x01)"),
                                 QStringLiteral("请重新安装或覆盖程序尝试解决该问题"));
            return -1;
        }
        show_startup_failure(QStringLiteral("初始化网站列表信息失败"), QString::fromStdString(manager->last_error()));
        return -2;
    }

    ui_main window;
    window.show();
    tarn::qt::register_object("ui_main", &window);
    std::optional<raise_listener> raise_requests(std::in_place, data_root_path(), [&window] {
        window.showNormal();
        window.raise();
        window.activateWindow();
    });
    QApplication::exec();
    // From here on a second start finds no one to answer it and waits for
    // the lock, which this manager lets go as it ends.
    raise_requests.reset();

    // Downloads still under way (a catalogue from a server that never
    // answers) end within a poll, so that the workers are gone before the
    // process ends rather than cut off in the middle of their transfer.
    tarn::http_client::abandon_all(true);
    tarn::qt::wait_for_workers(tarn::qt::shutdown_grace);
    tarn::http_client::abandon_all(false);

    // The monitor finishes its current pass first; engine processes of
    // running sites are not touched.
    manager->request_stop();
    manager->wait();
    return 0;
}

int run_manager(int& argc, char** argv)
{
    // Before the application object, which reads the command line by the
    // locale's codec.
    use_utf8_locale();
    QApplication application(argc, argv);
    // The desktop entry, the icon in the theme and, on Wayland, the app id.
    QGuiApplication::setDesktopFileName(QStringLiteral("velquin"));
    return run_manager();
}
