/*
 * Keeps the certificate authority in the data root's ca/ and issues site certificates under
 * site/<id>/ssl/. Both paths load the transfer module only when they need it, let it make the key
 * and certificate, and write the key (0600) before the certificate (0644). issue_site_certificate
 * checks the domain, makes the authority when it is missing, then reads the authority's files
 * fresh and signs with them. Every failure comes back as text, never as an exception.
 */
#include "app/local_authority.h"

#include "app/atomic_file.h"
#include "app/data_root.h"
#include "app/host_names.h"
#include "tarn/transfer_module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

// Makes `dir` with its parents, then narrows it to `permissions`.
bool make_private_dir(const QString& dir, QFile::Permissions permissions)
{
    // mkpath creates any missing parents with default permissions; only the last directory is
    // narrowed, and it is narrowed even when it already existed.
    return QDir().mkpath(dir) && QFile::setPermissions(dir, permissions);
}

QString user_name()
{
    const passwd* entry = ::getpwuid(::getuid());
    // With no password entry or no name, the numeric user id stands in for the user name.
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

const tarn::transfer_api* module_or(QString& error)
{
    const tarn::transfer_api* module = tarn::transfer_module();
    if (!module)
        error = QStringLiteral("无法加载证书模块：") + QString::fromStdString(tarn::transfer_module_error());
    return module;
}

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The key first (0600), then the certificate (0644). Empty on success.
QString write_pair(const tarn::certificate_pair& pair, const QString& key_path, const QString& pem_path)
{
    // An error reported by the module is returned unchanged and nothing is written.
    if (!pair.error.empty())
        return QString::fromStdString(pair.error);
    std::string error;
    // Short-circuit: when the key cannot be written the certificate is not tried. A key alone
    // fails authority_exists, so the next ensure_authority makes a new pair.
    if (write_atomically(local(key_path), pair.key_pem, 0600, error) != atomic_write::written
        || write_atomically(local(pem_path), pair.cert_pem, 0644, error) != atomic_write::written)
        return QStringLiteral("无法写入证书：") + QString::fromStdString(error);
    return {};
}

std::string read_text(const QString& path)
{
    std::string text;
    std::string ignored;
    // A read error is ignored; the module then receives empty text and reports its own error.
    read_whole_file(local(path), text, ignored);
    return text;
}

} // namespace

QString authority_dir()
{
    return data_root_path() + QStringLiteral("/ca");
}

QString authority_key_path()
{
    return authority_dir() + QStringLiteral("/velquin-ca.key");
}

QString authority_pem_path()
{
    return authority_dir() + QStringLiteral("/velquin-ca.pem");
}

QString authority_name()
{
    return QStringLiteral("Velquin local CA %1@%2").arg(user_name(), QSysInfo::machineHostName());
}

bool authority_exists()
{
    return QFileInfo(authority_key_path()).isFile() && QFileInfo(authority_pem_path()).isFile();
}

QString ensure_authority()
{
    // An existing pair is kept without looking at its content.
    if (authority_exists())
        return {};
    if (!make_private_dir(authority_dir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QStringLiteral("无法创建目录 ") + authority_dir();
    QString error;
    const tarn::transfer_api* module = module_or(error);
    if (!module)
        return error;
    return write_pair(module->make_authority(authority_name().toStdString()), authority_key_path(),
                      authority_pem_path());
}

site_certificate issue_site_certificate(std::int32_t site_id, const QString& domain)
{
    site_certificate made;
    // The domain names the files: nothing but a host name or an address.
    const std::string name = domain.toStdString();
    // Neither check lets through a slash, so the domain can never reach outside the ssl directory.
    if (!is_host_name(name) && !is_ipv4_address(name)) {
        made.error = QStringLiteral("非法域名：") + domain;
        return made;
    }
    made.error = ensure_authority();
    if (!made.error.isEmpty())
        return made;
    // For site 7 this is data root + "/site/7/ssl".
    const QString dir = data_root_path() + QStringLiteral("/site/%1/ssl").arg(site_id);
    if (!make_private_dir(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        made.error = QStringLiteral("无法创建目录 ") + dir;
        return made;
    }
    const tarn::transfer_api* module = module_or(made.error);
    if (!module)
        return made;
    const QString key = dir + QLatin1Char('/') + domain + QStringLiteral(".key");
    const QString pem = dir + QLatin1Char('/') + domain + QStringLiteral(".pem");
    made.error = write_pair(
        module->issue_certificate(read_text(authority_key_path()), read_text(authority_pem_path()), name), key, pem);
    // The paths are filled in only when both files were written.
    if (made.error.isEmpty()) {
        made.key_path = key;
        made.pem_path = pem;
    }
    return made;
}
