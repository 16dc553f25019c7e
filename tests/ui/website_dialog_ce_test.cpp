// The site editor's form, how it opens and fills itself from config.ini, its
// table buttons, file pickers and open buttons.

#include "tests/ui/website_test_home.h"
#include "ui/website_dialog_ce.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <set>

namespace {

using test_support::on_next_widget;
using website_test::box_recorder;
using website_test::editor_view;
using website_test::shown_box;
using website_test::url_catcher;
using website_test::with_editor;

// Answers the next file dialog with `path` (a directory is entered, a file
// typed in), or cancels it when `path` is empty.
void answer_next_file_dialog(const QString& path)
{
    // The finder only matches a file dialog that is the active modal widget, so the answer is
    // queued before the click that opens the dialog, as every test below does, and the action then
    // runs on that dialog.
    on_next_widget([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                   [path](QWidget* widget) {
                       auto* dialog = static_cast<QFileDialog*>(widget);
                       // An empty path stands for the user cancelling: reject closes the dialog
                       // with no selection, so the field behind the button must keep its old text.
                       if (path.isEmpty()) {
                           dialog->reject();
                       } else if (QFileInfo(path).isDir()) {
                           // A directory answer moves the dialog into that directory and accepts
                           // it, so the accepted selection is the directory itself.
                           dialog->setDirectory(path);
                           static_cast<QDialog*>(dialog)->accept();
                       } else {
                           // Typed rather than selected: selectFile leaves a
                           // focused name field as it is.
                           dialog->setDirectory(QFileInfo(path).path());
                           // The full path is written into the dialog's name field, found by its
                           // object name, and then accepted, as if the user had typed it.
                           dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
                           static_cast<QDialog*>(dialog)->accept();
                       }
                   });
}

// Reads the whole file so a save can be compared byte for byte. A missing or unreadable file gives
// an empty array, which is why the save test asserts that its first read is not empty.
QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fixture for the editor tests. placeholder() adds an unnamed entry to the registry, the same kind
// of entry the create path makes, and returns its id.
class site_editor : public website_test::site_home {
protected:
    std::int32_t placeholder()
    {
        // When the registry refuses the unnamed entry, the EXPECT records a failure and 0 is
        // returned, so the test goes on with an id the registry does not know.
        const auto site = registry().add(QString());
        EXPECT_TRUE(site);
        return site ? site->id : 0;
    }
};

// Checks the window setup first on the hidden dialog and then, for the widgets that need it, on
// the shown dialog.
TEST_F(site_editor, is_a_fixed_frameless_dialog_with_a_hidden_tab_bar_and_a_hidden_module_row)
{
    website_dialog_ce editor(nullptr);
    // No site has been opened, so the title set in the form's own setup is still in place.
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("ui_start"));
    EXPECT_EQ(editor.minimumSize(), QSize(590, 465));
    EXPECT_EQ(editor.maximumSize(), QSize(590, 465));
    EXPECT_TRUE(editor.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(editor.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(editor.drag_height, 30);
    ASSERT_TRUE(qobject_cast<QGraphicsDropShadowEffect*>(editor.graphicsEffect()));

    // isVisible is false for every child of a window that has never been shown, so the tab bar
    // check needs the dialog shown and exposed first.
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_FALSE(editor.findChild<QTabWidget*>("tabWidget")->tabBar()->isVisible());
    for (const char* hidden :
         {"label_module", "edit_script_module", "btn_scripts_module_select", "btn_scripts_module_open"})
        EXPECT_TRUE(editor.findChild<QWidget*>(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(editor.findChild<QLineEdit*>("edit_session_dir")->isReadOnly());
    // A maximum of 2 is also why a max_upload_size of 10 in the file shows as 2 in the edit test
    // below.
    EXPECT_EQ(editor.findChild<QSpinBox*>("spinBox_max_upload_size")->maximum(), 2);
    EXPECT_EQ(editor.findChild<QSpinBox*>("spinBox_session_timeout")->maximum(), 999999999);
}

// The section list and the hidden tab widget do not share an order: rows 4, 5 and 6 show tab_7,
// tab_6 and tab_5.
TEST_F(site_editor, section_row_i_shows_page_i)
{
    website_dialog_ce editor(nullptr);
    editor_view view(&editor);
    const char* const texts[] = {"基本配置", "SSL证书", "LUA脚本", "网站日志", "默认页面", "SESSION", "其它"};
    const char* const pages[] = {"tab", "tab_2", "tab_3", "tab_4", "tab_7", "tab_6", "tab_5"};
    ASSERT_EQ(view.sections->count(), 7);
    EXPECT_EQ(view.sections->currentRow(), 0);
    // The loop counts down from 6 because the list starts on row 0. Setting the current row to the
    // value it already has changes nothing, so counting up would never prove that row 0 selects
    // its own page.
    for (int row = 6; row >= 0; --row) {
        QListWidgetItem* item = view.sections->item(row);
        EXPECT_EQ(item->sizeHint(), QSize(145, 40));
        EXPECT_EQ(view.sections->itemWidget(item)->findChild<QLabel*>("label_name")->text(),
                  QString::fromUtf8(texts[row]));
        view.sections->setCurrentRow(row);
        // Page object names are compared, not indexes, so the test does not depend on the order of
        // the tab widget's pages.
        EXPECT_EQ(view.pages->currentWidget()->objectName(), QString::fromUtf8(pages[row])) << "row " << row;
    }
}

// The focus chain holds labels and internal widgets as well; only the named form widgets below are
// looked at.
TEST_F(site_editor, tab_order_follows_the_form_from_the_name_to_the_cancel_button)
{
    website_dialog_ce editor(nullptr);
    const QStringList order = {"edit_website_name",
                               "edit_website_dir",
                               "btn_website_dir_select",
                               "btn_website_dir_open",
                               "tableWidget_domain",
                               "btn_domain_add",
                               "btn_domain_delete",
                               "tableWidget_ssl",
                               "btn_ssl_generate",
                               "btn_ssl_add",
                               "btn_ssl_delete",
                               "edit_scripts_init",
                               "btn_scripts_init_select",
                               "btn_scripts_init_open",
                               "edit_script_module",
                               "btn_scripts_module_select",
                               "btn_scripts_module_open",
                               "checkBox_log_enable",
                               "edit_log_dir",
                               "btn_log_dir_select",
                               "btn_log_dir_open",
                               "edit_log_filename",
                               "checkBox_log_sqlite",
                               "textEdit_default",
                               "edit_404",
                               "edit_session_dir",
                               "btn_session_dir_select",
                               "btn_session_dir_open",
                               "spinBox_session_timeout",
                               "checkBox_debug",
                               "checkBox_direct_url_mapping",
                               "checkBox_watch_dog",
                               "listWidget",
                               "tabWidget",
                               "btn_close",
                               "btn_ok",
                               "btn_cancel"};
    // A set of the names that count. Every other widget met in the chain is skipped.
    const std::set<QString> listed(order.begin(), order.end());

    // Walk the focus chain once round; a spin box takes focus through its
    // line edit. The tab widget carries the widgets of its pages along when
    // it takes its place after the list, so the round that starts at the
    // list meets them right after the tab widget.
    QStringList seen;
    // The walk starts at the section list and stops when it comes back round to it.
    QWidget* first = editor.findChild<QWidget*>("listWidget");
    QWidget* widget = first;
    do {
        // A spin box's inner line edit has the spin box as its parent widget, so the spin box's
        // own name stands in for it.
        QWidget* named = qobject_cast<QSpinBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
        // Only the first time a name is met counts, so a widget reached twice in the round, such
        // as a spin box through its line edit, appears once.
        if (listed.count(named->objectName()) && !seen.contains(named->objectName()))
            seen << named->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != first);
    // Because the round starts at the list, the expected order is the form's order with listWidget
    // and then tabWidget moved to the front. For example, "… listWidget tabWidget btn_close btn_ok
    // btn_cancel" becomes "listWidget tabWidget edit_website_name … btn_close btn_ok btn_cancel".
    QStringList expected = order;
    expected.move(expected.indexOf("tabWidget"), 0);
    expected.move(expected.indexOf("listWidget"), 0);
    // Both sides are joined into one string, so a failure prints the whole sequence seen next to
    // the whole sequence expected.
    EXPECT_EQ(seen.join(' ').toStdString(), expected.join(' ').toStdString());
}

// Uses a file with odd values on purpose: a repeated domain, an upload size above the spin box's
// maximum and a timeout that is not a number.
TEST_F(site_editor, edit_mode_fills_every_field_from_the_file)
{
    const QString web = web_root("alpha");
    const auto site = make_site("alpha",
                                {{"website/dir", web},
                                 {"website/domain", "a.test,b.test,a.test"},
                                 {"a.test/port", "80"},
                                 {"a.test/https", "0"},
                                 {"a.test/ssl_key", "/k"},
                                 {"b.test/port", "443"},
                                 {"b.test/https", "1"},
                                 {"website/default_index", "a.html,b.lua"},
                                 {"website/default_404", "e.html"},
                                 {"website/max_upload_size", "10"},
                                 {"website/session_timeout_sec", "abc"},
                                 {"website/session_dir", "/s"},
                                 {"website/Initialization_script", "/init.lua"},
                                 {"website/debug", "1"},
                                 {"website/direct_url_mapping", "0"},
                                 {"scripts/module_dir", "/m"},
                                 {"log/enable", "0"},
                                 {"log/dir", "/l"},
                                 {"log/name", "%Y.log"},
                                 {"log/sqlite", "1"},
                                 {"mgr/watch_dog", "0"}});
    // The second argument true opens the editor in edit mode. The checks run inside the callback
    // while the editor is open.
    with_editor(site->id, true, [&](editor_view& editor) {
        EXPECT_EQ(editor.title->text(), QStringLiteral("编辑网站"));
        EXPECT_EQ(editor.dialog->windowTitle(), QStringLiteral("编辑网站"));
        EXPECT_EQ(editor.name->text(), QStringLiteral("alpha"));
        EXPECT_FALSE(editor.name->isEnabled());
        EXPECT_EQ(editor.dir->text(), web);
        // The comma list of default pages is shown one page per line, each line ending in a
        // newline: "a.html,b.lua" becomes "a.html\nb.lua\n".
        EXPECT_EQ(editor.default_pages->toPlainText(), QStringLiteral("a.html\nb.lua\n"));
        EXPECT_EQ(editor.page_404->text(), QStringLiteral("e.html"));
        // 10 in the file is held at the spin box's maximum of 2.
        EXPECT_EQ(editor.max_upload->value(), 2);
        // "abc" does not parse as a number and shows as 0.
        EXPECT_EQ(editor.session_timeout->value(), 0);
        EXPECT_EQ(editor.session_dir->text(), QStringLiteral("/s"));
        EXPECT_EQ(editor.init_script->text(), QStringLiteral("/init.lua"));
        EXPECT_TRUE(editor.debug->isChecked());
        EXPECT_FALSE(editor.direct_url_mapping->isChecked());
        EXPECT_EQ(editor.module_dir->text(), QStringLiteral("/m"));

        // The repeated a.test is kept as its own row. Both a.test rows read the same [a.test]
        // section, so the third row repeats port 80.
        ASSERT_EQ(editor.domains->rowCount(), 3);
        const QString domains[] = {"a.test", "b.test", "a.test"};
        const QString ports[] = {"80", "443", "80"};
        for (int row = 0; row < 3; ++row) {
            EXPECT_EQ(editor.cell(editor.domains, row, 0), domains[row]);
            EXPECT_EQ(editor.cell(editor.domains, row, 1), ports[row]);
            EXPECT_EQ(editor.https(row), row == 1);
        }
        // Only https domains get a certificate row, so there is one row, for b.test. Its key and
        // pem cells are empty because the file has no b.test/ssl_key or b.test/ssl_pem. The /k
        // under a.test is not shown because a.test has https=0.
        ASSERT_EQ(editor.certificates->rowCount(), 1);
        EXPECT_EQ(editor.cell(editor.certificates, 0, 0), QStringLiteral("b.test"));
        EXPECT_EQ(editor.cell(editor.certificates, 0, 1), QString());
        EXPECT_EQ(editor.cell(editor.certificates, 0, 2), QString());

        // With logging off, the directory and file name fields are disabled but still show the
        // values from the file.
        EXPECT_FALSE(editor.log_enable->isChecked());
        EXPECT_FALSE(editor.log_dir->isEnabled());
        EXPECT_FALSE(editor.log_name->isEnabled());
        EXPECT_EQ(editor.log_dir->text(), QStringLiteral("/l"));
        EXPECT_EQ(editor.log_name->text(), QStringLiteral("%Y.log"));
        EXPECT_TRUE(editor.log_sqlite->isChecked());
        EXPECT_FALSE(editor.watch_dog->isChecked());
    });
}

// registry().add writes no config file, so the editor has nothing to read.
TEST_F(site_editor, a_missing_file_opens_an_empty_form_with_one_empty_domain_row)
{
    const auto site = registry().add("alpha");
    with_editor(site->id, true, [&](editor_view& editor) {
        for (QLineEdit* field : {editor.dir, editor.init_script, editor.module_dir, editor.log_dir, editor.log_name,
                                 editor.page_404, editor.session_dir})
            EXPECT_EQ(field->text(), QString()) << field->objectName().toStdString();
        for (QCheckBox* box :
             {editor.log_enable, editor.log_sqlite, editor.debug, editor.direct_url_mapping, editor.watch_dog})
            EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
        EXPECT_EQ(editor.session_timeout->value(), 0);
        EXPECT_EQ(editor.max_upload->value(), 0);
        // Edit mode with no file still gives one empty domain row, unlike create mode, which
        // starts with none (see the name-typing test below).
        ASSERT_EQ(editor.domains->rowCount(), 1);
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QString());
        EXPECT_EQ(editor.certificates->rowCount(), 0);
    });
}

TEST_F(site_editor, saving_an_unchanged_site_writes_the_same_file_and_says_so)
{
    const QString web = web_root("alpha");
    const QString certs = home_path("certs");
    QDir().mkpath(certs);
    // Opening for writing creates each empty file, so the certificate paths and the init script
    // exist when the form is saved.
    QFile(certs + "/b.key").open(QIODevice::WriteOnly);
    QFile(certs + "/b.pem").open(QIODevice::WriteOnly);
    QFile(web + "/init.lua").open(QIODevice::WriteOnly);
    const auto site = make_site("alpha", {});
    // The site's own directory under the root, named by its id, which holds the log and session
    // directories set below.
    const QString dir = root() + "/site/" + QString::number(site->id);
    // With the engine's keys that the editor does not show, set by hand.
    site->save_config({{"a.test/https", "0"},
                       {"a.test/port", "80"},
                       {"b.test/https", "1"},
                       {"b.test/port", "443"},
                       {"b.test/ssl_key", certs + "/b.key"},
                       {"b.test/ssl_pem", certs + "/b.pem"},
                       {"log/dir", dir + "/log"},
                       {"log/enable", "1"},
                       {"log/max_size_mb", "20"},
                       {"log/name", "%Y%m%d.log"},
                       {"log/sqlite", "0"},
                       {"mgr/watch_dog", "1"},
                       {"scripts/module_dir", root() + "/core/module"},
                       {"website/Initialization_script", "/init.lua"},
                       {"website/debug", "0"},
                       {"website/default_404", "404.html"},
                       {"website/default_index", "index.html,,index.lua"},
                       {"website/dir", web},
                       {"website/direct_url_mapping", "1"},
                       {"website/domain", "a.test,b.test"},
                       {"website/lua_memory_mb", "64"},
                       {"website/max_upload_size", "1"},
                       {"website/serve_hidden_files", "1"},
                       {"website/session_dir", dir + "/session"},
                       {"website/session_timeout_sec", "60"}});
    // Snapshot of the file as save_config wrote it. The save below must reproduce it exactly.
    const QByteArray before = file_bytes(site->config_path());
    ASSERT_FALSE(before.isEmpty());

    // Records the message boxes shown while it is alive instead of letting them block.
    box_recorder recorder;
    bool closed = false;
    with_editor(site->id, true, [&](editor_view& editor) {
        editor.click("btn_ok");
        // Read inside the callback, right after OK: a save that succeeds hides the dialog.
        closed = !editor.dialog->isVisible();
    });
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{"保存完成", "新配置需要重启网站后生效"}}));
    EXPECT_TRUE(closed);
    // Byte-identical output means the save kept the keys the form does not show (lua_memory_mb,
    // serve_hidden_files, max_size_mb). It also kept the empty entry in "index.html,,index.lua"
    // and the key order.
    EXPECT_EQ(file_bytes(site->config_path()), before);
}

TEST_F(site_editor, removing_one_of_two_domains_drops_its_section)
{
    const auto site = make_site("alpha",
                                {{"website/dir", web_root("alpha")},
                                 {"website/domain", "a.test,b.test"},
                                 {"a.test/port", "80"},
                                 {"a.test/https", "0"},
                                 {"b.test/port", "81"},
                                 {"b.test/https", "0"},
                                 {"log/enable", "0"},
                                 {"website/session_dir", home_path("session")}});
    box_recorder recorder;
    with_editor(site->id, true, [&](editor_view& editor) {
        // Makes b.test the current row, so delete removes it and not a.test.
        editor.domains->selectRow(1);
        editor.click("btn_domain_delete");
        editor.click("btn_ok");
    });
    EXPECT_EQ(recorder.boxes, (std::vector<shown_box>{{"保存完成", "新配置需要重启网站后生效"}}));
    const config_map saved = ini_load(site->config_path());
    // The domain list loses b.test, and the whole [b.test] section goes with it, not only its
    // name.
    EXPECT_EQ(saved.value("website/domain"), QStringLiteral("a.test"));
    EXPECT_TRUE(saved.contains("a.test/port"));
    EXPECT_FALSE(saved.contains("b.test/port"));
    EXPECT_FALSE(saved.contains("b.test/https"));
}

TEST_F(site_editor, every_change_of_the_name_resets_the_log_and_session_directories_to_the_defaults)
{
    // A new site's default directories are built from the placeholder's id, so the expected paths
    // are derived from it.
    const std::int32_t id = placeholder();
    const QString site_dir = root() + "/site/" + QString::number(id);
    const QString chosen = home_path("elsewhere");
    QDir().mkpath(chosen);
    with_editor(id, false, [&](editor_view& editor) {
        EXPECT_EQ(editor.title->text(), QStringLiteral("创建网站"));
        EXPECT_TRUE(editor.name->isEnabled());
        EXPECT_EQ(editor.module_dir->text(), root() + "/core/module");
        // A new site's defaults (app/site_form_defaults.h) from the start.
        EXPECT_EQ(editor.log_dir->text(), site_dir + "/log");
        EXPECT_EQ(editor.session_dir->text(), site_dir + "/session");
        EXPECT_EQ(editor.log_name->text(), "%Y%m%d.log");
        EXPECT_EQ(editor.session_timeout->value(), 86400);

        // A directory set by hand is overwritten after a single keystroke in the name field.
        editor.log_dir->setText(chosen);
        QTest::keyClicks(editor.name, "a");
        EXPECT_EQ(editor.log_dir->text(), site_dir + "/log");
        EXPECT_EQ(editor.session_dir->text(), site_dir + "/session");

        // Choosing a directory through the dialog does take effect, until the next change of the
        // name.
        answer_next_file_dialog(chosen);
        editor.click("btn_log_dir_select");
        EXPECT_EQ(editor.log_dir->text(), chosen);
        // A cancelled dialog leaves the session directory at its default.
        answer_next_file_dialog(QString());
        editor.click("btn_session_dir_select");
        EXPECT_EQ(editor.session_dir->text(), site_dir + "/session");

        // A second keystroke resets the picked log directory again, which shows the reset happens
        // on every change and not only the first.
        QTest::keyClicks(editor.name, "b");
        EXPECT_EQ(editor.log_dir->text(), site_dir + "/log");
    });
    // with_editor has closed the editor by this point. A create-mode editor closed without saving
    // takes its placeholder out of the registry.
    EXPECT_FALSE(registry().find(id)) << "the unsaved placeholder is removed with the editor";
}

TEST_F(site_editor, the_log_switch_enables_the_log_directory_and_file_name)
{
    with_editor(placeholder(), false, [&](editor_view& editor) {
        // A new site starts with logging on, so its log fields start enabled.
        EXPECT_TRUE(editor.log_dir->isEnabled());
        editor.log_enable->setChecked(false);
        EXPECT_FALSE(editor.log_dir->isEnabled());
        EXPECT_FALSE(editor.log_name->isEnabled());
        // The switch disables only the two fields. The select button stays enabled.
        EXPECT_TRUE(editor.button("btn_log_dir_select")->isEnabled());
        editor.log_enable->setChecked(true);
        EXPECT_TRUE(editor.log_name->isEnabled());
    });
}

// Runs the same steps on the domain table and on the certificate table, each driven by its own
// pair of buttons.
TEST_F(site_editor, add_appends_and_selects_a_row_and_delete_removes_the_current_one_if_any)
{
    with_editor(placeholder(), false, [&](editor_view& editor) {
        for (QTableWidget* table : {editor.domains, editor.certificates}) {
            const bool domains = table == editor.domains;
            const char* add = domains ? "btn_domain_add" : "btn_ssl_add";
            const char* remove = domains ? "btn_domain_delete" : "btn_ssl_delete";
            // Delete on an empty table does nothing and does not fail.
            editor.click(remove);
            EXPECT_EQ(table->rowCount(), 0);
            editor.click(add);
            editor.click(add);
            EXPECT_EQ(table->rowCount(), 2);
            // Add appends an empty row and makes it current, so after two adds row 1 is current.
            EXPECT_EQ(table->currentRow(), 1);
            EXPECT_EQ(table->item(1, 0)->text(), QString());
            // Selecting row 0 makes delete remove that row and not the newer current one, leaving
            // one row.
            table->selectRow(0);
            editor.click(remove);
            EXPECT_EQ(table->rowCount(), 1);
        }
        // A row added with the button starts with https unchecked.
        EXPECT_FALSE(editor.https(0));
        // The port cell is centred.
        EXPECT_EQ(editor.domains->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    });
}

TEST_F(site_editor, the_init_script_is_stored_relative_to_the_web_root_and_only_from_inside_it)
{
    const QString web = web_root("alpha");
    QDir().mkpath(web + "/boot");
    QFile(web + "/boot/init.lua").open(QIODevice::WriteOnly);
    const QString outside = home_path("outside.lua");
    QFile(outside).open(QIODevice::WriteOnly);

    // One row of the table below: the web root typed into the form, the path the dialog answers
    // with, whether a dialog is expected, the text the field must end with, and the boxes that
    // must be shown.
    struct pick_case {
        const char* what;
        QString site_dir;
        QString chosen; // empty: the file dialog is not expected, or cancelled
        bool dialog;
        QString stored;
        std::vector<shown_box> boxes;
    };
    // Both boxes have a title and an empty body.
    const shown_box refused{"请勿选择非网站目录的LUA脚本文件", ""};
    const shown_box no_root{"请先设置正确的网站目录", ""};
    // With web root W, the inside case stores the chosen path minus that prefix: W +
    // "/boot/init.lua" is stored as "/boot/init.lua".
    const pick_case cases[] = {
        {"inside", web, web + "/boot/init.lua", true, "/boot/init.lua", {}},
        {"outside", web, outside, true, "", {refused}},
        // Not spelled the way the file dialog spells paths, so no prefix of
        // the chosen path.
        {"unclean web root", home_path("web//alpha"), web + "/boot/init.lua", true, "", {refused}},
        {"cancelled", web, "", true, "", {}},
        {"no web root", "", "", false, "", {no_root}},
        {"missing web root", home_path("nowhere"), "", false, "", {no_root}},
    };
    // Each case opens a fresh editor on a fresh placeholder. The previous editor removed its
    // unsaved placeholder when it closed, so a new unnamed entry can be added.
    for (const pick_case& c : cases) {
        with_editor(placeholder(), false, [&](editor_view& editor) {
            // The web root is set before the click because the script is checked against it and
            // stored relative to it.
            editor.dir->setText(c.site_dir);
            // Made inside the callback, so each case sees only its own boxes.
            box_recorder recorder;
            // When the web root is empty or does not exist, the editor shows the no_root box
            // without opening a dialog, so no answer is queued for it.
            if (c.dialog)
                answer_next_file_dialog(c.chosen);
            editor.click("btn_scripts_init_select");
            EXPECT_EQ(editor.init_script->text(), c.stored) << c.what;
            EXPECT_EQ(recorder.boxes, c.boxes) << c.what;
        });
    }
}

TEST_F(site_editor, open_buttons_hand_existing_paths_to_the_desktop_and_ignore_missing_ones)
{
    const QString web = web_root("alpha");
    QFile(web + "/init.lua").open(QIODevice::WriteOnly);
    // Collects the file URLs the editor hands to the desktop, so nothing is really opened.
    url_catcher catcher("file");
    with_editor(placeholder(), false, [&](editor_view& editor) {
        struct open_case {
            QLineEdit* field;
            const char* button;
        };
        // Each directory field has its own open button. All three are checked the same way.
        for (const open_case& c :
             {open_case{editor.dir, "btn_website_dir_open"}, open_case{editor.log_dir, "btn_log_dir_open"},
              open_case{editor.session_dir, "btn_session_dir_open"}}) {
            // Neither an empty field nor a path that does not exist produces a URL.
            for (const QString& missing : {QString(), home_path("nowhere")}) {
                c.field->setText(missing);
                editor.click(c.button);
            }
            EXPECT_TRUE(catcher.urls.empty()) << c.button;
            // An existing directory is handed over as a local file URL.
            c.field->setText(web);
            editor.click(c.button);
            ASSERT_EQ(catcher.urls.size(), 1u) << c.button;
            EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(web)) << c.button;
            catcher.urls.clear();
        }

        // The init script is opened relative to the web root, so the root must be set first.
        editor.dir->setText(web);
        // "/none.lua" does not exist under the root, so it is ignored like the empty field.
        for (const QString& missing : {QString(), QStringLiteral("/none.lua")}) {
            editor.init_script->setText(missing);
            editor.click("btn_scripts_init_open");
        }
        EXPECT_TRUE(catcher.urls.empty());
        editor.init_script->setText("/init.lua");
        editor.click("btn_scripts_init_open");
        ASSERT_EQ(catcher.urls.size(), 1u);
        // The stored "/init.lua" is joined to the root with a separator, so the URL path is the
        // root, "//" and then init.lua. The test pins that exact spelling.
        EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(web + "//init.lua"));
    });
}

