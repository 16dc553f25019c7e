// Start-up and shutdown in a temporary HOME, run in-process: the data root,
// the registry database, the main window, the two failure boxes and their
// exit codes, and the monitor stopped at the end. As processes: one manager
// per data root.

#include "app/download_server.h"
#include "app/instance_lock.h"
#include "app/website_manager.h"
#include "main/startup.h"
#include "tarn/qt/object_registry.h"
#include "tarn/sqlite.h"
#include "tests/support/gui_test.h"
#include "tests/support/loopback_tcp.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/main_window_home.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

class startup : public ui_test::main_window_home {
protected:
    QString root() const { return QString::fromStdString(path(".velquin")); }

    std::vector<tarn::sqlite::row> websites_rows()
    {
        tarn::sqlite database;
        std::vector<tarn::sqlite::row> rows;
        EXPECT_TRUE(database.open(path(".velquin/data.db")));
        EXPECT_TRUE(database.query("SELECT id, name FROM websites ORDER BY id", rows)) << database.last_error();
        return rows;
    }

    // What the failure box says is kept in seen_; its button then closes it.
    struct box_seen {
        QString title, content, description;
        bool first_visible = true;
        QString second;
    };
    void expect_failure_box()
    {
        test_support::on_next_modal([this](QWidget* box) {
            seen_ = box_seen{};
            seen_.title = box->findChild<QLabel*>(QStringLiteral("label_title"))->text();
            seen_.content = box->findChild<QLabel*>(QStringLiteral("label_content"))->text();
            seen_.description = box->findChild<QLabel*>(QStringLiteral("label_desc"))->text();
            seen_.first_visible = box->findChild<QPushButton*>(QStringLiteral("btn_1"))->isVisible();
            seen_.second = box->findChild<QPushButton*>(QStringLiteral("btn_2"))->text();
            main_window_seen_ = main_window_exists();
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btn_2")), Qt::LeftButton);
        });
    }

    // The box seen was a notice with this text, titled "提示" with the one
    // button "确认", and came before any main window.
    void expect_notice_seen(const QString& content, const QString& description) const
    {
        EXPECT_EQ(seen_.title, QStringLiteral("提示"));
        EXPECT_EQ(seen_.content, content);
        EXPECT_EQ(seen_.description, description);
        EXPECT_FALSE(seen_.first_visible);
        EXPECT_EQ(seen_.second, QStringLiteral("确认"));
        EXPECT_FALSE(main_window_seen_);
    }

    static bool main_window_exists()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("ui_main"))
                return true;
        }
        return false;
    }

    box_seen seen_;
    bool main_window_seen_ = false;
};

TEST_F(startup, first_start_creates_the_data_root_and_registers_the_shown_main_window)
{
    ASSERT_FALSE(QFileInfo::exists(root()));
    bool registered = false;
    bool core_and_site = false;
    test_support::on_next_top_level(QStringLiteral("ui_main"), [&](QWidget* window) {
        registered = tarn::qt::find_object("ui_main") == window;
        core_and_site = QFileInfo(root() + "/core").isDir() && QFileInfo(root() + "/site").isDir();
        EXPECT_EQ(website_manager::instance()->state(), 0) << "the monitor runs while the window is up";
        // Leave the way the user does: the close button, then "确认".
        test_support::click_in_next_modal(QStringLiteral("btn_1"));
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("btn_close")), Qt::LeftButton);
    });

    EXPECT_EQ(run_manager(), 0);
    EXPECT_TRUE(registered);
    EXPECT_TRUE(core_and_site);
    EXPECT_TRUE(QFileInfo(root() + "/data.db").isFile());
    EXPECT_TRUE(websites_rows().empty());
    EXPECT_EQ(website_manager::instance()->state(), 2) << "the monitor is stopped on the way out";
}

