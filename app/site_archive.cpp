/*
 * Exports a site as a gzip-compressed tar and reads one back. export_site rewrites the site's
 * config to relative paths, points certificate keys at entries under certs/<domain>/, and writes
 * name, config.ini, the certificates and optionally the web root under root/, deleting the file on
 * any failure. Import takes two passes over the same archive. read_site_archive checks every entry
 * with entry_refusal and caps the declared unpacked size while it pulls out name and config.
 * unpack_site_archive checks each entry again and writes root/ entries below the chosen directory
 * and certs/ entries into the site's config directory.
 */
#include "app/site_archive.h"

#include "app/config_keys.h"
#include "app/data_root.h"
#include "app/site_paths.h"
#include "tarn/archive_entry.h"
#include "tarn/code_page.h"
#include "tarn/zip_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <ctime>
#include <memory>
#include <vector>

namespace {

const QString name_entry = QStringLiteral("name");
const QString config_entry = QStringLiteral("config.ini");
// The prefixes end in "/", so "rootx" or "certsfile" never count as inside root/ or certs/.
const QString certs_prefix = QStringLiteral("certs/");
const QString root_prefix = QStringLiteral("root/");

// Paths given to libarchive's file calls are converted from UTF-8 to the local encoding.
std::string local(const QString& path)
{
    return tarn::utf8_to_local(path.toUtf8().toStdString());
}

QString config_dir_of(const entity::website& site)
{
    return QString::fromStdString(tarn::local_to_utf8(site.config_dir()));
}

rule_message export_failed(const QString& why)
{
    return {QStringLiteral("导出网站失败"), why};
}

rule_message import_refused(const QString& why)
{
    return {QStringLiteral("导入网站失败"), why};
}

using archive_ptr = std::unique_ptr<archive, int (*)(archive*)>;

// Writing: gzip-compressed POSIX tar.
class archive_writer {
public:
    explicit archive_writer(const QString& path) : archive_(archive_write_new(), archive_write_free)
    {
        archive_write_add_filter_gzip(archive_.get());
        // Restricted pax writes plain ustar headers and adds pax extensions only for entries that
        // need them, such as long or non-ASCII names.
        archive_write_set_format_pax_restricted(archive_.get());
        open_ = archive_write_open_filename(archive_.get(), local(path).c_str()) == ARCHIVE_OK;
    }

    bool is_open() const { return open_; }
    QString error() const { return QString::fromUtf8(archive_error_string(archive_.get())); }

    bool add_data(const QString& name, const QByteArray& bytes)
    {
        auto entry = new_entry(name, AE_IFREG, 0644);
        // The size must be set before the header, and the data written afterwards must match it.
        archive_entry_set_size(entry.get(), bytes.size());
        // archive_write_data returns the bytes taken, so a short write counts as failure.
        return archive_write_header(archive_.get(), entry.get()) == ARCHIVE_OK
            && archive_write_data(archive_.get(), bytes.constData(), static_cast<std::size_t>(bytes.size()))
            == bytes.size();
    }

    bool add_file(const QString& name, const QString& source)
    {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // A script the owner may run stays runnable; no other bit travels.
        const QFileInfo info(source);
        auto entry = new_entry(name, AE_IFREG, info.isExecutable() ? 0755 : 0644);
        archive_entry_set_size(entry.get(), file.size());
        // Files keep their own modification time instead of the current time set by new_entry.
        archive_entry_set_mtime(entry.get(), static_cast<time_t>(info.lastModified().toSecsSinceEpoch()), 0);
        if (archive_write_header(archive_.get(), entry.get()) != ARCHIVE_OK)
            return false;
        for (;;) {
            const QByteArray chunk = file.read(64 * 1024);
            // An empty read ends the copy: at end of file that is success, otherwise it is a read
            // error, which atEnd tells apart.
            if (chunk.isEmpty())
                return file.atEnd();
            if (archive_write_data(archive_.get(), chunk.constData(), static_cast<std::size_t>(chunk.size()))
                != chunk.size())
                return false;
        }
    }

    bool add_dir(const QString& name)
    {
        // Callers pass directory names with a trailing "/", as tar marks directories.
        const auto entry = new_entry(name, AE_IFDIR, 0755);
        return archive_write_header(archive_.get(), entry.get()) == ARCHIVE_OK;
    }

