// logs NAME [--type T] [--since TIME] [--follow] [--json]: the entries of the
// site's log database, oldest first; with --follow, new entries as the
// engine writes them, until SIGINT or SIGTERM.

#include "ctl/ctl_command.h"
#include "ctl/ctl_output.h"
#include "ctl/ctl_registry.h"
#include "engine/contract.h"
#include "tarn/file.h"
#include "tarn/sqlite.h"
#include "tarn/strings.h"

#include <QRegularExpression>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

namespace ctl {

namespace {

const QString type_option = QStringLiteral("type");
const QString since_option = QStringLiteral("since");
const QString follow_option = QStringLiteral("follow");

// Maps the --type words to engine log types; used both to check the option and to name each row's
// stored number.
struct type_name {
    engine::log_type type;
    const char* name;
};
const type_name type_names[] = {{engine::log_type::success, "success"}, {engine::log_type::info, "info"},
                                {engine::log_type::error, "error"},     {engine::log_type::warn, "warn"},
                                {engine::log_type::debug, "debug"},     {engine::log_type::lua, "lua"}};

// A stored type outside the table is printed as its number rather than dropped, so a type 9 prints
// "9".
QString name_of(int type)
{
    for (const type_name& each : type_names) {
        if (static_cast<int>(each.type) == type)
            return QString::fromLatin1(each.name);
    }
    return QString::number(type);
}

// Written only by the signal handler and read by follow's loops; a volatile sig_atomic_t is the
// kind of object the C and C++ standards let a handler write.
volatile std::sig_atomic_t interrupted = 0;

// Only sets the flag; follow notices it at its next 100 ms sleep step.
void on_stop_signal(int)
{
    interrupted = 1;
}

void add_options(QCommandLineParser& parser)
{
    parser.addOption(
        {type_option, QStringLiteral("只显示此类型：success、info、error、warn、debug、lua"), QStringLiteral("TYPE")});
    parser.addOption(
        {since_option, QStringLiteral("只显示此时间以后的日志（YYYY-MM-DD[ hh:mm:ss]）"), QStringLiteral("TIME")});
    parser.addOption({follow_option, QStringLiteral("持续输出新日志，直到中断")});
}

// The state of one reading: which database, which filter, and how far it has got; last_id carries
// across pages and across follow's polls, so each entry prints once.
struct log_query {
    std::string path;
    // -1 means every type; otherwise the engine's number for the one type asked for.
    int type = -1;
    // "YYYY-MM-DD hh:mm:ss" or a prefix of it; empty for all.
    std::string since;
    std::int64_t last_id = 0;
    bool json = false;
};

// Prints the entries above `last_id`, a page at a time, and moves it on;
// false when the database cannot be read.
bool print_new_entries(tarn::sqlite& db, log_query& query)
{
    for (;;) {
        // Only numbers and a checked date enter the statement.
        std::string sql = "SELECT id, type, create_at, content FROM log WHERE id > " + std::to_string(query.last_id);
        if (query.type != -1)
            sql += " AND type = " + std::to_string(query.type);
        if (!query.since.empty())
            sql += " AND create_at >= '" + query.since + "'";
        // Pages of 500 in id order keep each result bounded; the next page starts after the last
        // id printed.
        sql += " ORDER BY id LIMIT 500";
        std::vector<tarn::sqlite::row> rows;
        if (!db.query(sql, rows))
            return false;
        for (tarn::sqlite::row& row : rows) {
            // Advanced row by row, so the next query, whether a page or a poll, begins after this
            // row.
            query.last_id = tarn::to_int(row["id"]);
            const QString type = name_of(tarn::to_int(row["type"]));
            const QString at = QString::fromStdString(row["create_at"]);
            const QString content = QString::fromStdString(row["content"]);
            if (query.json)
                print_json(QJsonObject{
                    {"id", static_cast<qint64>(query.last_id)}, {"type", type}, {"time", at}, {"content", content}});
            else
                print_line(at + QLatin1Char('\t') + type + QLatin1Char('\t') + content);
        }
        // A short page means the end was reached; a full one, for example exactly 500 rows, makes
        // one more query, which may come back empty.
        if (rows.size() < 500)
            return true;
    }
}

int follow(log_query& query)
{
    // Replaces the default handling of SIGINT and SIGTERM with the flag, so the loop ends and
    // returns exit_done instead of the process being ended by the signal.
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Stays closed until the file appears, then stays open for every later poll.
    tarn::sqlite db;
    while (!interrupted) {
        // The engine makes the database on its first entry.
        if (!db.is_open() && tarn::file_exists(query.path))
            db.open_read_only(query.path, 1000);
        if (db.is_open())
            print_new_entries(db, query);
        // Five 100 ms steps make a half-second poll that still reacts to a signal within about 100
        // ms.
        for (int i = 0; i < 5 && !interrupted; ++i)
            tarn::sleep_ms(100);
    }
    return exit_done;
}

int run(const QCommandLineParser& parser, const QStringList& arguments)
{
    log_query query;
    query.json = parser.isSet(QStringLiteral("json"));
    // The word must match a table name exactly; anything else leaves -1 and is a usage error.
    if (parser.isSet(type_option)) {
        for (const type_name& each : type_names) {
            if (parser.value(type_option) == QLatin1String(each.name))
                query.type = static_cast<int>(each.type);
        }
        if (query.type == -1)
            return usage_error(QStringLiteral("未知日志类型：") + parser.value(type_option));
    }
    if (parser.isSet(since_option)) {
        // Only digits, dashes, one space and colons pass, which is what lets since be put into the
        // SQL text; a shorter prefix such as "YYYY-MM-DD hh" compares with >= as the start of that
        // hour.
        static const QRegularExpression time_pattern(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}( \\d{2}(:\\d{2}(:\\d{2})?)?)?$"));
        if (!time_pattern.match(parser.value(since_option)).hasMatch())
            return usage_error(QStringLiteral("时间格式应为 YYYY-MM-DD[ hh:mm:ss]：") + parser.value(since_option));
        query.since = parser.value(since_option).toStdString();
    }
    website_manager registry;
    int status;
    const auto site = named_site(registry, arguments, query.json, status);
    if (!site)
        return status;
    // An empty path means the site has no log database to read, which is refused with status 1.
    query.path = site->log_db_path();
    if (query.path.empty())
        return refuse(QStringLiteral("未开启或网站无日志"), site->name, query.json);
    // --follow waits for a database that may not exist yet, so it is handled before the existence
    // check below.
    if (parser.isSet(follow_option))
        return follow(query);
    // No database yet: the engine has logged nothing.
    if (!tarn::file_exists(query.path))
        return exit_done;
    tarn::sqlite db;
    if (!db.open_read_only(query.path, 1000) || !print_new_entries(db, query))
        return refuse(QStringLiteral("无法读取日志"), QString::fromStdString(query.path), query.json);
    return exit_done;
}

} // namespace

const command logs_command{"logs", "显示网站的 SQLITE 日志", "NAME", add_options, run};

} // namespace ctl
