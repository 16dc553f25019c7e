// The main window: its frame, navigation, page switching, the refreshes it
// asks of the dashboard and settings pages, and the close confirmation.

#include "app/download_server.h"
#include "tests/support/gui_test.h"
#include "tests/support/loopback_tcp.h"
#include "tests/support/scoped_env.h"
#include "tests/ui/main_window_home.h"
#include "ui/about.h"
#include "ui/console.h"
#include "ui/form_fonts.h"
#include "ui/menu_button.h"
#include "ui/menu_list.h"
#include "ui/module.h"
#include "ui/setting.h"
#include "ui/ui_main.h"
#include "ui/website.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

using test_support::gui_test;

class main_window : public ui_test::main_window_home {
protected:
    // Looks the page stack up by its object name; findChild gives null when no such child exists,
    // and the callers dereference the result, so they depend on the window's form always having a
    // "tabWidget".
    QTabWidget* pages(ui_main& window) { return window.findChild<QTabWidget*>(QStringLiteral("tabWidget")); }

    // Each navigation entry's selected flag, in menu_items order, so a test can compare the whole
    // menu against only(index) in one check.
    std::vector<bool> selection(const ui_main& window)
    {
        std::vector<bool> selected;
        for (const menu_button* item : window.menu_items)
            selected.push_back(item->is_selected());
        return selected;
    }
};

// Builds the expected selection for a five-entry menu with just index set. For example, only(2)
// gives {false, false, true, false, false}. The index must be 0 to 4, since nothing checks its
// range.
std::vector<bool> only(int index)
{
    std::vector<bool> selected(5, false);
    selected[index] = true;
    return selected;
}

// The module catalogue is fetched behind the window: an address that
// accepts connections and never answers holds nothing up.
TEST_F(main_window, is_shown_within_a_second_while_the_catalogue_address_never_answers)
{
    // The true argument gives a port that takes the connection and then stays silent, so the fetch
    // hangs rather than fails; a window that waited on that fetch would miss the one-second bound
    // below.
    const test_support::refusing_port black_hole(true);
    // The address variable is set before the window is built, so the fetch the window starts uses
    // this port, and it holds only while download_url is in scope.
    const test_support::scoped_env download_url(download_server::download_url_variable,
                                                "http://127.0.0.1:" + std::to_string(black_hole.port()));
    // The clock starts before the window is constructed, so the 1000 ms bound covers construction,
    // show and first exposure together.
    QElapsedTimer since;
    since.start();
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_LT(since.elapsed(), 1000);
    // The module page, opened at once, waits on its placeholder rows.
    QTest::mouseClick(window.menu_items[2], Qt::LeftButton);
    // Clicking the entry must leave the module page built, whether it was built before the click
    // or by it.
    ASSERT_NE(window.module_page, nullptr);
    EXPECT_EQ(pages(window)->currentWidget(), window.module_page);
    auto* table = window.module_page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    // Five rows with no cell widget in them are the placeholder state; the hanging catalogue never
    // arrives to replace them.
    EXPECT_EQ(table->rowCount(), 5);
    EXPECT_EQ(table->cellWidget(0, 0), nullptr);
}

// The catalogue is fetched once the window is up, whether or not its page
// is opened, and a failure is told as it always was.
TEST_F(main_window, reports_an_unreachable_catalogue_without_its_page_being_opened)
{
    // Default construction gives a port whose connections fail at once, so the fetch ends in an
    // error instead of hanging as in the test above.
    const test_support::refusing_port closed;
    const test_support::scoped_env download_url(download_server::download_url_variable,
                                                "http://127.0.0.1:" + std::to_string(closed.port()));
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString told;
    // Claims the next modal box before it appears. The driver joins its two texts with "|" and
    // closes the box, which ends the box's own loop; a box left unclaimed would be closed by the
    // fixture's guard, and the test would fail.
    test_support::on_next_modal([&told](QWidget* box) {
        told = box->findChild<QLabel*>(QStringLiteral("label_content"))->text() + "|"
            + box->findChild<QLabel*>(QStringLiteral("label_desc"))->text();
        box->close();
    });
    // Waits up to ten seconds, which covers the failed connection plus the one-second delay before
    // the box is shown.
    ASSERT_TRUE(QTest::qWaitFor([&told] { return !told.isEmpty(); }, 10000));
    EXPECT_EQ(told, QStringLiteral("扩展模块加载失败|请检查本地网络或稍后再试"));
    // The failure report must not switch pages; the dashboard at index 0 stays current.
    EXPECT_EQ(pages(window)->currentIndex(), 0);
}

