/*
 * Turns a config.ini into a map keyed "section/name" and back. Loading reads the bytes and hands
 * them to tarn::ini_parse, converting each key and value to text; saving builds the text from the
 * map in key order and writes it atomically under the path converted to the local code page.
 */
#include "app/ini_file.h"

#include "tarn/code_page.h"
#include "tarn/file.h"
#include "tarn/ini_text.h"

#include <QFile>
#include <QStringList>
#include <QTextCodec>

namespace {

// UTF-8 to text keeping a U+FEFF at the start: QString::fromUtf8 drops it,
// and a name or value may start with one ("[\uFEFFs]"), as the engine reads.
QString text_of(const std::string& utf8)
{
    QTextCodec::ConverterState keep_marks(QTextCodec::IgnoreHeader);
    return QTextCodec::codecForMib(106)->toUnicode(utf8.data(), static_cast<int>(utf8.size()), &keep_marks);
}

} // namespace

config_map ini_load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return ini_parse_text(file.readAll());
}

QByteArray ini_text(const config_map& map)
{
    QString text;
    QString last_section;
    // QMap runs in key order, and every key of a section shares the prefix "section/", so each
    // section's entries are adjacent and its header is written once.
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const QStringList pieces = entry.key().split('/');
        if (pieces.size() < 2)
            continue;
        if (pieces[0] != last_section) {
            // An empty line goes before every section but the first.
            if (!last_section.isEmpty())
                text += "\n";
            text += "[" + pieces[0] + "]\n";
            last_section = pieces[0];
        }
        // Only the second piece is used: the key "a/b/c" is written as "b=value" under [a].
        text += pieces[1] + "=" + entry.value() + "\n";
    }
    return text.toUtf8();
}

config_map ini_parse_text(const QByteArray& text)
{
    config_map map;
    for (const auto& [key, value] : tarn::ini_parse(std::string_view(text.constData(), text.size())))
        map.insert(text_of(key), text_of(value));
    return map;
}

bool ini_save(const QString& path, const config_map& map)
{
    return tarn::write_all_atomic(tarn::utf8_to_local(path.toUtf8().toStdString()), ini_text(map).toStdString());
}
