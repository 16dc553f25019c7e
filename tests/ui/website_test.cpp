// The site list page: its rows and count line from the registry, the status
// refresh with the count line, and the create button with the site editor in
// create mode.

#include "tests/ui/site_list_home.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <csignal>

namespace {

using website_test::box_recorder;
using website_test::editor_view;
using website_test::shown_box;
using website_test::wait_until;

// Builds the exact rich text of the count label, so a comparison checks both numbers and the
// markup. For example, count_line(3, 2) reads "共有 3 个站点，其中 2 个未运行" inside the HTML.
QString count_line(int sites, int stopped)
{
    return QStringLiteral("<html><head/><body><p>共有 <span style=\" font-weight:600; color:#00aa00;\">%1</span>"
                          " 个站点，其中 <span style=\" font-weight:600; color:#ff2600;\">%2</span>"
                          " 个未运行</p></body></html>")
        .arg(sites)
        .arg(stopped);
}

// Fixture for the list page. The helpers reach the count label, the name and directory labels in
// column 0 of a row, and the create button.
class site_list : public website_test::site_list_home {
protected:
    website& page() { return *list; }
    QString count_text() { return page().findChild<QLabel*>("label_top")->text(); }
    QLabel* name_label(int row, const char* label)
    {
        return table()->cellWidget(row, 0)->findChild<QLabel*>(QString::fromUtf8(label));
    }
    void click_create() { QTest::mouseClick(page().findChild<QPushButton*>("btn_create"), Qt::LeftButton); }
};

TEST_F(site_list, an_empty_registry_gives_no_rows_and_a_count_of_zero)
{
    page().reload_list();
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(count_text(), count_line(0, 0));
}

TEST_F(site_list, rows_show_name_directory_and_address_in_id_order_with_the_count_line)
{
    // Starting a site needs the engine. Without it a start fails, as the failed-only test relies
    // on.
    install_engine();
    const QString alpha_root = web_root("alpha");
    make_plain_site("alpha");
    make_site("beta", {{"log/enable", "0"}});
    const auto gamma = make_site("gamma",
                                 {{"website/dir", web_root("gamma")},
                                  {"website/domain", "x.test"},
                                  {"log/enable", "0"},
                                  {"log/sqlite", "0"},
                                  {"mgr/watch_dog", "0"}});
    // Only gamma is started, so only row 2 should show as started.
    const auto started = gamma->start();
    ASSERT_TRUE(started) << started.reason;

    page().reload_list();

    ASSERT_EQ(table()->rowCount(), 3);
    const QString names[] = {"alpha", "beta", "gamma"};
    const QString dirs[] = {alpha_root, "", web_root("gamma")};
    // beta has no domain and shows no address. gamma's x.test has no port key, so its address ends
    // at the colon.
    const QString addresses[] = {"demo.localhost:" + plain_port(), "", "x.test:"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(name_label(row, "label_name")->text(), names[row]);
        EXPECT_EQ(name_label(row, "label_dir")->text(), dirs[row]);
        EXPECT_EQ(table()->item(row, 1)->text(), addresses[row]);
        EXPECT_EQ(table()->item(row, 1)->textAlignment(), int(Qt::AlignCenter));
        EXPECT_EQ(table()->rowHeight(row), 60);
        EXPECT_EQ(status_switch(row)->property("started").toBool(), row == 2);
    }
    // Three sites, two of them not running.
    EXPECT_EQ(count_text(), count_line(3, 2));
}

// A page over many sites counts them all at once, but only the rows in
// view get their cells; the others get theirs as they scroll into view.
TEST_F(site_list, a_page_over_many_sites_counts_them_all_and_builds_only_the_rows_in_view)
{
    const int count = 40;
    for (int i = 0; i < count; ++i)
        make_plain_site(QStringLiteral("site%1").arg(i, 2, 10, QLatin1Char('0')));
    // Builds a new page from the registry without calling reload_list, so the 40 rows come from
    // the page's own setup.
    list = std::make_unique<website>();
    EXPECT_EQ(table()->rowCount(), count);
    EXPECT_EQ(count_text(), count_line(count, count));
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));

    const auto built = [&] {
        std::vector<int> rows;
        for (int row = 0; row < count; ++row) {
            if (table()->cellWidget(row, 2) != nullptr)
                rows.push_back(row);
        }
        return rows;
    };
    // Rows are 60 pixels high, so this is the number of rows in view, rounded up. A 400-pixel
    // viewport gives (400 + 59) / 60 = 7 rows, the seventh only partly shown.
    const int in_view = (table()->viewport()->height() + 59) / 60;
    std::vector<int> first_rows;
    for (int row = 0; row < in_view; ++row)
        first_rows.push_back(row);
    // Exactly the rows in view, and no others, have their status cell in column 2 before any
    // scrolling.
    EXPECT_EQ(first_rows, built());

    // Scrolling to the end builds the cells of the last row.
    table()->scrollToBottom();
    ASSERT_NE(table()->cellWidget(count - 1, 0), nullptr);
    EXPECT_EQ(name_label(count - 1, "label_name")->text(), QStringLiteral("site39"));
    EXPECT_EQ(table()->item(count - 1, 1)->text(), "demo.localhost:" + plain_port());
    // Even after scrolling, fewer than three screens of rows are built, so the rows passed over
    // are not all built at once.
    EXPECT_LT(built().size(), static_cast<std::size_t>(3 * in_view));
    EXPECT_EQ(count_text(), count_line(count, count));
}