// The dashboard's error count arrives after the window is shown; a number
// wider than the one before gets the width it needs.
TEST_F(main_window, shows_a_wider_error_count_whole_when_it_arrives)
{
    // The program's fonts, where "-" is narrower than a digit.
    const QFont before = QApplication::font();
    // Changes the application-wide font, so the original font saved just above is put back at the
    // end of the test.
    use_form_fonts();
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* errors = window.console_page->findChild<QLabel*>(QStringLiteral("label_error_size"));
    // Waits for the dashboard's own count to replace the "-" placeholder first, so that count
    // cannot land later and overwrite the counts sent below.
    ASSERT_TRUE(QTest::qWaitFor([errors] { return errors->text() != QStringLiteral("-"); }, 10000));
    // 7 is laid out first, then 4321, which is three digits wider; the wider one is the case where
    // a label that keeps its old width would clip the text.
    for (const int count : {7, 4321}) {
        // As the counting thread hands a count over.
        emit window.console_page->sig_error_count(count);
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors->text() == QString::number(count); }, 5000));
        // Lets the pending layout requests run, so the label's width reflects its new size hint
        // before it is read.
        QApplication::processEvents();
        // A width at least as large as the size hint means the whole number is drawn unclipped.
        EXPECT_GE(errors->width(), errors->sizeHint().width()) << count;
    }
    QApplication::setFont(before);
}

// The forms' Windows fonts are drawn with the installed one, at the forms'
// 9 points, and are the application's default.
TEST_F(main_window, form_fonts_are_drawn_with_the_installed_font)
{
    const QFont before = QApplication::font();
    use_form_fonts();
    // QFontInfo reports the family that was actually matched, not the one requested, so both
    // requested names must resolve to the installed family at 9 points.
    for (const char* family : {"微软雅黑", "黑体"}) {
        const QFont font(QString::fromUtf8(family), 9);
        EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("WenQuanYi Micro Hei")) << family;
        EXPECT_EQ(QFontInfo(font).pointSize(), 9) << family;
    }
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QStringLiteral("WenQuanYi Micro Hei"));
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    QApplication::setFont(before);
}

TEST_F(main_window, is_a_frameless_900_by_560_window_with_a_shadow)
{
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The resize asks for more than the window allows; with minimum and maximum both 900x560, the
    // size must stay as it was.
    window.resize(1200, 800);
    EXPECT_EQ(window.size(), QSize(900, 560));
    EXPECT_EQ(window.minimumSize(), QSize(900, 560));
    EXPECT_EQ(window.maximumSize(), QSize(900, 560));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velquin网站管理器 V1.0.2"));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.drag_height, 80);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(window.graphicsEffect());
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->blurRadius(), 10);
    EXPECT_EQ(shadow->color(), QColor(0, 0, 0, 80));
    // The tab bar is hidden, so pages change only through the side menu.
    EXPECT_FALSE(pages(window)->tabBar()->isVisible());
}

