/*
 * Provides the shared fixture and helpers for the site list and site editor tests. SetUp creates
 * the data root's core and site directories, opens the registry database and requires an empty
 * registry. TearDown removes every registered site, ends processes under HOME and closes the
 * database, so the next test's empty check can hold. box_recorder polls the active modal widget
 * every 10 ms and clicks a button on each message box. url_catcher takes over one URL scheme while
 * it lives, and editor_view and with_editor reach the site editor's widgets by object name inside
 * its modal loop.
 */
#include "tests/ui/website_test_home.h"

#include "app/data_root.h"
#include "app/registry_database.h"
#include "tests/support/stand_in_engine.h"
#include "ui/website_dialog_ce.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>

namespace website_test {

void site_home::SetUp()
{
    gui_test::SetUp();
    // Pins the locale codec to UTF-8, so conversions through the local 8-bit encoding do not
    // depend on the machine's locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // mkpath also returns true when the directory already exists, so a reused data root passes.
    ASSERT_TRUE(QDir().mkpath(root() + "/core"));
    ASSERT_TRUE(QDir().mkpath(root() + "/site"));
    ASSERT_TRUE(open_registry_database()) << registry_database().last_error();
    // Every test relies on row 0 being its own first site, so leftovers from another test must
    // fail here rather than shift rows.
    ASSERT_TRUE(registry().sites().empty()) << "an earlier test left sites in the registry";
}

void site_home::TearDown()
{
    // Empties the registry so that the next test's SetUp check holds.
    for (const auto& [id, site] : registry().sites())
        registry().remove(id);
    test_support::terminate_processes_under(home());
    registry_database().close();
    gui_test::TearDown();
}

QString site_home::root() const
{
    return data_root_path();
}

QString site_home::home_path(const QString& relative) const
{
    // Joins with a single "/" and no normalisation, so `relative` should not start with a
    // separator.
    return QString::fromStdString(home()) + "/" + relative;
}

QString site_home::web_root(const QString& name) const
{
    // Example: web_root("alpha") gives HOME/web/alpha. mkpath leaves an existing directory as it
    // is, so calling it twice for one name is harmless.
    const QString dir = home_path("web/" + name);
    QDir().mkpath(dir);
    return dir;
}

std::shared_ptr<entity::website> site_home::make_site(const QString& name, const config_map& config)
{
    // EXPECT rather than ASSERT: a failed add records the failure and the helper still returns,
    // handing the caller a null pointer.
    auto site = registry().add(name);
    EXPECT_TRUE(site) << registry().last_error();
    if (site) {
        // The config is only written once the add has succeeded.
        EXPECT_TRUE(site->save_config(config));
    }
    return site;
}

std::shared_ptr<entity::website> site_home::make_plain_site(const QString& name)
{
    // Example: make_plain_site("alpha") serves HOME/web/alpha on demo.localhost at plain_port(),
    // with the text log, the sqlite log and the watch dog all off.
    return make_site(name,
                     {{"website/dir", web_root(name)},
                      {"website/domain", "demo.localhost"},
                      {"demo.localhost/port", plain_port()},
                      {"log/enable", "0"},
                      {"log/sqlite", "0"},
                      {"mgr/watch_dog", "0"}});
}

QString site_home::plain_port()
{
    // fixture_port hands out one number per fixture, so every plain site in a test shares the same
    // port.
    return QString::number(plain_port_.get());
}

void site_home::install_engine()
{
    // A failed install aborts only this helper; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(test_support::install_stand_in_engine((root() + "/core/velquin.exe").toStdString()));
}

// Lets gtest print boxes in failure messages as {"content", "description"}.
void PrintTo(const shown_box& box, std::ostream* out)
{
    *out << "{\"" << box.content.toStdString() << "\", \"" << box.description.toStdString() << "\"}";
}

// The timer has no parent, and the unique_ptr destroys it together with the recorder, so poll
// never runs on a dead recorder. Because QTimer fires inside nested event loops, this also reaches
// boxes shown through exec().
box_recorder::box_recorder(std::deque<int> answers, bool close_editors)
    : answers_(std::move(answers)), close_editors_(close_editors), timer_(new QTimer)
{
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { poll(); });
    timer_->start(10);
}

void box_recorder::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // answered_ is a QPointer: a box that was already clicked but is still visible is skipped, so
    // each box is recorded and answered once. The pointer goes null when the box is destroyed.
    if (!modal || !modal->isVisible() || modal == answered_)
        return;
    // Modal widgets other than message boxes are left alone, unless they are site editors and
    // close_editors_ is set.
    if (modal->objectName() != QLatin1String("dialog_messagebox")) {
        if (close_editors_ && qobject_cast<website_dialog_ce*>(modal)) {
            ++editors;
            modal->close();
        }
        return;
    }
    answered_ = modal;
    boxes.push_back(
        {modal->findChild<QLabel*>("label_content")->text(), modal->findChild<QLabel*>("label_desc")->text()});

    // A notice shows only btn_2, so that is the button clicked when btn_1 is hidden.
    const char* button = "btn_2";
    if (modal->findChild<QPushButton*>("btn_1")->isVisible()) {
        const int answer = answers_.empty() ? 2 : answers_.front();
        if (!answers_.empty())
            answers_.pop_front();
        // Example: answers {1, -1} clicks btn_1 on the first question and btn_close on the second.
        // Any later question gets btn_2. Any value other than 1 or 2 maps to btn_close.
        button = answer == 1 ? "btn_1" : answer == 2 ? "btn_2" : "btn_close";
    }
    QTest::mouseClick(modal->findChild<QPushButton*>(button), Qt::LeftButton);
}