    bool add_link(const QString& name, const QString& target)
    {
        // Link permissions are not used on Linux, so every link carries 0777.
        const auto entry = new_entry(name, AE_IFLNK, 0777);
        archive_entry_set_symlink(entry.get(), target.toUtf8().constData());
        return archive_write_header(archive_.get(), entry.get()) == ARCHIVE_OK;
    }

    bool close() { return archive_write_close(archive_.get()) == ARCHIVE_OK; }

private:
    static std::unique_ptr<archive_entry, void (*)(archive_entry*)> new_entry(const QString& name, unsigned type,
                                                                              int mode)
    {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), type);
        archive_entry_set_perm(entry.get(), static_cast<mode_t>(mode));
        // Every entry starts with the current time; add_file then replaces it.
        archive_entry_set_mtime(entry.get(), std::time(nullptr), 0);
        return entry;
    }

    archive_ptr archive_;
    bool open_ = false;
};

// The web root's tree, links kept as links; a link out of the web root
// would make an archive that no import takes, so it is refused here.
std::optional<rule_message> add_root(archive_writer& writer, const QString& root)
{
    if (!writer.add_dir(root_prefix))
        return export_failed(writer.error());
    // Hidden and System bring in dot files and special files; without FollowSymlinks a linked
    // directory is stored as a link and not walked into.
    QDirIterator walk(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        const QFileInfo info = walk.fileInfo();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString name = root_prefix + relative;
        bool added;
        if (info.isSymLink()) {
            // symLinkTarget is absolute; made relative to the link's own directory, a link
            // root/a/l to <root>/b becomes ../b, judged against its path a/l.
            const QString target = QDir(info.path()).relativeFilePath(info.symLinkTarget());
            if (!tarn::link_is_confined(relative.toStdString(), target.toStdString()))
                return export_failed(QStringLiteral("网站目录中有指向目录外的链接 ") + path);
            added = writer.add_link(name, target);
        } else if (info.isDir()) {
            added = writer.add_dir(name + QLatin1Char('/'));
        } else {
            added = writer.add_file(name, path);
        }
        if (!added)
            return export_failed(writer.error().isEmpty() ? path : writer.error());
    }
    return std::nullopt;
}

// Reading: only gzip-compressed tar.
class archive_reader {
public:
    explicit archive_reader(const QString& path) : archive_(archive_read_new(), archive_read_free)
    {
        archive_read_support_filter_gzip(archive_.get());
        archive_read_support_format_tar(archive_.get());
        open_ = archive_read_open_filename(archive_.get(), local(path).c_str(), 64 * 1024) == ARCHIVE_OK;
    }

    bool is_open() const { return open_; }
    archive* get() const { return archive_.get(); }
    QString error() const { return QString::fromUtf8(archive_error_string(archive_.get())); }

    // The next entry; null at the end, or on a read error (`failed`).
    archive_entry* next()
    {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(archive_.get(), &entry);
        // Any status besides OK and EOF, warnings included, sets failed_ and ends reading.
        failed_ = status != ARCHIVE_OK && status != ARCHIVE_EOF;
        return status == ARCHIVE_OK ? entry : nullptr;
    }
    bool failed() const { return failed_; }

    std::optional<QByteArray> read_data()
    {
        QByteArray bytes;
        char buffer[16 * 1024];
        for (;;) {
            // The whole entry is held in memory; only the small name and config entries are read
            // this way.
            const la_ssize_t n = archive_read_data(archive_.get(), buffer, sizeof buffer);
            if (n < 0)
                return std::nullopt;
            if (n == 0)
                return bytes;
            bytes.append(buffer, static_cast<int>(n));
        }
    }

private:
    archive_ptr archive_;
    bool open_ = false;
    bool failed_ = false;
};

QString name_of(archive_entry* entry)
{
    const char* name = archive_entry_pathname(entry);
    // A missing pathname gives an empty name, which the confinement check or the unknown-entry
    // rule then refuses.
    return name ? QString::fromUtf8(name) : QString();
}