TEST_F(main_window, holds_the_five_pages_in_menu_order)
{
    ui_main window;
    // The tab widget already holds five tabs before show, even though only the dashboard page
    // exists at that point.
    QTabWidget* tabs = pages(window);
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->widget(0), window.console_page);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Each page as its entry shows it, whether built by the choice or
    // before it.
    const std::function<QWidget*()> page_of[] = {
        [&] { return window.console_page; }, [&] { return window.website_page; }, [&] { return window.module_page; },
        [&] { return window.setting_page; }, [&] { return window.about_page; },
    };
    // The pages are visited out of order, so a page built by its choice must still land at its own
    // index, not be appended at the end.
    for (int index : {4, 1, 3, 2, 0}) {
        QTest::mouseClick(window.menu_items[index], Qt::LeftButton);
        // The page is read through page_of at call time, because the member may have been null
        // before the click.
        ASSERT_NE(page_of[index](), nullptr) << index;
        EXPECT_EQ(tabs->widget(index), page_of[index]()) << index;
        EXPECT_EQ(tabs->currentWidget(), page_of[index]()) << index;
    }
    ASSERT_EQ(tabs->count(), 5);

    const QStringList texts = {QStringLiteral("控制台"), QStringLiteral("网站列表"), QStringLiteral("扩展模块"),
                               QStringLiteral("设置中心"), QStringLiteral("关于")};
    ASSERT_EQ(window.menu_items.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(window.menu_items[i]->text(), texts[i]);
        // Each entry's "index" property equals its position, and it must match the tab index the
        // entry selects.
        EXPECT_EQ(window.menu_items[i]->property("index").toInt(), i);
    }
}

TEST_F(main_window, choosing_an_entry_selects_only_it_and_shows_its_page)
{
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(selection(window), only(0));
    EXPECT_EQ(pages(window)->currentIndex(), 0);

    // Choosing 2 twice in a row checks that a repeated choice keeps the entry selected instead of
    // toggling it off.
    for (int index : {3, 1, 4, 2, 2, 0}) {
        QTest::mouseClick(window.menu_items[index], Qt::LeftButton);
        EXPECT_EQ(selection(window), only(index));
        EXPECT_EQ(pages(window)->currentIndex(), index);
    }
}

// The dashboard's "启动失败" card opens the site list on the sites whose
// start failed.
TEST_F(main_window, the_failed_start_card_opens_the_site_list_on_those_sites)
{
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // pushButton_3 is the dashboard's failed-start card.
    QTest::mouseClick(window.console_page->findChild<QPushButton*>("pushButton_3"), Qt::LeftButton);
    EXPECT_EQ(selection(window), only(1));
    EXPECT_EQ(pages(window)->currentIndex(), 1);
    ASSERT_NE(window.website_page, nullptr);
    // The site list opens already filtered: its failed-only box is checked.
    EXPECT_TRUE(window.website_page->findChild<QCheckBox*>("checkBox_failed")->isChecked());
}

// Only the dashboard holds the window back; the other pages follow it from
// the event loop, each in its own place, never taking the user away from
// the page in view.
TEST_F(main_window, builds_the_other_pages_after_it_is_shown_and_keeps_the_page_in_view)
{
    // Each round builds a fresh window and chooses a different page before the background building
    // is known to be done.
    for (const int chosen_first : {0, 3, 1, 4}) {
        ui_main window;
        // Only the dashboard exists right after construction; every other page pointer stays null
        // until the event loop runs.
        EXPECT_NE(window.console_page, nullptr);
        EXPECT_EQ(window.website_page, nullptr);
        EXPECT_EQ(window.module_page, nullptr);
        EXPECT_EQ(window.setting_page, nullptr);
        EXPECT_EQ(window.about_page, nullptr);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.menu_items[chosen_first], Qt::LeftButton);
        // The page in view is captured straight after the click, so that later insertions of pages
        // into the tab widget can be checked not to move the current page.
        QWidget* in_view = pages(window)->currentWidget();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.website_page && window.module_page && window.setting_page && window.about_page; },
            10000))
            << "chosen first: " << chosen_first;
        const QWidget* const built[] = {window.console_page, window.website_page, window.module_page,
                                        window.setting_page, window.about_page};
        QTabWidget* tabs = pages(window);
        ASSERT_EQ(tabs->count(), 5);
        for (int index = 0; index < 5; ++index)
            EXPECT_EQ(tabs->widget(index), built[index]) << "chosen first: " << chosen_first << ", page " << index;
        EXPECT_EQ(tabs->currentIndex(), chosen_first);
        EXPECT_EQ(tabs->currentWidget(), in_view);
        EXPECT_EQ(selection(window), only(chosen_first));
    }
}

