// The dashboard on log databases the tests write: the number of sites, the
// unseen errors over all of them, how the log viewer changes that number,
// and the 3-second recount.

#include "tests/app/qt_print.h"
#include "tests/ui/log_test_home.h"
#include "ui/activity_chart.h"
#include "ui/console.h"
#include "ui/website_dialog_log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTime>

#include <filesystem>
#include <memory>

namespace {

using log_test::log_writer;

const char* const now_ish = "2024-03-01 12:00:00";

class dashboard : public log_test::log_home {
protected:
    void SetUp() override
    {
        log_home::SetUp();
        page = std::make_unique<console>();
    }
    void TearDown() override
    {
        page.reset();
        log_home::TearDown();
    }

    QString sites_shown() { return page->findChild<QLabel*>("label_website_size")->text(); }
    QString errors_shown() { return page->findChild<QLabel*>("label_error_size")->text(); }

    // Runs a refresh and waits until the page has shown its count. The count
    // is signalled from the counting thread; queued behind the page's own
    // connection, this one runs after the page has taken the number.
    void refresh_and_wait()
    {
        QObject receiver;
        int shown = 0;
        QObject::connect(
            page.get(), &console::sig_error_count, &receiver, [&shown] { ++shown; }, Qt::QueuedConnection);
        page->refresh();
        ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown > 0; }, 10000)) << "no count arrived";
    }

    // Two unseen errors on "busy", besides entries that do not count; "quiet"
    // logs nothing; "calm" logs without errors. Returns "busy".
    std::shared_ptr<entity::website> make_three_sites()
    {
        auto busy_site = make_site(QStringLiteral("busy"));
        log_writer busy(log_dir(QStringLiteral("busy")));
        busy.add({"3", now_ish, "unseen error 1"});
        busy.add({"3", "2020-01-01 00:00:00", "unseen error 2"});
        busy.add({"3", now_ish, "seen error", 1});
        busy.add({"4", now_ish, "unseen warning"});
        busy.add({"2", now_ish, "unseen info"});

        make_site(QStringLiteral("quiet"), false);

        make_site(QStringLiteral("calm"));
        log_writer calm(log_dir(QStringLiteral("calm")));
        calm.add({"1", now_ish, "all good"});
        return busy_site;
    }

    std::unique_ptr<console> page;
};

TEST_F(dashboard, no_sites_shows_zero_sites_and_zero_errors)
{
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("0"), sites_shown());
    EXPECT_EQ(QStringLiteral("0"), errors_shown());
}

TEST_F(dashboard, shows_the_site_count_at_once_and_no_error_count_before_it_arrives)
{
    make_three_sites();
    EXPECT_EQ(QStringLiteral("-"), sites_shown());
    EXPECT_EQ(QStringLiteral("-"), errors_shown());
    // The count comes back through the event loop, which has not run yet.
    page->refresh();
    EXPECT_EQ(QStringLiteral("3"), sites_shown());
    EXPECT_EQ(QStringLiteral("-"), errors_shown());
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("2"), errors_shown());
}

TEST_F(dashboard, counts_every_site_and_the_unseen_errors_of_those_that_log)
{
    make_three_sites();
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("3"), sites_shown());
    EXPECT_EQ(QStringLiteral("2"), errors_shown());
}

