// The main window while a site's stop waits for an engine that ignores
// SIGTERM: the stop ends it by SIGKILL after the grace, and meanwhile the
// window goes on answering clicks.

#include "tarn/process.h"
#include "tests/support/stand_in_engine.h"
#include "tests/ui/download_stub.h"
#include "tests/ui/website_test_home.h"
#include "ui/console.h"
#include "ui/menu_button.h"
#include "ui/ui_main.h"
#include "ui/website.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <cstdio>

namespace {

using website_test::wait_until;

// The fixture adds a stubbed download server to the site home. The module catalogue is filled
// before any test body builds the main window.
class site_stop_window : public website_test::site_home {
protected:
    // The module page's catalogue answers at once: no error box.
    ui_test::download_stub catalogue;
    void SetUp() override
    {
        site_home::SetUp();
        // The stub serves an empty JSON object for this path. This is the catalogue the module
        // page asks for.
        catalogue.put("/module/module.json", "{}");
    }
};

TEST_F(site_stop_window, another_page_opens_at_a_click_while_a_stop_waits_for_the_engine)
{
    install_engine();
    const auto site = make_site("alpha",
                                {{"website/dir", web_root("alpha")},
                                 {"website/domain", "demo.localhost"},
                                 {"demo.localhost/port", plain_port()},
                                 {"log/enable", "0"},
                                 {"stand_in/ignore_sigterm", "1"}});
    const auto started = site->start();
    ASSERT_TRUE(started) << started.reason;
    // The pid is read while the site runs, so the later is_alive checks follow this one engine
    // process.
    const auto pid = static_cast<std::uint32_t>(site->cached_pid.load());
    ASSERT_TRUE(wait_until([&] { return site->runtime_info()["started"].as_bool(); }));

    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Index 1 opens the site list. Index 0, clicked later, is expected to show the console page.
    QTest::mouseClick(window.menu_items[1], Qt::LeftButton);
    auto* table = window.website_page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // The row and its switch cell are waited for together. findChild on a missing cell widget
    // would dereference null.
    ASSERT_TRUE(wait_until([&] { return table->rowCount() == 1 && table->cellWidget(0, 2) != nullptr; }));
    auto* status = table->cellWidget(0, 2)->findChild<QPushButton*>(QStringLiteral("btn_status"));
    ASSERT_TRUE(wait_until([&] { return status->property("started").toBool(); }));

    QElapsedTimer since_stop;
    since_stop.start();
    // The stop is clicked once the switch reports started. The text check below shows the click
    // came back with the stop still pending.
    QTest::mouseClick(status, Qt::LeftButton);
    EXPECT_EQ(status->text(), QStringLiteral("停止中…"));
    QElapsedTimer since_page_click;
    since_page_click.start();
    QTest::mouseClick(window.menu_items[0], Qt::LeftButton);
    // Only the page click is timed. Had it waited for the engine, it would take at least
    // stop_grace, which is what the check below rules out.
    const qint64 answered_ms = since_page_click.elapsed();
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    EXPECT_EQ(pages->currentWidget(), window.console_page);
    // The engine still runs: the click did not wait for it.
    EXPECT_TRUE(tarn::is_alive(pid));
    EXPECT_LT(answered_ms, std::chrono::milliseconds(entity::website::stop_grace).count());
    RecordProperty("page_click_answered_ms", static_cast<int>(answered_ms));
    // Subtracting answered_ms from since_stop gives the time from the stop's click to the start of
    // the page's click.
    std::printf("the stop's click answered and the page's click began after %lld ms, the page's click took %lld ms\n",
                static_cast<long long>(since_stop.elapsed() - answered_ms), static_cast<long long>(answered_ms));

    // An empty switch text marks the stop as finished. The 20 s limit leaves room for the grace
    // and the kill.
    ASSERT_TRUE(wait_until([&] { return status->text().isEmpty(); }, std::chrono::seconds(20)));
    // The stop lasting at least the grace shows that SIGTERM was ignored and SIGKILL came only
    // afterwards.
    EXPECT_GE(since_stop.elapsed(), std::chrono::milliseconds(entity::website::stop_grace).count());
    EXPECT_FALSE(tarn::is_alive(pid));
    EXPECT_FALSE(status->property("started").toBool());
    EXPECT_FALSE(site->keep_running);
}

} // namespace
