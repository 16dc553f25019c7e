/*
 * Writes every answer of the program: plain text or compact JSON on standard output, reasons on
 * standard error. usage_error, report and refuse each print one line and return the exit status
 * that the command hands back to the program.
 */
#include "ctl/ctl_output.h"

#include "ctl/ctl_command.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdio>

namespace ctl {

namespace {

void write_line(std::FILE* stream, const QByteArray& bytes)
{
    // Writes the UTF-8 bytes as they are, with the length taken from the array rather than from a
    // terminating zero.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void print_line(const QString& text)
{
    write_line(stdout, text.toUtf8());
}

void print_error(const QString& text)
{
    write_line(stderr, text.toUtf8());
}

void print_json(const QJsonValue& value)
{
    // A JSON document holds only an array or an object, so any other value goes in through
    // toObject(), which gives an empty object for a non-object.
    const QJsonDocument document = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    write_line(stdout, document.toJson(QJsonDocument::Compact));
}

int usage_error(const QString& text)
{
    print_error(text);
    return exit_usage;
}

int report(const entity::site_outcome& outcome, bool json, const QString& done_text, const QString& failed_title)
{
    const QString reason = QString::fromStdString(outcome.reason);
    if (outcome)
        json ? print_json(QJsonObject{{"ok", true}}) : print_line(done_text);
    else if (json)
        print_json(QJsonObject{{"ok", false}, {"reason", reason}});
    else
        print_error(failed_title + QStringLiteral("：") + reason);
    return outcome ? exit_done : exit_failed;
}

int refuse(const QString& content, const QString& description, bool json)
{
    // Content "A" with description "B" gives "A：B"; with an empty description, just "A".
    const QString reason = description.isEmpty() ? content : content + QStringLiteral("：") + description;
    if (json)
        print_json(QJsonObject{{"ok", false}, {"reason", reason}});
    else
        print_error(reason);
    return exit_failed;
}

} // namespace ctl