// The search shows the sites whose name, domain or web root holds the text,
// in any case, as it is typed; the count line goes on counting every site.
TEST_F(site_list, the_search_narrows_the_rows_as_typed_and_the_count_line_counts_all)
{
    make_plain_site("Alpha");
    make_site("beta", {{"website/dir", web_root("beta")}, {"website/domain", "shop.test"}});
    make_site("gamma", {{"website/dir", web_root("Gamma-root")}, {"website/domain", "gamma.test"}});
    page().reload_list();
    auto* search = page().findChild<QLineEdit*>("lineEdit_search");
    // Reads the name label of each row that is shown.
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < table()->rowCount(); ++row)
            shown << name_label(row, "label_name")->text();
        return shown;
    };
    ASSERT_EQ(names(), (QStringList{"Alpha", "beta", "gamma"}));

    struct row {
        const char* typed;
        QStringList shown;
    };
    // The cases match a name prefix in lower case, a domain in upper case, a web root in mixed
    // case, and nothing at all.
    const row cases[] = {{"alp", {"Alpha"}}, {"SHOP", {"beta"}}, {"gamma-ROOT", {"gamma"}}, {"nowhere", {}}};
    for (const row& c : cases) {
        // Cleared before each case so the typed text does not add up from one case to the next.
        search->clear();
        QTest::keyClicks(search, c.typed);
        EXPECT_EQ(names(), c.shown) << c.typed;
        // Filtering leaves the count at all three sites, none of them running.
        EXPECT_EQ(count_text(), count_line(3, 3)) << c.typed;
    }
    search->clear();
    EXPECT_EQ(names(), (QStringList{"Alpha", "beta", "gamma"}));
}

// What the dashboard's card opens: only the sites whose start failed, with
// the search emptied; the switch shows every site again.
TEST_F(site_list, showing_failed_only_lists_the_sites_whose_start_failed)
{
    make_plain_site("alpha");
    const auto beta = make_plain_site("beta");
    // No engine installed: the start fails.
    ASSERT_FALSE(beta->start());
    page().reload_list();
    auto* search = page().findChild<QLineEdit*>("lineEdit_search");
    auto* failed_only = page().findChild<QCheckBox*>("checkBox_failed");
    // Narrows the list first, to show that show_failed_only empties the search.
    QTest::keyClicks(search, "alpha");
    ASSERT_EQ(table()->rowCount(), 1);

    page().show_failed_only();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(failed_only->isChecked());
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(name_label(0, "label_name")->text(), "beta");
    // The failed row shows its failure label.
    EXPECT_FALSE(table()->cellWidget(0, 2)->findChild<QLabel*>("label_failure")->isHidden());
    // The count line still counts both sites, and neither runs.
    EXPECT_EQ(count_text(), count_line(2, 2));

    // Unchecking the switch shows every site again.
    failed_only->click();
    EXPECT_EQ(table()->rowCount(), 2);
}