url_catcher::url_catcher(const QString& scheme) : scheme_(scheme)
{
    // QDesktopServices invokes the slot by name, so open must stay a slot taking a QUrl.
    QDesktopServices::setUrlHandler(scheme_, this, "open");
}

url_catcher::~url_catcher()
{
    // Keeps later openUrl calls for this scheme from reaching a destroyed catcher.
    QDesktopServices::unsetUrlHandler(scheme_);
}

void url_catcher::open(const QUrl& url)
{
    urls.push_back(url);
}

namespace {

template <typename T>
T* child(QWidget* parent, const char* name)
{
    // A missing widget records a non-fatal failure and yields nullptr, so one wrong name reports
    // itself instead of stopping the lookups.
    T* found = parent->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no child " << name;
    return found;
}

} // namespace

// Each widget is looked up once, when the view is built. A name missing from the dialog leaves
// that member null, with a failure already recorded.
editor_view::editor_view(QWidget* dialog)
    : dialog(dialog), title(child<QLabel>(dialog, "label_title")), name(child<QLineEdit>(dialog, "edit_website_name")),
      dir(child<QLineEdit>(dialog, "edit_website_dir")), domains(child<QTableWidget>(dialog, "tableWidget_domain")),
      certificates(child<QTableWidget>(dialog, "tableWidget_ssl")),
      init_script(child<QLineEdit>(dialog, "edit_scripts_init")),
      module_dir(child<QLineEdit>(dialog, "edit_script_module")),
      log_enable(child<QCheckBox>(dialog, "checkBox_log_enable")), log_dir(child<QLineEdit>(dialog, "edit_log_dir")),
      log_name(child<QLineEdit>(dialog, "edit_log_filename")),
      log_sqlite(child<QCheckBox>(dialog, "checkBox_log_sqlite")),
      default_pages(child<QTextEdit>(dialog, "textEdit_default")), page_404(child<QLineEdit>(dialog, "edit_404")),
      session_dir(child<QLineEdit>(dialog, "edit_session_dir")),
      session_timeout(child<QSpinBox>(dialog, "spinBox_session_timeout")),
      max_upload(child<QSpinBox>(dialog, "spinBox_max_upload_size")), debug(child<QCheckBox>(dialog, "checkBox_debug")),
      direct_url_mapping(child<QCheckBox>(dialog, "checkBox_direct_url_mapping")),
      watch_dog(child<QCheckBox>(dialog, "checkBox_watch_dog")), sections(child<QListWidget>(dialog, "listWidget")),
      pages(child<QTabWidget>(dialog, "tabWidget"))
{}

QPushButton* editor_view::button(const char* name) const
{
    return child<QPushButton>(dialog, name);
}

void editor_view::click(const char* button_name) const
{
    QTest::mouseClick(button(button_name), Qt::LeftButton);
}

void editor_view::add_domain(const QString& domain, const QString& port, bool https) const
{
    // The add button appends a row. The steps below rely on that row having items in columns 0 and
    // 1 and a cell widget holding a checkbox in column 2.
    click("btn_domain_add");
    const int row = domains->rowCount() - 1;
    domains->item(row, 0)->setText(domain);
    domains->item(row, 1)->setText(port);
    domains->cellWidget(row, 2)->findChild<QCheckBox*>()->setChecked(https);
}

void editor_view::set_first_domain(const QString& domain, const QString& port, bool https) const
{
    // An empty table gets a row through the add path instead, since row 0 has no items to type
    // over.
    if (domains->rowCount() == 0) {
        add_domain(domain, port, https);
        return;
    }
    domains->item(0, 0)->setText(domain);
    domains->item(0, 1)->setText(port);
    domains->cellWidget(0, 2)->findChild<QCheckBox*>()->setChecked(https);
}

void editor_view::add_certificate(const QString& domain, const QString& key, const QString& pem) const
{
    click("btn_ssl_add");
    const int row = certificates->rowCount() - 1;
    certificates->item(row, 0)->setText(domain);
    certificates->item(row, 1)->setText(key);
    certificates->item(row, 2)->setText(pem);
}

bool editor_view::https(int row) const
{
    return domains->cellWidget(row, 2)->findChild<QCheckBox*>()->isChecked();
}

QString editor_view::cell(QTableWidget* table, int row, int column) const
{
    const QTableWidgetItem* item = table->item(row, column);
    // Unset cells read as an empty string instead of dereferencing a null item.
    return item ? item->text() : QString();
}

void with_editor(std::int32_t site_id, bool edit, const std::function<void(editor_view&)>& body)
{
    // A stack object with no parent, destroyed when this function returns.
    website_dialog_ce editor(nullptr);
    bool ran = false;
    // Registered before open_site, because open_site only returns after the editor's modal loop
    // ends. The callback runs inside that loop. An ASSERT failure inside it leaves only the
    // lambda, skipping body.
    test_support::on_next_modal([&](QWidget* modal) {
        ran = true;
        ASSERT_EQ(modal, &editor);
        editor_view view(modal);
        body(view);
        // Closing ends the modal loop so that open_site can return.
        if (modal->isVisible())
            modal->close();
    });
    editor.open_site(site_id, edit);
    // ran stays false when open_site came back without showing a modal.
    EXPECT_TRUE(ran) << "the editor did not open";
}

} // namespace website_test
