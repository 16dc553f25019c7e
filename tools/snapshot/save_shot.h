#pragma once
// Writing the shots, the data root the shots of sites start from, and
// waiting for a page to settle before its shot.

#include <QDir>
#include <QPixmap>
#include <QString>

#include <functional>

// Saves `shot` as <name>.png in `out` and says so on standard output;
// false when it cannot be written.
bool save_shot(const QPixmap& shot, const QDir& out, const QString& name);

// The data root's core and site directories and the open registry database,
// as start-up leaves them; false when the database does not open.
bool prepare_data_root();

// Runs the event loop until `done` holds, at most `timeout_ms`; whether it
// holds.
bool wait_for(const std::function<bool()>& done, int timeout_ms);