TEST_F(site_editor, an_id_the_registry_does_not_know_opens_nothing)
{
    // This recorder also counts the editors that open, through recorder.editors.
    box_recorder recorder({}, true);
    {
        website_dialog_ce editor(nullptr);
        // The registry is empty, so id 999 matches nothing.
        editor.open_site(999, false);
        EXPECT_FALSE(editor.isVisible());
        // The form is neither shown nor filled: the title stays the one from its setup.
        EXPECT_EQ(editor.windowTitle(), QStringLiteral("ui_start"));
    }
    EXPECT_EQ(recorder.editors, 0);
    // Opening an unknown id adds no entry to the registry.
    EXPECT_TRUE(registry().sites().empty());
}

} // namespace

namespace {

TEST_F(site_editor, typing_the_name_fills_the_first_domain_row_until_the_user_changes_it)
{
    // Another site holds 8080: the new one is offered a port no site uses.
    make_site("other", {{"website/domain", "o.test"}, {"o.test/port", "8080"}});
    const std::int32_t id = placeholder();
    with_editor(id, false, [&](editor_view& editor) {
        // In create mode the domain table starts empty. The first keystroke in the name field adds
        // a row.
        EXPECT_EQ(editor.domains->rowCount(), 0);
        QTest::keyClicks(editor.name, "My Site");
        ASSERT_EQ(editor.domains->rowCount(), 1);
        // "My Site" becomes lowercase, the space becomes a hyphen and ".localhost" is added.
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("my-site.localhost"));
        const QString port = editor.cell(editor.domains, 0, 1);
        // The offered port is above the 8080 that the other site holds.
        EXPECT_GT(port.toInt(), 8080);
        EXPECT_FALSE(editor.https(0));

        // The name is now "My Site!2". The "!" is turned into a hyphen like the space, giving
        // "my-site-2.localhost". The port chosen at first does not change.
        QTest::keyClicks(editor.name, "!2");
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("my-site-2.localhost"));
        EXPECT_EQ(editor.cell(editor.domains, 0, 1), port);
        // An empty name falls back to "site" plus the site's id.
        editor.name->clear();
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("site%1.localhost").arg(id));
        // A name made only of characters that are not kept, such as these, falls back the same
        // way.
        editor.name->setText(QStringLiteral("网站"));
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("site%1.localhost").arg(id));

        // The user's own text stays.
        editor.domains->item(0, 0)->setText("mine.test");
        // After the user edits the domain cell, further typing in the name leaves that cell as it
        // is and adds no row.
        QTest::keyClicks(editor.name, "x");
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("mine.test"));
        EXPECT_EQ(editor.domains->rowCount(), 1);
    });

    // A row the user removed does not come back.
    with_editor(placeholder(), false, [&](editor_view& editor) {
        QTest::keyClicks(editor.name, "a");
        // Makes row 0 current so the delete button removes it.
        editor.domains->setCurrentCell(0, 0);
        editor.click("btn_domain_delete");
        // Typing again does not bring the removed row back.
        QTest::keyClicks(editor.name, "b");
        EXPECT_EQ(editor.domains->rowCount(), 0);
    });
}