TEST_F(startup, later_start_keeps_the_registered_sites)
{
    {
        QDir().mkpath(root());
        tarn::sqlite database;
        ASSERT_TRUE(database.open(path(".velquin/data.db")));
        ASSERT_TRUE(database.exec("CREATE TABLE websites (id INTEGER NOT NULL, name TEXT, PRIMARY KEY (id))"));
        ASSERT_TRUE(database.exec("INSERT INTO websites (id, name) VALUES (4, 'alpha'), (9, 'beta')"));
    }
    QString name_4, name_9;
    test_support::on_next_top_level(QStringLiteral("ui_main"), [&](QWidget*) {
        if (auto site = website_manager::instance()->find(4))
            name_4 = site->name;
        if (auto site = website_manager::instance()->find(9))
            name_9 = site->name;
        QCoreApplication::quit();
    });

    EXPECT_EQ(run_manager(), 0);
    EXPECT_EQ(name_4, QStringLiteral("alpha"));
    EXPECT_EQ(name_9, QStringLiteral("beta"));
    const auto rows = websites_rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("name"), "alpha");
    EXPECT_EQ(rows[1].at("name"), "beta");
}

TEST_F(startup, data_db_that_cannot_be_opened_ends_with_minus_1_after_its_box)
{
    ASSERT_TRUE(QDir().mkpath(root() + "/data.db"));
    expect_failure_box();

    EXPECT_EQ(run_manager(), -1);
    expect_notice_seen(QStringLiteral("初始化必要数据失败(0x01)"),
                       QStringLiteral("请重新安装或覆盖程序尝试解决该问题"));
}

TEST_F(startup, data_db_that_is_no_database_ends_with_minus_2_and_sqlites_message)
{
    write_file(".velquin/data.db", std::string(4096, 'x'));
    expect_failure_box();

    EXPECT_EQ(run_manager(), -2);
    expect_notice_seen(QStringLiteral("初始化网站列表信息失败"), QStringLiteral("file is not a database"));
}

TEST_F(startup, process_exits_with_status_255_or_254_once_the_failure_box_is_closed)
{
    struct failure_case {
        const char* data_db;
        int status;
    };
    const failure_case cases[] = {{"directory", 255}, {"not a database", 254}};
    for (const failure_case& c : cases) {
        QDir(root()).removeRecursively();
        if (std::string(c.data_db) == "directory")
            ASSERT_TRUE(QDir().mkpath(root() + "/data.db"));
        else
            write_file(".velquin/data.db", std::string(4096, 'x'));

        QProcess manager;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        manager.setProcessEnvironment(environment);
        manager.start(QStringLiteral(STARTUP_PROBE), QStringList());
        ASSERT_TRUE(manager.waitForFinished(30000)) << c.data_db;
        EXPECT_EQ(manager.exitStatus(), QProcess::NormalExit) << c.data_db;
        EXPECT_EQ(manager.exitCode(), c.status) << c.data_db;
    }
}

// Reads the process's standard output until the line `line` has come or
// `timeout_ms` have passed; `seen` collects what came.
bool wait_for_line(QProcess& process, const QByteArray& line, int timeout_ms, QByteArray& seen)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        seen += process.readAllStandardOutput();
        if (seen.split('\n').contains(line))
            return true;
        const int left = timeout_ms - static_cast<int>(elapsed.elapsed());
        if (left <= 0 || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(std::min(left, 100));
    }
}

// Ends the manager on every way out of a test.
struct running_manager {
    QProcess process;
    QByteArray seen;
    running_manager() { process.start(QStringLiteral(MANAGER_PROBE), QStringList()); }
    ~running_manager()
    {
        process.kill();
        process.waitForFinished(10000);
    }
    bool wait_for(const QByteArray& line, int timeout_ms) { return wait_for_line(process, line, timeout_ms, seen); }
};

