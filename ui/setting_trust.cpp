// The settings page's local certificate authority section: trusting it in
// every store, taking it out again, and a line per store.

#include "app/admin_helper.h"
#include "app/local_authority.h"
#include "app/system_anchors.h"
#include "app/trust_stores.h"
#include "tarn/qt/async_task.h"
#include "tarn/qt/object_registry.h"
#include "ui/dialog_messagebox.h"
#include "ui/forms/ui_setting.h"
#include "ui/setting.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>

#include <unistd.h>

namespace {

// Dialogs are centred on the main window, found by its registered name.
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
    // With home /home/u, "/home/u/.pki/nssdb" shows as "~/.pki/nssdb"; "/home/user2" stays whole
    // because the prefix must end in '/'.
    const QString home = QDir::homePath();
    return path.startsWith(home + QLatin1Char('/')) ? QStringLiteral("~") + path.mid(home.size()) : path;
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether the system's store holds this user's copy of the authority.
bool system_trusts(const system_anchor_store& store)
{
    // This user's anchor file is located by uid and compared byte for byte with the authority's
    // PEM; an empty anchor file never counts as trusted.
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
    // Failures are listed one per line, each already prefixed with its store's label.
    if (!failures.isEmpty())
        dialog_messagebox::show_error(main_window(), failed, failures.join(QLatin1Char('\n')));
    else
        dialog_messagebox::show_success(main_window(), done, QStringLiteral("正在运行的浏览器需重新启动"));
}

// What the section shows: the authority's name and a line per store.
struct trust_view {
    QString name;
    QString stores;

    static trust_view failed(const std::string& why) { return {QString(), QString::fromStdString(why)}; }
};

// Looks at every store; certutil may take its time, so a worker does it.
trust_view look_at_trust()
{
    // Without an authority every browser store shows as not trusted, and nss_state is not run.
    const bool made = authority_exists();
    trust_view view;
    view.name = made ? authority_name() : QStringLiteral("尚未创建，信任时创建");
    QStringList lines;
    for (const nss_store& store : find_nss_stores(QDir::homePath())) {
        // Three states: unreadable gives the hint to install the NSS tools; otherwise trusted or
        // not trusted.
        const store_state state = made ? nss_state(store, authority_name()) : store_state::not_trusted;
        lines.append(QStringLiteral("%1（%2）：%3")
                         .arg(store.label, shown_path(store.dir),
                              state == store_state::unreadable ? QStringLiteral("无法查看，请安装 libnss3-tools")
                                                               : state_text(state == store_state::trusted)));
    }
    // Without a system store the last line says none was found.
    const system_anchor_store* system = find_system_anchor_store();
    lines.append(system ? system_label(*system) + QStringLiteral("：") + state_text(made && system_trusts(*system))
                        : QStringLiteral("系统证书库：未找到"));
    view.stores = lines.join(QLatin1Char('\n'));
    return view;
}

// The browsers' stores changed by `change` (empty or why not), each failure
// with its store's label.
QStringList change_nss_stores(const std::function<QString(const nss_store&)>& change)
{
    // Each failure reads as "label：reason"; stores whose change returns empty add nothing.
    QStringList failures;
    for (const nss_store& store : find_nss_stores(QDir::homePath())) {
        const QString failure = change(store);
        if (!failure.isEmpty())
            failures.append(store.label + QStringLiteral("：") + failure);
    }
    return failures;
}

} // namespace

void setting::showEvent(QShowEvent* event)
{
    // Base handling first, then the labels are refreshed on every show; the empty continuation has
    // nothing to do afterwards.
    QWidget::showEvent(event);
    refresh_trust([] {});
}

void setting::refresh_trust(const std::function<void()>& then)
{
    // look_at_trust runs on a worker; the callback sets both labels on the user-interface thread
    // and then runs `then`.
    tarn::qt::run_then_callback(this, look_at_trust, [this, then](const trust_view& view) {
        ui->label_ca_name->setText(view.name);
        ui->label_ca_stores->setText(view.stores);
        then();
    });
}

void setting::set_trust_busy(bool busy)
{
    ui->btn_ca_trust->setEnabled(!busy);
    ui->btn_ca_untrust->setEnabled(!busy);
}

void setting::_on_btn_ca_trust_clicked()
{
    // The authority made when missing, then the browsers' stores changed.
    struct trust_result {
        QString authority_error;
        QStringList failures;

        static trust_result failed(const std::string& why) { return {QString::fromStdString(why), {}}; }
    };
    // Both buttons stay disabled until an authority error or the refresh that follows the change.
    set_trust_busy(true);
    tarn::qt::run_then_callback(
        this,
        [] {
            trust_result result;
            // The authority must exist before any store can hold it, so a failure here skips every
            // browser store.
            result.authority_error = ensure_authority();
            if (result.authority_error.isEmpty())
                result.failures = change_nss_stores(
                    [](const nss_store& store) { return nss_trust(store, authority_name(), authority_pem_path()); });
            return result;
        },
        [this](trust_result result) {
            if (!result.authority_error.isEmpty()) {
                set_trust_busy(false);
                dialog_messagebox::show_error(main_window(), QStringLiteral("创建本地证书失败"),
                                              result.authority_error);
                return;
            }
            // The system store is changed after the worker finishes, through the admin helper
            // given the PEM's bytes, and only when this user's copy is not already there.
            const system_anchor_store* system = find_system_anchor_store();
            if (system && !system_trusts(*system)) {
                const admin_outcome outcome =
                    run_admin_helper({QStringLiteral("trust")}, file_bytes(authority_pem_path()));
                if (!outcome.done)
                    result.failures.append(system_label(*system) + QStringLiteral("：") + outcome.reason);
            }
            // The buttons come back and the outcome is reported only after the labels show the
            // stores' new state.
            refresh_trust([this, failures = result.failures] {
                set_trust_busy(false);
                report(failures, QStringLiteral("部分证书库未能信任"), QStringLiteral("已信任本地证书"));
            });
        });
}

void setting::_on_btn_ca_untrust_clicked()
{
    set_trust_busy(true);
    tarn::qt::run_then_callback(
        this,
        []() -> QStringList {
            // Without an authority no browser store can hold it; the system store is still checked
            // below.
            if (!authority_exists())
                return {};
            return change_nss_stores([](const nss_store& store) { return nss_untrust(store, authority_name()); });
        },
        [this](QStringList failures) {
            const system_anchor_store* system = find_system_anchor_store();
            // The helper runs only when this user's anchor file exists, so nothing is asked for
            // when there is nothing to remove.
            if (system && QFile::exists(QString::fromStdString(system_anchor_file(*system, ::getuid())))) {
                const admin_outcome outcome = run_admin_helper({QStringLiteral("untrust")});
                if (!outcome.done)
                    failures.append(system_label(*system) + QStringLiteral("：") + outcome.reason);
            }
            // As with trusting: labels first, then the buttons and the report.
            refresh_trust([this, failures] {
                set_trust_busy(false);
                report(failures, QStringLiteral("部分证书库未能取消信任"), QStringLiteral("已取消信任本地证书"));
            });
        });
}