// The status refresh counts what the rows found: a site started or ended
// outside the list changes its switch and the count line within 2 s.
TEST_F(site_list, a_site_that_starts_or_dies_changes_its_switch_and_the_count_line_within_2_s)
{
    install_engine();
    const auto site = make_plain_site("alpha");
    make_plain_site("beta");
    page().reload_list();
    ASSERT_EQ(count_text(), count_line(2, 2));

    const auto started = site->start();
    ASSERT_TRUE(started) << started.reason;
    // The site was started outside the list, so only the page's own refresh can change the count
    // line.
    EXPECT_TRUE(wait_until([&] { return count_text() == count_line(2, 1); }, std::chrono::milliseconds(2000)))
        << count_text().toStdString();
    EXPECT_TRUE(status_switch(0)->property("started").toBool());

    EXPECT_TRUE(status_switch(0)->styleSheet().contains(":/switch_open.png"));

    // Kills the site's process through its cached pid, outside the list.
    ASSERT_EQ(::kill(static_cast<pid_t>(site->cached_pid.load()), SIGKILL), 0);
    EXPECT_TRUE(wait_until([&] { return count_text() == count_line(2, 2); }, std::chrono::milliseconds(2000)))
        << count_text().toStdString();
    EXPECT_FALSE(status_switch(0)->property("started").toBool());
    EXPECT_TRUE(status_switch(0)->styleSheet().contains(":/switch_close.png"));
}

