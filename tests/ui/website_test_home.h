#pragma once
// Shared by the site list and site editor tests: a temporary HOME laid out
// as start-up leaves the data root, with the program's own site registry on
// it; a recorder that answers the message boxes the code under test shows;
// a catcher for the URLs it hands to the desktop; and typed access to the
// site editor's fields.

#include "app/ini_file.h"
#include "app/website_manager.h"
#include "tests/support/free_port.h"
#include "tests/support/gui_test.h"
#include "tests/support/wait_until.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace website_test {

// The registry is the process-wide one the pages use; each test starts with
// it empty and leaves it empty, with the sites' engines ended.
class site_home : public test_support::gui_test {
protected:
    void SetUp() override;
    void TearDown() override;

    website_manager& registry() { return *website_manager::instance(); }
    // The data root with "/" separators.
    QString root() const;
    // HOME + "/" + relative.
    QString home_path(const QString& relative) const;
    // HOME/web/<name>, created.
    QString web_root(const QString& name) const;
    // A registered site whose config.ini holds `config`.
    std::shared_ptr<entity::website> make_site(const QString& name, const config_map& config);
    // A site with a web root, one domain (demo.localhost:plain_port()) and
    // logging off.
    std::shared_ptr<entity::website> make_plain_site(const QString& name);
    // The port of every plain site of the test, free when first asked.
    QString plain_port();
    // The stand-in engine as the data root's core/velquin.exe.
    void install_engine();

private:
    test_support::fixture_port plain_port_{"the plain sites' demo.localhost"};
};

// One message box as the user saw it.
struct shown_box {
    QString content;
    QString description;
    bool operator==(const shown_box& other) const
    {
        return content == other.content && description == other.description;
    }
};
void PrintTo(const shown_box& box, std::ostream* out);

// While it lives, answers every message box that comes up, from whatever
// event loop runs: a question (two buttons) with the next of `answers` (1,
// 2, or -1 for the title-bar close; 2 once they run out), a notice with its
// one button. With `close_editors`, a site editor that comes up is closed and
// counted in `editors`, so that one that should not have opened cannot block
// the test.
class box_recorder {
public:
    explicit box_recorder(std::deque<int> answers = {}, bool close_editors = false);

    std::vector<shown_box> boxes;
    int editors = 0;

private:
    void poll();

    std::deque<int> answers_;
    bool close_editors_;
    QPointer<QWidget> answered_;
    std::unique_ptr<QTimer> timer_;
};

// Receives the URLs that QDesktopServices::openUrl hands to a scheme while
// it lives.
class url_catcher : public QObject {
    Q_OBJECT

public:
    explicit url_catcher(const QString& scheme);
    ~url_catcher() override;

    std::vector<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QString scheme_;
};

// The site editor's widgets, found by their object names.
struct editor_view {
    explicit editor_view(QWidget* dialog);

    QWidget* dialog;
    QLabel* title;
    QLineEdit* name;
    QLineEdit* dir;
    QTableWidget* domains;
    QTableWidget* certificates;
    QLineEdit* init_script;
    QLineEdit* module_dir;
    QCheckBox* log_enable;
    QLineEdit* log_dir;
    QLineEdit* log_name;
    QCheckBox* log_sqlite;
    QTextEdit* default_pages;
    QLineEdit* page_404;
    QLineEdit* session_dir;
    QSpinBox* session_timeout;
    QSpinBox* max_upload;
    QCheckBox* debug;
    QCheckBox* direct_url_mapping;
    QCheckBox* watch_dog;
    QListWidget* sections;
    QTabWidget* pages;

    QPushButton* button(const char* name) const;
    void click(const char* button_name) const;
    // Adds a row with the table's add button and fills it in.
    void add_domain(const QString& domain, const QString& port, bool https = false) const;
    // Types over the first domain row, the one the name filled in on a new
    // site; adds it when there is none.
    void set_first_domain(const QString& domain, const QString& port, bool https = false) const;
    void add_certificate(const QString& domain, const QString& key, const QString& pem) const;
    bool https(int row) const;
    QString cell(QTableWidget* table, int row, int column) const;
};

using test_support::wait_until;

// Opens a site editor over nothing for the site and runs `body` in its modal
// loop; the editor is closed afterwards if `body` left it open, and destroyed
// when this returns.
void with_editor(std::int32_t site_id, bool edit, const std::function<void(editor_view&)>& body);

} // namespace website_test