TEST_F(main_window, takes_its_icon_once_first_painted)
{
    ui_main window;
    // No icon is loaded before the window has been shown and painted.
    EXPECT_TRUE(window.windowIcon().isNull()) << "no icon read before the window appears";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.windowIcon().isNull(); }, 10000));
    // Asking for a 32x32 pixmap proves the icon holds a real image, not just a non-null handle.
    EXPECT_FALSE(window.windowIcon().pixmap(QSize(32, 32)).isNull());
}

// Page doubles that count the refreshes the window asks of them.
class counting_console : public console {
public:
    int refreshes = 0;
    // The window reaches this through its console_page pointer, so each refresh it asks for is
    // counted here instead of doing real work.
    void refresh() override { ++refreshes; }
};

class counting_setting : public setting {
public:
    int refreshes = 0;
    void refresh() override { ++refreshes; }
};

// What the dashboard double had counted when the window got its Show event.
class refreshes_at_show : public QObject {
public:
    // Keeps a reference, so the dashboard double must outlive this filter; in the test the
    // dashboard is declared first and is destroyed last.
    explicit refreshes_at_show(const counting_console& dashboard) : dashboard_(dashboard) {}
    int seen = -1;
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The seen < 0 check records only the first Show event, so later shows cannot overwrite
        // the value.
        if (event->type() == QEvent::Show && seen < 0)
            seen = dashboard_.refreshes;
        // Returning false lets the Show event go on to the window.
        return false;
    }

private:
    const counting_console& dashboard_;
};

// The window is built while start-up may still be loading the registry, so
// the dashboard is filled in on the first show, before the window appears.
TEST_F(main_window, dashboard_refreshes_when_first_shown_on_entry_0_and_settings_on_entry_3)
{
    counting_console dashboard;
    counting_setting settings;
    ui_main window;
    // The doubles replace the window's page pointers before the first show, so every refresh the
    // window asks for lands on them; they are declared before the window and so outlive it.
    window.console_page = &dashboard;
    window.setting_page = &settings;
    refreshes_at_show shown(dashboard);
    window.installEventFilter(&shown);
    EXPECT_EQ(dashboard.refreshes, 0) << "built without the registry";
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A count of 1 when the Show event arrives means the dashboard was refreshed before the window
    // was shown.
    EXPECT_EQ(shown.seen, 1) << "filled in before the window is shown";
    window.hide();
    window.show();
    // Hiding and showing again adds no refresh; only the first show refreshes the dashboard.
    EXPECT_EQ(dashboard.refreshes, 1) << "only the first show";

    struct click_case {
        int entry;
        int dashboard_refreshes;
        int settings_refreshes;
    };
    // Each case is the entry clicked, then the running totals expected after it. Trace: site list,
    // no change; dashboard twice, 2 then 3, so even a repeated choice refreshes; settings, 1;
    // module and about, no change; settings again, 2.
    const click_case clicks[] = {{1, 1, 0}, {0, 2, 0}, {0, 3, 0}, {3, 3, 1}, {2, 3, 1}, {4, 3, 1}, {3, 3, 2}};
    for (const click_case& c : clicks) {
        QTest::mouseClick(window.menu_items[c.entry], Qt::LeftButton);
        EXPECT_EQ(dashboard.refreshes, c.dashboard_refreshes) << "after entry " << c.entry;
        EXPECT_EQ(settings.refreshes, c.settings_refreshes) << "after entry " << c.entry;
    }
}

TEST_F(main_window, minimise_button_minimises)
{
    ui_main window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btn_min")), Qt::LeftButton);
    EXPECT_TRUE(window.isMinimized());
}