// Counts the style changes a widget goes through.
class style_changes : public QObject {
public:
    explicit style_changes(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

// A restyled switch repaints the window through its shadow; an idle list
// restyles nothing, and a change restyles only its own row.
TEST_F(site_list, the_status_refresh_restyles_only_rows_whose_state_changed)
{
    install_engine();
    const auto alpha = make_plain_site("alpha");
    make_plain_site("beta");
    const auto started = alpha->start();
    ASSERT_TRUE(started) << started.reason;
    // The site is running before the list is built, so the first build already shows it started
    // and the idle refreshes have nothing to change.
    ASSERT_TRUE(wait_until([&] { return alpha->is_running(); }, std::chrono::milliseconds(5000)));
    page().reload_list();
    style_changes alpha_row(status_switch(0));
    style_changes beta_row(status_switch(1));
    // Two or three refreshes of the page's own timer.
    QTest::qWait(2500);
    // While no state changes, neither switch is restyled.
    EXPECT_EQ(0, alpha_row.count);
    EXPECT_EQ(0, beta_row.count);

    ASSERT_EQ(::kill(static_cast<pid_t>(alpha->cached_pid.load()), SIGKILL), 0);
    EXPECT_TRUE(
        wait_until([&] { return !status_switch(0)->property("started").toBool(); }, std::chrono::milliseconds(2000)));
    // After the kill, only alpha's switch is restyled. beta's row is left alone.
    EXPECT_GT(alpha_row.count, 0);
    EXPECT_EQ(0, beta_row.count);
}

TEST_F(site_list, create_saves_the_new_site_and_the_list_shows_it_100_ms_later)
{
    const QString web = web_root("site_a");
    std::int32_t placeholder_id = 0;
    QString log_default, session_default;
    box_recorder recorder;
    // The editor runs modally from the create button, so its handler is queued before the click
    // and does its work while the editor is open.
    test_support::on_next_modal([&](QWidget* modal) {
        editor_view editor(modal);
        EXPECT_EQ(editor.title->text(), QStringLiteral("创建网站"));
        const auto sites = registry().sites();
        // Before anything is saved, the only entry is the unnamed placeholder that create added.
        ASSERT_EQ(sites.size(), 1u);
        placeholder_id = sites.begin()->first;
        EXPECT_EQ(sites.begin()->second->name, QString());

        QTest::keyClicks(editor.name, "site_a");
        // The defaults are read after typing the name, because every name change resets them.
        log_default = editor.log_dir->text();
        session_default = editor.session_dir->text();
        editor.dir->setText(web);
        editor.set_first_domain("demo.localhost", "8080");
        editor.click("btn_ok");
    });
    // Returns once the modal editor has closed.
    click_create();

    const QString site_dir = root() + "/site/" + QString::number(placeholder_id);
    EXPECT_EQ(log_default, site_dir + "/log");
    EXPECT_EQ(session_default, site_dir + "/session");
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{"创建网站成功", ""}}));
    const auto site = registry().find(placeholder_id);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->name, QStringLiteral("site_a"));

    QFile file(site_dir + "/config.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Sections and keys come out in byte order, which puts "Initialization_script" before the
    // lowercase keys. The form's defaults fill every value not set by the test.
    const QString expected = "[demo.localhost]\n"
                             "https=0\n"
                             "port=8080\n"
                             "\n"
                             "[log]\n"
                             "dir="
        + site_dir
        + "/log\n"
          "enable=1\n"
          "name=%Y%m%d.log\n"
          "sqlite=1\n"
          "\n"
          "[mgr]\n"
          "watch_dog=1\n"
          "\n"
          "[scripts]\n"
          "module_dir="
        + root()
        + "/core/module\n"
          "\n"
          "[website]\n"
          "Initialization_script=\n"
          "debug=1\n"
          "default_404=404.html\n"
          "default_index=index.html,index.htm,index.lua\n"
          "dir="
        + web
        + "\n"
          "direct_url_mapping=1\n"
          "domain=demo.localhost\n"
          "max_upload_size=2\n"
          "session_dir="
        + site_dir
        + "/session\n"
          "session_timeout_sec=86400\n";
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);

    // The rebuild waits 100 ms after the editor has gone.
    EXPECT_EQ(table()->rowCount(), 0);
    // The rebuild comes after that delay, so the test polls for up to 3 s.
    EXPECT_TRUE(wait_until([&] { return table()->rowCount() == 1; }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(name_label(0, "label_name")->text(), QStringLiteral("site_a"));
    EXPECT_EQ(count_text(), count_line(1, 1));
}

TEST_F(site_list, closing_the_editor_unsaved_leaves_registry_and_table_and_trashes_the_placeholder_directory)
{
    make_plain_site("alpha");
    page().reload_list();
    const QString count_before = count_text();
    // Becomes null once the rebuild deletes the old cell widget.
    const QPointer<QWidget> cell_before = table()->cellWidget(0, 0);
    std::int32_t placeholder_id = 0;
    box_recorder recorder;
    test_support::on_next_modal([&](QWidget* modal) {
        editor_view editor(modal);
        // The last entry by id is the placeholder, which was added after alpha.
        placeholder_id = registry().sites().rbegin()->first;
        QTest::keyClicks(editor.name, "site_b");
        editor.dir->setText(web_root("site_b"));
        editor.set_first_domain("demo.test", "8080");
        // The log directory is made, then the empty SESSION directory fails.
        editor.session_dir->setText(QString());
        editor.click("btn_ok");
        // The failed save has already made the log directory before failing on the session
        // directory.
        EXPECT_TRUE(QFileInfo(root() + "/site/" + QString::number(placeholder_id) + "/log").isDir());
        // Closing without a successful save throws the placeholder away.
        editor.click("btn_close");
    });
    click_create();

    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{"SESSION目录不存在", ""}}));
    ASSERT_NE(placeholder_id, 0);
    // The registry is back to alpha alone, and the placeholder's directory is gone from the site
    // tree.
    EXPECT_EQ(registry().sites().size(), 1u);
    EXPECT_FALSE(registry().find(placeholder_id));
    EXPECT_FALSE(QFileInfo::exists(root() + "/site/" + QString::number(placeholder_id)));
    // The directory was moved into the desktop trash under the test's home, with its log
    // subdirectory inside.
    EXPECT_TRUE(QFileInfo(home_path(".local/share/Trash/files/" + QString::number(placeholder_id) + "/log")).isDir());

    // The delayed rebuild replaces the cells.
    EXPECT_TRUE(wait_until([&] { return cell_before.isNull(); }, std::chrono::milliseconds(3000)));
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(name_label(0, "label_name")->text(), QStringLiteral("alpha"));
    // The count line is the same as before the editor opened.
    EXPECT_EQ(count_text(), count_before);
}

// An unnamed entry already exists, so create's own unnamed placeholder is refused as a duplicate
// name.
TEST_F(site_list, create_shows_the_registry_error_and_opens_no_editor_when_the_placeholder_is_refused)
{
    ASSERT_TRUE(registry().add(QString()));
    box_recorder recorder({}, true);
    click_create();
    // The refusal shows the registry's error, and no editor opens.
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{"创建网站失败", "已存在同名网站"}}));
    EXPECT_EQ(recorder.editors, 0);
    EXPECT_EQ(registry().sites().size(), 1u);
}

} // namespace