// The third card counts the sites whose start failed (here: no engine is
// installed), at once with the site count; a click anywhere on it asks for
// the site list on those sites.
TEST_F(dashboard, counts_the_sites_whose_start_failed_and_its_card_leads_to_them)
{
    const auto busy = make_three_sites();
    const auto broken = make_site(QStringLiteral("broken"));
    auto* failed = page->findChild<QLabel*>("label_failed_size");
    page->refresh();
    EXPECT_EQ(QStringLiteral("0"), failed->text());
    EXPECT_EQ(QStringLiteral("启动失败"), page->findChild<QLabel*>("label_desc_3")->text());

    ASSERT_FALSE(busy->start());
    ASSERT_FALSE(broken->start());
    page->refresh();
    EXPECT_EQ(QStringLiteral("2"), failed->text());

    int chosen = 0;
    QObject::connect(page.get(), &console::failed_sites_chosen, [&chosen] { ++chosen; });
    QTest::mouseClick(page->findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_EQ(1, chosen);
    QTest::mouseClick(failed, Qt::LeftButton);
    EXPECT_EQ(2, chosen) << "the number is part of the card";
    QTest::mouseClick(page->findChild<QLabel*>("label_error_size"), Qt::LeftButton);
    EXPECT_EQ(2, chosen) << "the error card leads elsewhere";
}

// The chart: with no site logging into a database it draws no hours (it
// says "暂无访问记录"); with logs, the hour under the mouse gives its
// requests and errors, of all sites or of the one chosen, which the
// selector lists by name.
TEST_F(dashboard, the_chart_shows_the_hours_of_all_sites_or_the_chosen_one)
{
    // The rows below must fall into the hour the count is made in.
    const QTime time = QTime::currentTime();
    if (time.minute() == 59 && time.second() >= 50)
        QTest::qWait((61 - time.second()) * 1000);
    page->resize(730, 430);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto* chart = page->findChild<activity_chart*>("chart_activity");
    auto* selector = page->findChild<QComboBox*>("comboBox_site");
    const QPoint current_hour(chart->width() - 12, chart->height() / 2);

    make_site(QStringLiteral("quiet"), false);
    refresh_and_wait();
    EXPECT_EQ(-1, chart->hour_at(current_hour)) << "no log database, no hours";
    EXPECT_EQ(1, selector->count());

    const std::string now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
    for (const char* name : {"shop", "blog"}) {
        make_site(QString::fromUtf8(name));
        log_writer log(log_dir(QString::fromUtf8(name)));
        log.exec("INSERT INTO log (type, content, create_at, status) VALUES (1, 'GET / 200', '" + now + "', 200)");
        if (std::string(name) == "blog")
            log.exec("INSERT INTO log (type, content, create_at, status) VALUES (3, 'GET /x 500', '" + now + "', 500)");
    }
    refresh_and_wait();
    ASSERT_EQ(23, chart->hour_at(current_hour));
    QTest::mouseMove(chart, current_hour);
    const QString hour = QDateTime::currentDateTime().toString("HH:00");
    EXPECT_EQ(hour + "  请求 3  错误 1", chart->hover_text());

    EXPECT_EQ((QStringList{"全部网站", "shop", "blog"}),
              (QStringList{selector->itemText(0), selector->itemText(1), selector->itemText(2)}));
    selector->setCurrentIndex(1);
    EXPECT_EQ(hour + "  请求 1  错误 0", chart->hover_text());
    selector->setCurrentIndex(2);
    EXPECT_EQ(hour + "  请求 2  错误 1", chart->hover_text());
}

TEST_F(dashboard, viewing_all_types_clears_that_sites_share_and_viewing_errors_only_does_not)
{
    const auto busy = make_three_sites();
    make_site(QStringLiteral("other"));
    log_writer other(log_dir(QStringLiteral("other")));
    other.add({"3", now_ish, "error elsewhere"});
    refresh_and_wait();
    ASSERT_EQ(QStringLiteral("3"), errors_shown());

    website_dialog_log viewer(nullptr);
    viewer.site = busy;
    const auto answered = [&viewer] { return QTest::qWaitFor([&viewer] { return !viewer.querying(); }, 10000); };
    viewer.findChild<QPushButton*>("btn_error")->click();
    ASSERT_TRUE(answered());
    viewer.findChild<QCheckBox*>("checkBox_autoupdate")->setChecked(true);
    viewer.poll_new_rows();
    ASSERT_TRUE(answered());
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("3"), errors_shown()) << "errors only, and polled errors, stay unseen";

    viewer.findChild<QPushButton*>("btn_all")->click();
    ASSERT_TRUE(answered());
    page->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return errors_shown() == QStringLiteral("1"); }, 10000))
        << errors_shown().toStdString();
}

// While shown; a hidden dashboard costs nothing, and the main window
// refreshes it when its entry is chosen.
TEST_F(dashboard, recounts_every_3_seconds_on_its_own_while_shown)
{
    refresh_and_wait();
    ASSERT_EQ(QStringLiteral("0"), sites_shown());

    make_site(QStringLiteral("late"));
    log_writer late(log_dir(QStringLiteral("late")));
    late.add({"3", now_ish, "late error"});
    QTest::qWait(3500);
    EXPECT_EQ(QStringLiteral("0"), sites_shown()) << "hidden";

    page->show();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return sites_shown() == QStringLiteral("1") && errors_shown() == QStringLiteral("1"); }, 8000));
}

// A log untouched for a while keeps its last count between refreshes; any
// write since shows in its file's times, also one that keeps the size or puts
// the modification time back, and is counted at the next refresh.
TEST_F(dashboard, an_unchanged_log_keeps_its_count_and_every_later_write_is_counted)
{
    make_three_sites();
    log_writer busy(log_dir(QStringLiteral("busy")));
    const std::string database = log_dir(QStringLiteral("busy")) + "/log.db";
    // Longer than the files must rest before a count is kept.
    const auto rest = [] { QTest::qWait(2200); };

    rest();
    refresh_and_wait();
    ASSERT_EQ(QStringLiteral("2"), errors_shown());
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("2"), errors_shown()) << "kept";

    busy.add({"3", now_ish, "a new error"});
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("3"), errors_shown()) << "a new entry";

    rest();
    refresh_and_wait();
    busy.exec("UPDATE log SET flag = 1 WHERE content = 'a new error'");
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("2"), errors_shown()) << "seen in place, same size";

    rest();
    refresh_and_wait();
    const auto modified = std::filesystem::last_write_time(database);
    busy.exec("UPDATE log SET flag = 0 WHERE content = 'seen error'");
    std::filesystem::last_write_time(database, modified);
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("3"), errors_shown()) << "modification time put back";

    rest();
    refresh_and_wait();
    ASSERT_TRUE(std::filesystem::remove(database));
    refresh_and_wait();
    EXPECT_EQ(QStringLiteral("0"), errors_shown()) << "log removed";
}

} // namespace