// Runs the application's event loop with the window's close button clicked
// and the confirmation answered by `answer`; answers whether the loop was
// quit by the window (code 0) rather than ended by the test (code 7).
bool close_button_quits(ui_main& window, const std::function<void(QWidget*)>& answer, QString& asked,
                        QPoint& box_centre)
{
    // Records the texts and the centre of the box before the answer runs, since the answer may
    // close the box.
    test_support::on_next_modal([&](QWidget* box) {
        asked = box->findChild<QLabel*>(QStringLiteral("label_content"))->text() + "|"
            + box->findChild<QLabel*>(QStringLiteral("label_desc"))->text();
        box_centre = box->geometry().center();
        answer(box);
    });
    // Posting the click with a zero delay makes it run inside exec, once the loop is running. The
    // click opens the confirmation box, which the driver above answers.
    QTimer::singleShot(0, &window, [&window] {
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("btn_close")), Qt::LeftButton);
        // Unless the answer quit the loop, end it from here; a quit ends the
        // loop before this timer can fire.
        QTimer::singleShot(0, &window, [] { QCoreApplication::exit(7); });
    });
    // Returns true only when the loop ended with code 0. A quit triggered by confirming gives 0;
    // otherwise the test's own timer ends the loop with 7.
    return QApplication::exec() == 0;
}

TEST_F(main_window, close_confirmation_quits_only_on_confirm)
{
    struct close_case {
        const char* how;
        std::function<void(QWidget*)> answer;
        bool quits;
    };
    auto click = [](const char* name) {
        return [name](QWidget* box) {
            QTest::mouseClick(box->findChild<QPushButton*>(QString::fromUtf8(name)), Qt::LeftButton);
        };
    };
    const close_case cases[] = {
        {"确认", click("btn_1"), true},
        {"取消", click("btn_2"), false},
        {"title-bar close", click("btn_close"), false},
        {"Escape", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
    };
    for (const close_case& c : cases) {
        ui_main window;
        // Moves the window to a known position, so that the box's centre is compared against a
        // real, non-default window geometry.
        window.move(60, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QString asked;
        QPoint box_centre;
        EXPECT_EQ(close_button_quits(window, c.answer, asked, box_centre), c.quits) << c.how;
        EXPECT_EQ(asked, QStringLiteral("是否要关闭Velquin管理器？|关闭管理器不影响正在运行的站点"));
        // The confirmation box is centred on the window.
        EXPECT_EQ(box_centre, window.geometry().center());
        // Confirming ends the event loop but does not hide the window, so it stays visible in
        // every case.
        EXPECT_TRUE(window.isVisible());
    }
}

class navigation_entry : public gui_test {};

TEST_F(navigation_entry, hover_whitens_the_icon_of_an_unselected_entry_and_leave_restores_it)
{
    // The first icon is the one a selected entry shows and the second the one an unselected entry
    // shows; this is borne out by the styles checked below.
    menu_button entry(QStringLiteral("://icon_data_blue.png"), QStringLiteral("://icon_data_gray.png"));
    entry.set_selected(false);
    auto* icon = entry.findChild<QLabel*>(QStringLiteral("label_icon"));
    // The events are delivered directly with sendEvent, so the hover logic runs without a real
    // mouse over the widget.
    QEvent enter(QEvent::Enter);
    QEvent leave(QEvent::Leave);

    QApplication::sendEvent(&entry, &enter);
    EXPECT_TRUE(icon->styleSheet().contains(QStringLiteral("url(://icon_data_gray.png)")));
    EXPECT_TRUE(icon->styleSheet().contains(QStringLiteral("background-color:#FFFFFF")));

    QApplication::sendEvent(&entry, &leave);
    EXPECT_TRUE(icon->styleSheet().contains(QStringLiteral("url(://icon_data_gray.png)")));
    EXPECT_TRUE(icon->styleSheet().contains(QStringLiteral("background-color:#F1EFF8")));
}

TEST_F(navigation_entry, selected_entry_keeps_its_white_icon_background_on_leave)
{
    menu_button entry(QStringLiteral("://icon_data_blue.png"), QStringLiteral("://icon_data_gray.png"));
    entry.set_selected(true);
    auto* icon = entry.findChild<QLabel*>(QStringLiteral("label_icon"));
    const QString selected_style = icon->styleSheet();
    EXPECT_TRUE(selected_style.contains(QStringLiteral("url(://icon_data_blue.png)")));
    EXPECT_TRUE(selected_style.contains(QStringLiteral("background-color:#FFFFFF")));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&entry, &leave);
    EXPECT_EQ(icon->styleSheet(), selected_style);

    const QString button_style = entry.styleSheet();
    // Selecting an entry that is already selected changes neither the icon's style sheet nor the
    // button's.
    entry.set_selected(true);
    EXPECT_EQ(icon->styleSheet(), selected_style);
    EXPECT_EQ(entry.styleSheet(), button_style);
}

TEST_F(navigation_entry, editor_section_entry_shows_its_name_and_icon)
{
    // The entry has a fixed 145x40 size, and its icon path is put into the label's style sheet
    // exactly as given.
    menu_list entry(QStringLiteral("域名配置"), QStringLiteral(":/icon_create_website_domain.png"));
    EXPECT_EQ(entry.size(), QSize(145, 40));
    EXPECT_EQ(entry.findChild<QLabel*>(QStringLiteral("label_name"))->text(), QStringLiteral("域名配置"));
    EXPECT_EQ(entry.findChild<QLabel*>(QStringLiteral("label_icon"))->styleSheet(),
              QStringLiteral("QLabel{background-image:url(:/icon_create_website_domain.png);background-color:0;}"));
}

// Stands in for the desktop's browser: records the URLs opened.
class url_recorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Called by name ("open") through QDesktopServices' URL handler, so it must be a slot; that is
    // why the class uses Q_OBJECT and the moc include at the end of the file.
    void open(const QUrl& url) { opened.append(url); }
};