// Closed while its module catalogue hangs on a server that accepts and never
// answers, the manager ends its downloads rather than leave them running
// into the end of the process, and exits 0 at once.
TEST_F(startup, closing_while_the_catalogue_hangs_ends_the_download_and_exits_promptly)
{
    test_support::loopback_tcp_server silent(
        [](int, test_support::loopback_tcp_server& server) { server.wait_for_stop(std::chrono::seconds(30)); });
    ASSERT_TRUE(silent.start());
    const test_support::scoped_env download_url(download_server::download_url_variable,
                                                "http://127.0.0.1:" + std::to_string(silent.port()));
    running_manager manager;
    ASSERT_TRUE(manager.wait_for("window", 60000)) << manager.seen.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&silent] { return silent.accepted() > 0; }, 10000)) << "no catalogue request";

    QElapsedTimer closing;
    closing.start();
    manager.process.write("quit\n");
    ASSERT_TRUE(manager.process.waitForFinished(5000)) << "still running 5 s after quit";
    EXPECT_LT(closing.elapsed(), 3000);
    EXPECT_EQ(manager.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(manager.process.exitCode(), 0);
    manager.seen += manager.process.readAllStandardOutput();
    EXPECT_TRUE(manager.seen.split('\n').contains("workers ended")) << manager.seen.toStdString();
}

TEST_F(startup, a_second_manager_on_the_same_data_root_raises_the_first_and_exits_0_without_a_window)
{
    auto first = std::make_unique<running_manager>();
    ASSERT_TRUE(first->wait_for("window", 60000)) << first->seen.toStdString();

    {
        running_manager second;
        EXPECT_TRUE(second.process.waitForFinished(5000)) << "the second start still runs after 5 s";
        EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.process.exitCode(), 0);
        second.seen += second.process.readAllStandardOutput();
        EXPECT_FALSE(second.seen.contains("window")) << second.seen.toStdString();
    }
    EXPECT_TRUE(first->wait_for("raised", 5000)) << first->seen.toStdString();

    // A manager killed outright leaves its lock to the next start.
    first.reset();
    running_manager third;
    EXPECT_TRUE(third.wait_for("window", 60000)) << third.seen.toStdString();
}

// A second start while the first manager closes: the closing manager no
// longer answers, so the second waits for its lock and opens its own window
// soon after the first has ended.
TEST_F(startup, a_second_start_while_the_first_closes_opens_its_window_soon_after_the_first_ends)
{
    running_manager first;
    ASSERT_TRUE(first.wait_for("window", 60000)) << first.seen.toStdString();
    first.process.write("quit\n");
    running_manager second;
    ASSERT_TRUE(first.process.waitForFinished(10000)) << "the first still runs 10 s after quit";
    QElapsedTimer since_first_ended;
    since_first_ended.start();
    ASSERT_TRUE(second.wait_for("window", 30000)) << second.seen.toStdString();
    EXPECT_LT(since_first_ended.elapsed(), 5000);
}

// The same with a holder that keeps the lock a while and never answers, as
// a manager closing slowly does: the window follows the lock's release.
TEST_F(startup, a_second_start_waits_for_a_lock_held_by_a_manager_that_does_not_answer)
{
    ASSERT_TRUE(QDir().mkpath(root()));
    auto holder = std::make_unique<instance_lock>(root().toStdString());
    ASSERT_EQ(holder->result(), instance_lock::outcome::acquired);
    running_manager second;
    EXPECT_FALSE(second.wait_for("window", 2000)) << "a window while the lock was held";
    holder.reset();
    QElapsedTimer since_released;
    since_released.start();
    ASSERT_TRUE(second.wait_for("window", 30000)) << second.seen.toStdString();
    EXPECT_LT(since_released.elapsed(), 5000);
}

// A holder that never lets go: the start says so in a box and ends.
TEST_F(startup, a_lock_held_by_a_manager_that_never_answers_is_told_and_ends_with_minus_3)
{
    ASSERT_TRUE(QDir().mkpath(root()));
    const instance_lock holder(root().toStdString());
    ASSERT_EQ(holder.result(), instance_lock::outcome::acquired);
    expect_failure_box();

    EXPECT_EQ(run_manager(), -3);
    expect_notice_seen(QStringLiteral("Velquin管理器已在运行，但没有响应"),
                       QStringLiteral("请关闭正在运行的Velquin管理器后重试。"));
}

} // namespace
