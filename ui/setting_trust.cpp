// The settings page's local certificate authority section: trusting it in
// every store, taking it out again, and a line per store.

#include "app/admin_helper.h"
#include "app/local_authority.h"
#include "app/system_anchors.h"
#include "app/trust_stores.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_setting.h"
#include "ui/setting.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace {

QWidget* main_window()
{
    return tarn::qt::find_object("ui_main");
}

QString state_text(bool trusted)
{
    return trusted ? QStringLiteral("已信任") : QStringLiteral("未信任");
}

// The home directory shown as "~".
QString shown_path(const QString& path)
{
    const QString home = QDir::homePath();
    return path.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + path.mid(home.size()) : path;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the system's store holds this user's copy of the authority.
bool system_trusts(const system_anchor_store& store)
{
    const QByteArray added = file_bytes(QString::fromStdString(system_anchor_file(store, ::getuid())));
    return !added.isEmpty() && added == file_bytes(authority_pem_path());
}

QString system_label(const system_anchor_store& store)
{
    return QStringLiteral("系统证书库（%1）").arg(QString::fromStdString(store.family));
}

// The outcome of a trust change: every store that failed, with why, or
// that all went through.
void report(const QStringList& failures, const QString& failed, const QString& done)
{
    if (!failures.isEmpty())
        dialog_messagebox::show_error(main_window(), failed, failures.join(QLatin1Char('\n')));
    else
        dialog_messagebox::show_success(main_window(), done, QStringLiteral("正在运行的浏览器需重新启动"));
}

} // namespace

void setting::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    refresh_trust();
}

void setting::refresh_trust()
{
    const bool made = authority_exists();
    ui->label_ca_name->setText(made ? authority_name() : QStringLiteral("尚未创建，信任时创建"));
    QStringList lines;
    for (const nss_store& store : find_nss_stores(QDir::homePath())) {
        const store_state state = made ? nss_state(store, authority_name()) : store_state::not_trusted;
        lines.append(QStringLiteral("%1（%2）：%3")
                         .arg(store.label, shown_path(store.dir),
                              state == store_state::unreadable ? QStringLiteral("无法查看，请安装 libnss3-tools")
                                                               : state_text(state == store_state::trusted)));
    }
    const system_anchor_store* system = find_system_anchor_store();
    lines.append(system ? system_label(*system) + QStringLiteral("：") + state_text(made && system_trusts(*system))
                        : QStringLiteral("系统证书库：未找到"));
    ui->label_ca_stores->setText(lines.join(QLatin1Char('\n')));
}

void setting::_on_btn_ca_trust_clicked()
{
    const QString error = ensure_authority();
    if (!error.isEmpty()) {
        dialog_messagebox::show_error(main_window(), QStringLiteral("创建本地证书失败"), error);
        return;
    }
    QStringList failures;
    for (const nss_store& store : find_nss_stores(QDir::homePath())) {
        const QString failure = nss_trust(store, authority_name(), authority_pem_path());
        if (!failure.isEmpty())
            failures.append(store.label + QStringLiteral("：") + failure);
    }
    const system_anchor_store* system = find_system_anchor_store();
    if (system && !system_trusts(*system)) {
        const admin_outcome outcome = run_admin_helper({QStringLiteral("trust")}, file_bytes(authority_pem_path()));
        if (!outcome.done)
            failures.append(system_label(*system) + QStringLiteral("：") + outcome.reason);
    }
    refresh_trust();
    report(failures, QStringLiteral("部分证书库未能信任"), QStringLiteral("已信任本地证书"));
}

void setting::_on_btn_ca_untrust_clicked()
{
    QStringList failures;
    if (authority_exists()) {
        for (const nss_store& store : find_nss_stores(QDir::homePath())) {
            const QString failure = nss_untrust(store, authority_name());
            if (!failure.isEmpty())
                failures.append(store.label + QStringLiteral("：") + failure);
        }
    }
    const system_anchor_store* system = find_system_anchor_store();
    if (system && QFile::exists(QString::fromStdString(system_anchor_file(*system, ::getuid())))) {
        const admin_outcome outcome = run_admin_helper({QStringLiteral("untrust")});
        if (!outcome.done)
            failures.append(system_label(*system) + QStringLiteral("：") + outcome.reason);
    }
    refresh_trust();
    report(failures, QStringLiteral("部分证书库未能取消信任"), QStringLiteral("已取消信任本地证书"));
}