// Edit mode keeps the domain and port from the file. Automatic filling applies only to a new site.
TEST_F(site_editor, the_name_does_not_touch_the_domains_of_a_site_being_edited)
{
    const auto site = make_site("alpha", {{"website/domain", "a.test"}, {"a.test/port", "81"}});
    with_editor(site->id, true, [&](editor_view& editor) {
        ASSERT_EQ(editor.domains->rowCount(), 1);
        EXPECT_EQ(editor.cell(editor.domains, 0, 0), QStringLiteral("a.test"));
        EXPECT_EQ(editor.cell(editor.domains, 0, 1), QStringLiteral("81"));
    });
}

TEST_F(site_editor, generate_fills_a_certificate_row_for_every_https_domain_from_the_local_authority)
{
    const std::int32_t id = placeholder();
    // Keys and certificates go into the ssl directory under the site's own directory, one pair per
    // domain, named after the domain.
    const QString ssl_dir = root() + "/site/" + QString::number(id) + "/ssl/";
    box_recorder recorder;
    with_editor(id, false, [&](editor_view& editor) {
        QTest::keyClicks(editor.name, "demo");
        // With no https domain, generate adds no row. It shows the first of the two boxes checked
        // at the end.
        editor.click("btn_ssl_generate");
        EXPECT_EQ(editor.certificates->rowCount(), 0) << "no https domain, no certificate";

        // The https box of a domain row sits inside the cell widget of column 2. Checking it here
        // makes demo.localhost an https domain.
        editor.domains->cellWidget(0, 2)->findChild<QCheckBox*>()->setChecked(true);
        editor.add_domain("plain.localhost", "8090");
        editor.add_domain("api.localhost", "8091", true);
        // A row typed by hand for a domain is filled, not doubled.
        editor.add_certificate("api.localhost", "", "");
        editor.click("btn_ssl_generate");
        // Two rows: the hand-typed api.localhost row is filled in place, and demo.localhost is
        // appended after it. plain.localhost gets nothing because it is not https.
        ASSERT_EQ(editor.certificates->rowCount(), 2);
        EXPECT_EQ(editor.cell(editor.certificates, 0, 0), QStringLiteral("api.localhost"));
        EXPECT_EQ(editor.cell(editor.certificates, 0, 1), ssl_dir + "api.localhost.key");
        EXPECT_EQ(editor.cell(editor.certificates, 0, 2), ssl_dir + "api.localhost.pem");
        EXPECT_EQ(editor.cell(editor.certificates, 1, 0), QStringLiteral("demo.localhost"));
        EXPECT_EQ(editor.cell(editor.certificates, 1, 1), ssl_dir + "demo.localhost.key");
        EXPECT_EQ(editor.cell(editor.certificates, 1, 2), ssl_dir + "demo.localhost.pem");
        for (int row = 0; row < 2; ++row) {
            // The paths in the cells exist as files on disk, so generate writes them and does not
            // just name them.
            EXPECT_TRUE(QFileInfo(editor.cell(editor.certificates, row, 1)).isFile());
            EXPECT_TRUE(QFileInfo(editor.cell(editor.certificates, row, 2)).isFile());
        }
        EXPECT_FALSE(QFileInfo::exists(ssl_dir + "plain.localhost.pem"));
    });
    // The boxes must appear in this order: the warning from the first click, then the success
    // message from the second.
    EXPECT_EQ(recorder.boxes,
              (std::vector<shown_box>{{"没有开启 https 的域名", "请先在域名列表中勾选 https"},
                                      {"证书已生成", "在设置页信任本地证书后，浏览器不再警告"}}));
}

} // namespace
