#pragma once
// One command of velquin-ctl: its word, its help and its options
// (QCommandLineParser, which also answers --help), and what it does. Every
// command works on the data root of the user who runs it, through the same
// core as the window (app/), and never guards sites: a running window does.
//
// Threads: the program's only thread. Results go out as the exit status
// (0 done, 1 refused or failed, 2 wrong use), the answer on standard output
// and a failure's reason, in the window's words, on standard error.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

namespace ctl {

enum exit_status { exit_done = 0, exit_failed = 1, exit_usage = 2 };

struct command {
    const char* word;
    // One line for the program's list of commands.
    const char* summary;
    // The positional arguments shown in the usage line, e.g. "NAME".
    const char* arguments;
    // Adds the command's own options, if it has any (--help and --json are
    // added for every command).
    void (*add_options)(QCommandLineParser& parser);
    // Runs with the parsed options and the positional arguments after the
    // command word; checks their number itself.
    int (*run)(const QCommandLineParser& parser, const QStringList& arguments);
};

// Every command, in the order the help lists them.
const command& command_at(int index);
int command_count();

// Each command's definition (ctl/ctl_<name>.cpp).
extern const command list_command;
extern const command start_command;
extern const command stop_command;
extern const command restart_command;
extern const command create_command;
extern const command delete_command;
extern const command logs_command;
extern const command export_command;
extern const command import_command;

} // namespace ctl
