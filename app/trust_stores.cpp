/*
 * Finds the user's NSS certificate databases and puts a certificate in or out of them by running
 * certutil. find_nss_stores lists the stores. nss_state, nss_trust and nss_untrust each check for
 * cert9.db first, then drive certutil through run_certutil, which bounds every run by timeouts and
 * merges its output. nss_trust clears the nickname through nss_untrust before adding it.
 * nss_untrust alternates nss_state and one deletion until no copy is left.
 */
#include "app/trust_stores.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

// The outcome of one certutil run: started is false when the program could not be launched, and
// exit_code stays -1 until a normal exit supplies one.
struct tool_run {
    bool started = false;
    int exit_code = -1;
    QString output;
};

// Runs certutil with plain arguments and no shell, waiting up to 5 s for it to start and 15 s for
// it to end. A run past the limit is killed and returned with started true, exit_code -1 and the
// timeout message as output, so failure_of reports it as a failure.
tool_run run_certutil(const QStringList& arguments)
{
    tool_run run;
    QProcess process;
    // Channels are merged so that certutil's error messages end up in output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("certutil"), arguments);
    run.started = process.waitForStarted(5000);
    if (!run.started)
        return run;
    if (!process.waitForFinished(15000)) {
        process.kill();
        process.waitForFinished(1000);
        run.output = QStringLiteral("certutil 未在时限内结束");
        return run;
    }
    // A crash counts as exit code -1, never as success.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromLocal8Bit(process.readAll()).trimmed();
    return run;
}

QString database(const nss_store& store)
{
    // The sql: prefix makes certutil open the SQLite format, whose cert9.db file is what
    // has_database checks for.
    return QStringLiteral("sql:") + store.dir;
}

bool has_database(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/cert9.db")).isFile();
}

// Why a run failed, for the message box.
QString failure_of(const tool_run& run)
{
    if (!run.started)
        return QStringLiteral("未找到 certutil，请安装 libnss3-tools");
    // certutil's own words come first; with no output the exit code is shown, e.g. -1 for a
    // crashed run.
    return run.output.isEmpty() ? QStringLiteral("certutil 失败（%1）").arg(run.exit_code) : run.output;
}

// Adds each profile directory that holds cert9.db, sorted by name. flavour tells the homes apart
// in the label, e.g. " snap" with profile abc.default gives "Firefox snap (abc.default)". A
// missing profiles directory adds nothing.
void add_firefox_profiles(const QString& profiles_dir, const QString& flavour, std::vector<nss_store>& stores)
{
    const QDir dir(profiles_dir);
    for (const QString& profile : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = dir.filePath(profile);
        if (has_database(path))
            stores.push_back({QStringLiteral("Firefox%1 (%2)").arg(flavour, profile), path});
    }
}

} // namespace

std::vector<nss_store> find_nss_stores(const QString& home)
{
    std::vector<nss_store> stores;
    // Made on trust when no browser has made it: Chrome and Chromium then
    // find it.
    stores.push_back({QStringLiteral("Chrome / Chromium"), home + QStringLiteral("/.pki/nssdb")});
    const struct {
        const char* label;
        const char* dir;
    } chromium_stores[] = {
        {"Chrome / Chromium (XDG)", "/.local/share/pki/nssdb"},
        {"Chromium (snap)", "/snap/chromium/current/.pki/nssdb"},
        {"Chromium (Flatpak)", "/.var/app/org.chromium.Chromium/.pki/nssdb"},
    };
    for (const auto& each : chromium_stores) {
        const QString dir = home + QLatin1String(each.dir);
        if (has_database(dir))
            stores.push_back({QString::fromUtf8(each.label), dir});
    }
    add_firefox_profiles(home + QStringLiteral("/.mozilla/firefox"), QString(), stores);
    add_firefox_profiles(home + QStringLiteral("/.config/mozilla/firefox"), QString(), stores);
    add_firefox_profiles(home + QStringLiteral("/snap/firefox/common/.mozilla/firefox"), QStringLiteral(" snap"),
                         stores);
    add_firefox_profiles(home + QStringLiteral("/.var/app/org.mozilla.firefox/.mozilla/firefox"),
                         QStringLiteral(" Flatpak"), stores);
    return stores;
}

store_state nss_state(const nss_store& store, const QString& nickname)
{
    // A missing database counts as not trusted without running certutil.
    if (!has_database(store.dir))
        return store_state::not_trusted;
    const tool_run run =
        run_certutil({QStringLiteral("-L"), QStringLiteral("-d"), database(store), QStringLiteral("-n"), nickname});
    // Only a failed launch is unreadable; any nonzero exit, whether from an absent nickname or a
    // timeout, counts as not trusted.
    if (!run.started)
        return store_state::unreadable;
    return run.exit_code == 0 ? store_state::trusted : store_state::not_trusted;
}

QString nss_trust(const nss_store& store, const QString& nickname, const QString& pem_path)
{
    if (!has_database(store.dir)) {
        if (!QDir().mkpath(store.dir))
            return QStringLiteral("无法创建目录 ") + store.dir;
        // Creates an empty database with no password, so later runs get no prompt.
        const tool_run made = run_certutil(
            {QStringLiteral("-N"), QStringLiteral("-d"), database(store), QStringLiteral("--empty-password")});
        if (made.exit_code != 0)
            return failure_of(made);
    }
    // A certificate of that nickname goes first: an authority made again
    // (another data root, a new machine) replaces the old one.
    nss_untrust(store, nickname);
    // "C,," trusts the certificate as an authority for TLS servers only, with no trust for mail or
    // code signing.
    const tool_run run =
        run_certutil({QStringLiteral("-A"), QStringLiteral("-d"), database(store), QStringLiteral("-n"), nickname,
                      QStringLiteral("-t"), QStringLiteral("C,,"), QStringLiteral("-i"), pem_path});
    return run.exit_code == 0 ? QString() : failure_of(run);
}

QString nss_untrust(const nss_store& store, const QString& nickname)
{
    if (!has_database(store.dir))
        return {};
    // certutil removes one certificate of the nickname at a time.
    for (int removed = 0; removed < 16; ++removed) {
        const store_state state = nss_state(store, nickname);
        // A default tool_run has started false, so it yields the message that certutil is missing.
        if (state == store_state::unreadable)
            return failure_of(tool_run());
        if (state == store_state::not_trusted)
            return {};
        const tool_run run =
            run_certutil({QStringLiteral("-D"), QStringLiteral("-d"), database(store), QStringLiteral("-n"), nickname});
        if (run.exit_code != 0)
            return failure_of(run);
    }
    return {};
}