// The first point of the label under which the mouse turns into the link
// hand, or (-1, -1).
QPoint find_link(QLabel* label)
{
    // Moves the mouse over a 4-pixel grid starting at (2, 2) and returns the first point, row by
    // row, where the label shows the pointing hand it uses over links. A link narrower than the
    // grid step could be missed.
    for (int y = 2; y < label->height(); y += 4) {
        for (int x = 2; x < label->width(); x += 4) {
            QTest::mouseMove(label, QPoint(x, y));
            if (label->cursor().shape() == Qt::PointingHandCursor)
                return QPoint(x, y);
        }
    }
    return QPoint(-1, -1);
}

class about_page : public gui_test {
protected:
    void SetUp() override
    {
        gui_test::SetUp();
        // Sends every http and https open request to the recorder instead of a browser. TearDown
        // unsets both handlers before the recorder member is destroyed.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        gui_test::TearDown();
    }

    url_recorder browser;
};

TEST_F(about_page, clicking_a_link_opens_it_in_the_browser_and_the_contact_block_has_none)
{
    about page;
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    auto* links = page.findChild<QLabel*>(QStringLiteral("label_velquin"));
    const QPoint link = find_link(links);
    ASSERT_NE(link, QPoint(-1, -1));
    // Clicks at the point found above, where the cursor showed a link.
    QTest::mouseClick(links, Qt::LeftButton, Qt::NoModifier, link);
    // Exactly one URL is opened per click.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(QStringLiteral("https://code.velquin.example/velquin/manager")));

    auto* contact = page.findChild<QLabel*>(QStringLiteral("label_8"));
    EXPECT_TRUE(contact->text().contains(QStringLiteral("作者：")));
    // The contact block has text but no point that shows the link cursor.
    EXPECT_EQ(find_link(contact), QPoint(-1, -1));
}

} // namespace

#include "main_window_test.moc"
