/*
 * Opens a site's web root in the code editor and updates that directory's workspace settings
 * against the data root. The path is converted from UTF-8 to the local code page once. That form
 * goes both to the launcher, which runs only when found on PATH, and to the settings update.
 */
#include "ui/website_develop.h"

#include "app/data_root.h"
#include "app/editor_workspace.h"
#include "tarn/code_page.h"
#include "tarn/process.h"
#include "ui/dialog_messagebox.h"

#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <string>

namespace {

// The directory travels as one argv element, never through a shell.
void run_editor_launcher(const std::string& site_dir)
{
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("code"));
    if (launcher.isEmpty())
        return;
    tarn::launch(QFile::encodeName(launcher).toStdString(), std::string(), {site_dir}, true, true);
}

} // namespace

void open_in_editor(entity::website& site, QWidget* center_on)
{
    const QString dir = site.site_dir();
    // An unset web root is reported here, and nothing is launched or updated.
    if (dir.isEmpty()) {
        dialog_messagebox::show_warning(center_on, QStringLiteral("网站目录不存在"), QString());
        return;
    }
    const std::string site_dir = tarn::utf8_to_local(dir.toUtf8().toStdString());
    run_editor_launcher(site_dir);
    if (update_workspace_library(site_dir, data_root()) == workspace_update::not_json) {
        dialog_messagebox::show_warning(center_on, QStringLiteral("编辑器配置文件格式错误"),
                                        QString::fromStdString(tarn::local_to_utf8(workspace_settings_path(site_dir))));
    }
}
