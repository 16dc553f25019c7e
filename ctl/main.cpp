// velquin-ctl: the site manager's sites from a terminal and from scripts.
//   velquin-ctl COMMAND [options] [arguments]    velquin-ctl COMMAND --help

#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Builds the top-level usage text from the command table: one line per command, with its word
// left-aligned in a field 9 wide, then its summary.
QString program_help()
{
    QString text = QStringLiteral("用法：velquin-ctl 命令 [选项] [参数]\n"
                                  "      velquin-ctl 命令 --help   查看命令的说明\n\n命令：\n");
    for (int i = 0; i < ctl::command_count(); ++i) {
        const ctl::command& each = ctl::command_at(i);
        // A negative field width in QString::arg pads on the right, so "list" becomes "list     "
        // and all the summaries line up in one column.
        text += QStringLiteral("  %1 %2\n").arg(QString::fromUtf8(each.word), -9).arg(QString::fromUtf8(each.summary));
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velquin-ctl"));
    const QStringList arguments = QCoreApplication::arguments();
    // With no command at all, the usage goes to stderr and the exit code is exit_usage; an
    // explicit --help or -h goes to stdout and counts as success.
    if (arguments.size() < 2 || arguments[1] == QLatin1String("--help") || arguments[1] == QLatin1String("-h")) {
        std::fputs(program_help().toUtf8().constData(), arguments.size() < 2 ? stderr : stdout);
        return arguments.size() < 2 ? ctl::exit_usage : ctl::exit_done;
    }
    for (int i = 0; i < ctl::command_count(); ++i) {
        const ctl::command& each = ctl::command_at(i);
        if (arguments[1] != QLatin1String(each.word))
            continue;
        // Each matched command gets its own parser. It parses the whole argument list, so the
        // first positional argument is the command word itself, which mid(1) drops before run is
        // called.
        QCommandLineParser parser;
        parser.setApplicationDescription(QString::fromUtf8(each.summary));
        parser.addPositionalArgument(QString::fromUtf8(each.word), QString(), QString::fromUtf8(each.word));
        // A command whose arguments string is empty shows no extra positional entry in its help.
        if (std::strlen(each.arguments) > 0)
            parser.addPositionalArgument(QString::fromUtf8(each.arguments), QString());
        parser.addHelpOption();
        parser.addOption(
            {QStringLiteral("json"), QStringLiteral("以 JSON 输出（失败时为 {\"ok\": false, \"reason\": …}）")});
        if (each.add_options != nullptr)
            each.add_options(parser);
        if (!parser.parse(arguments))
            return ctl::usage_error(parser.errorText());
        if (parser.isSet(QStringLiteral("help"))) {
            std::fputs(parser.helpText().toUtf8().constData(), stdout);
            return ctl::exit_done;
        }
        return each.run(parser, parser.positionalArguments().mid(1));
    }
    // Reached only when no command word matched; the full usage follows the error.
    return ctl::usage_error(QStringLiteral("未知命令：") + arguments[1] + QStringLiteral("\n\n") + program_help());
}
