/*
 * Fills the site pages and shoots them. It copies the engine file into the data root, replaces
 * every registered site with three configured ones and starts one of them. Then it grabs the list,
 * each editor section and the delete question. The editor and the question each block in their own
 * loop, so each shot comes from a zero-delay timer that is queued before the loop starts, fires
 * inside it and then dismisses the dialog. Once preparation succeeds, the sites are removed again
 * at the end whether the shots worked or not.
 */
#include "tools/snapshot/website_shots.h"

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/website_manager.h"
#include "tarn/file.h"
#include "tools/snapshot/save_shot.h"
#include "ui/website.h"
#include "ui/website_dialog_ce.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>

namespace {

// A site as the editor writes it, its web root and directories under HOME.
std::shared_ptr<entity::website> make_site(const QString& name, const QString& domain, const QString& port)
{
    const auto site = website_manager::instance()->add(name);
    // A null site from add is passed on, and shoot_websites counts it as a failure.
    if (!site)
        return site;
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString web_root = home + QStringLiteral("/www/") + name;
    // Per-site directory keyed by the registry id, holding the site's log and session directories;
    // the web root stays under HOME instead.
    const QString site_dir = data_root_path() + QStringLiteral("/site/") + QString::number(site->id);
    QDir().mkpath(web_root);
    // HTTPS is switched off and the port is set through keys derived from the domain, so each site
    // listens on its own port, for example 8080 for shop.example.com.
    site->save_config({{config_key::domain_https(domain), config_key::off},
                       {config_key::domain_port(domain), port},
                       {config_key::log_dir, site_dir + "/log"},
                       {config_key::log_enable, "1"},
                       {config_key::log_name, "%Y%m%d.log"},
                       {config_key::log_sqlite, "1"},
                       {config_key::watch_dog, "1"},
                       {config_key::module_dir, data_root_path() + "/core/module"},
                       {config_key::init_script, ""},
                       {config_key::debug, "1"},
                       {config_key::default_404, "404.html"},
                       {config_key::default_index, "index.html,index.htm,index.lua"},
                       {config_key::site_dir, web_root},
                       {config_key::direct_url_mapping, "1"},
                       {config_key::domains, domain},
                       {config_key::max_upload_size, "2"},
                       {config_key::session_dir, site_dir + "/session"},
                       {config_key::session_timeout_sec, "86400"}});
    return site;
}

void remove_all_sites()
{
    website_manager* registry = website_manager::instance();
    // Removes each entry by its key, the site id, so the tool starts and ends with no sites.
    for (const auto& entry : registry->sites())
        registry->remove(entry.first);
}

// Each page as the section list selects it, from the editor's modal loop.
bool shoot_editor(const QDir& out, std::int32_t site_id)
{
    // Indexed by the section list's row, so the list must have at most these seven rows, in this
    // order, for the file names to match.
    const char* const pages[] = {"base", "ssl", "lua", "log", "default", "session", "other"};
    website_dialog_ce editor(nullptr);
    bool all_saved = false;
    // A zero delay fires only once open_site's modal loop is running, so the editor is already
    // shown.
    QTimer::singleShot(0, &editor, [&] {
        auto* sections = editor.findChild<QListWidget*>(QStringLiteral("listWidget"));
        // The result starts false unless the editor really is the active modal widget.
        all_saved = QApplication::activeModalWidget() == &editor;
        for (int row = 0; row < sections->count(); ++row) {
            sections->setCurrentRow(row);
            // Lets the section change repaint before the grab.
            QApplication::processEvents();
            all_saved &= save_shot(editor.grab(), out,
                                   QStringLiteral("website_editor_%1_%2").arg(row).arg(QString::fromUtf8(pages[row])));
        }
        // Ends the modal loop so open_site returns.
        editor.close();
    });
    editor.open_site(site_id, true);
    return all_saved;
}

// The question of the row action "删除", answered "取消".
bool shoot_delete_question(const QDir& out, website& page)
{
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QAction* remove = nullptr;
    // The first row's action cell holds a menu; the delete action is found by its visible text.
    for (QAction* action : table->cellWidget(0, 2)->findChild<QMenu*>()->actions()) {
        if (action->text() == QStringLiteral("删除"))
            remove = action;
    }
    if (!remove)
        return false;
    bool saved = false;
    QTimer::singleShot(0, &page, [&] {
        QWidget* box = QApplication::activeModalWidget();
        // With no modal box there is no shot and nothing to click, and the result stays false.
        saved = box && save_shot(box->grab(), out, QStringLiteral("website_delete_question"));
        if (box)
            box->findChild<QPushButton*>(QStringLiteral("btn_2"))->click();
    });
    // The question's own loop runs inside trigger, and the queued timer shoots and dismisses it
    // there.
    remove->trigger();
    return saved;
}

} // namespace

bool shoot_websites(const QDir& out)
{
    if (!prepare_data_root() || !tarn::copy_file(VELQUIN_STAND_IN_ENGINE, data_root() + "/core/velquin.exe"))
        return false;
    remove_all_sites();

    const auto shop = make_site(QStringLiteral("商城"), QStringLiteral("shop.example.com"), QStringLiteral("8080"));
    const auto blog = make_site(QStringLiteral("博客"), QStringLiteral("blog.example.com"), QStringLiteral("8081"));
    const auto docs = make_site(QStringLiteral("文档中心"), QStringLiteral("127.0.0.1"), QStringLiteral("8082"));
    // Any site that failed to register skips the start and the shots.
    bool all_saved = shop && blog && docs;
    if (all_saved) {
        if (const auto started = blog->start(); !started) {
            QTextStream(stderr) << "the site did not start: " << QString::fromStdString(started.reason) << '\n';
            all_saved = false;
        }
    }
    if (all_saved) {
        website page;
        // A fixed size gives every run shots of the same dimensions.
        page.resize(730, 480);
        page.show();
        QApplication::processEvents();
        // Short-circuits: after the first failing shot the remaining ones are not taken.
        all_saved = save_shot(page.grab(), out, QStringLiteral("website_list")) && shoot_editor(out, shop->id)
            && shoot_delete_question(out, page);
    }
    remove_all_sites();
    return all_saved;
}