// The module archives' rule on each entry, and which entries the archive may
// hold at all; the reason for refusing the archive, or none.
std::optional<QString> entry_refusal(archive_entry* entry)
{
    const QString name = name_of(entry);
    const std::string raw = name.toStdString();
    // Confinement is tested first, so the prefix tests below see only names that stay inside the
    // archive.
    if (!tarn::entry_name_is_confined(raw))
        return QStringLiteral("含有目录外的路径 ") + name;
    // The bare names admit a root or certs directory entry stored without its trailing slash.
    const bool in_root = name.startsWith(root_prefix) || name == QLatin1String("root");
    const bool in_certs = name.startsWith(certs_prefix) || name == QLatin1String("certs");
    if (!in_root && !in_certs && name != name_entry && name != config_entry)
        return QStringLiteral("含有未知条目 ") + name;
    const char* hardlink = archive_entry_hardlink(entry);
    if (hardlink != nullptr) {
        const QString target = QString::fromUtf8(hardlink);
        // Both ends of a hard link must lie under root/, since unpacking rewrites the target with
        // the same mapping as the name.
        if (!in_root || !target.startsWith(root_prefix) || !tarn::entry_name_is_confined(target.toStdString()))
            return QStringLiteral("含有指向目录外的链接 ") + name + QStringLiteral(" -> ") + target;
        return std::nullopt;
    }
    // Regular files pass under any allowed name: name, config.ini, certs/ or root/.
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        return std::nullopt;
    case AE_IFDIR:
        // Directories may exist only under root/ or certs/; a directory called "name" is refused.
        return in_root || in_certs ? std::nullopt : std::optional<QString>(QStringLiteral("含有未知条目 ") + name);
    case AE_IFLNK: {
        // A link in the web root stays in the web root, which is unpacked
        // apart from the rest.
        const QString target = QString::fromUtf8(archive_entry_symlink(entry) ? archive_entry_symlink(entry) : "");
        // The target is judged from the link's position below root/, as add_root stored it.
        if (!in_root || !tarn::link_is_confined(name.mid(root_prefix.size()).toStdString(), target.toStdString()))
            return QStringLiteral("含有指向目录外的链接 ") + name + QStringLiteral(" -> ") + target;
        return std::nullopt;
    }
    default:
        // Devices, fifos, sockets and other types refuse the whole archive.
        return QStringLiteral("含有不支持的文件 ") + name;
    }
}

} // namespace

std::optional<rule_message> export_site(entity::website& site, const QString& archive_path, bool with_root)
{
    const config_map config = site.load_config();
    // An empty map means the config could not be read.
    if (config.isEmpty())
        return export_failed(QStringLiteral("无法读取配置 ") + site.config_path());
    const QString root = config.value(config_key::site_dir);
    if (with_root && !QFileInfo(root).isDir())
        return rule_message{QStringLiteral("网站目录不存在"), root};
    config_map stored =
        relative_site_paths(config, {config_dir_of(site), with_root ? root : QString(), data_root_path()});
    // Each certificate travels as a copy of its own, named by its domain.
    std::vector<std::pair<QString, QString>> certificates;
    // SkipEmptyParts turns "a,,b" into a and b.
    for (const QString& domain : config.value(config_key::domains).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const QString& key : {config_key::domain_ssl_key(domain), config_key::domain_ssl_pem(domain)}) {
            const QString source = config.value(key);
            if (source.isEmpty())
                continue;
            // Example: domain example.com with key file /etc/ssl/k.pem becomes
            // certs/example.com/k.pem, and the stored config now holds that name.
            const QString name = certs_prefix + domain + QLatin1Char('/') + QFileInfo(source).fileName();
            certificates.emplace_back(name, source);
            stored.insert(key, name);
        }
    }

    archive_writer writer(archive_path);
    if (!writer.is_open())
        return export_failed(writer.error());
    bool written = writer.add_data(name_entry, site.name.toUtf8()) && writer.add_data(config_entry, ini_text(stored));
    std::optional<rule_message> failure;
    for (const auto& [name, source] : certificates) {
        // After the first failure the later steps are skipped, so the first message is the one
        // reported.
        if (!failure && written && !writer.add_file(name, source))
            failure = export_failed(QStringLiteral("无法读取证书 ") + source);
    }
    if (!failure && written && with_root)
        failure = add_root(writer, root);
    // Closing flushes the gzip stream, so its failure fails the export too; with no writer error
    // the archive's path names it.
    if (!failure && !(written && writer.close()))
        failure = export_failed(writer.error().isEmpty() ? archive_path : writer.error());
    // Half an archive is no archive.
    if (failure)
        QFile::remove(archive_path);
    return failure;
}

