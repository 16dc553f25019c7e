#pragma once
// What velquin-ctl prints: plain lines for people, one JSON value per answer
// for scripts (--json), and a failure as {"ok": false, "reason": "..."} on
// standard output with --json, else its reason on standard error.
//
// Threads: the program's only thread. Writes are flushed at once, so that a
// reader of a pipe (logs --follow) sees each line as it is written.

#include "app/site_outcome.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace ctl {

void print_line(const QString& text);
void print_error(const QString& text);
// One compact JSON value and a newline on standard output.
void print_json(const QJsonValue& value);

// A usage error: the text on standard error; exit_usage.
int usage_error(const QString& text);
// The outcome of an operation on a site: `done_text` (plain) or {"ok": true}
// (JSON); else the window's box, "`failed_title`：reason" on standard error,
// or {"ok": false, "reason": reason}. The exit status.
int report(const entity::site_outcome& outcome, bool json, const QString& done_text, const QString& failed_title);
// A refusal with the window's texts: "content：description" (the
// description left out when empty), the whole text as the JSON reason.
int refuse(const QString& content, const QString& description, bool json);

} // namespace ctl