std::optional<rule_message> read_site_archive(const QString& archive_path, site_archive& contents)
{
    archive_reader reader(archive_path);
    if (!reader.is_open())
        return import_refused(reader.error());
    bool has_config = false;
    std::uint64_t total = 0;
    // The loop ends at the end or on an error; failed() tells them apart afterwards.
    while (archive_entry* entry = reader.next()) {
        if (const auto refusal = entry_refusal(entry))
            return import_refused(QStringLiteral("归档") + *refusal);
        // Sizes come from the headers, negative ones counting as 0; the running total refuses an
        // archive before anything is unpacked.
        total += static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(entry), 0));
        if (total > tarn::default_unpacked_limit)
            return import_refused(QStringLiteral("归档解开后过大"));
        const QString name = name_of(entry);
        // Any root/ entry, the "root/" directory included, marks the archive as carrying a web
        // root.
        contents.has_root |= name.startsWith(root_prefix);
        // Only name and config are read; next() skips over the data of the others.
        if (name != name_entry && name != config_entry)
            continue;
        const std::optional<QByteArray> bytes = reader.read_data();
        if (!bytes)
            return import_refused(reader.error());
        if (name == name_entry) {
            contents.name = QString::fromUtf8(*bytes);
        } else {
            contents.config = ini_parse_text(*bytes);
            has_config = true;
        }
    }
    if (reader.failed())
        return import_refused(reader.error());
    // config.ini is required; without a name entry contents.name stays as the caller set it.
    if (!has_config)
        return import_refused(QStringLiteral("归档中没有 config.ini"));
    return std::nullopt;
}

std::optional<rule_message> unpack_site_archive(const QString& archive_path, const entity::website& site,
                                                const QString& root_dir)
{
    archive_reader reader(archive_path);
    if (!reader.is_open())
        return import_refused(reader.error());
    archive_ptr disk(archive_write_disk_new(), archive_write_free);
    // Besides the checks above, libarchive's own: no "..", no writing
    // through a link.
    // The modes obey the umask and carry no setuid bit, as the module
    // archives' do.
    archive_write_disk_set_options(
        disk.get(), ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_TIME);
    const QString certs_dir = config_dir_of(site) + QStringLiteral("/certs/");
    // Example: "root/css/a.css" goes to <root_dir>/css/a.css and "certs/example.com/k.pem" to
    // <config dir>/certs/example.com/k.pem.
    const auto place = [&](const QString& name) {
        return name.startsWith(root_prefix) ? root_dir + QLatin1Char('/') + name.mid(root_prefix.size())
                                            : certs_dir + name.mid(certs_prefix.size());
    };
    while (archive_entry* entry = reader.next()) {
        if (const auto refusal = entry_refusal(entry))
            return import_refused(QStringLiteral("归档") + *refusal);
        const QString name = name_of(entry);
        // name and config.ini were taken by read_site_archive, and the bare "root" and "certs"
        // names are skipped here too.
        if (!name.startsWith(root_prefix) && !name.startsWith(certs_prefix))
            continue;
        // The entry now holds its absolute destination, which the disk writer's checks then see.
        archive_entry_set_pathname(entry, local(place(name)).c_str());
        if (const char* hardlink = archive_entry_hardlink(entry))
            archive_entry_set_hardlink(entry, local(place(QString::fromUtf8(hardlink))).c_str());
        if (archive_write_header(disk.get(), entry) != ARCHIVE_OK)
            return import_refused(QString::fromUtf8(archive_error_string(disk.get())));
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        int status;
        // Blocks carry their offsets, so holes in sparse files are reproduced; the end of an entry
        // returns ARCHIVE_EOF.
        while ((status = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
            if (archive_write_data_block(disk.get(), block, size, offset) != ARCHIVE_OK)
                return import_refused(QString::fromUtf8(archive_error_string(disk.get())));
        }
        if (status != ARCHIVE_EOF)
            return import_refused(reader.error());
        // Finishing the entry applies its time and mode; a failure here stops the import.
        if (archive_write_finish_entry(disk.get()) != ARCHIVE_OK)
            return import_refused(QString::fromUtf8(archive_error_string(disk.get())));
    }
    if (reader.failed())
        return import_refused(reader.error());
    return std::nullopt;
}
