#pragma once
// What the benchmarks that run the manager's own parts set up alike: `home`
// as HOME laid out the way start-up leaves the data root, and log databases
// as an engine leaves them. False when a step fails.

#include <QTemporaryDir>

#include <string>

namespace bench {

// HOME with the data root's core/ and site/; Qt's platform offscreen unless
// QT_QPA_PLATFORM says otherwise. Before the application object.
bool prepare_data_root(const QTemporaryDir& home);
// The same, with data.db open with its table and the stand-in engine as
// core/velquin.exe, for the benchmarks that start sites.
bool prepare_site_home(const QTemporaryDir& home);

// A log database with the engine's table and `entries` entries, one second
// apart up to now: every 20th an unseen error, the others seen entries of
// the other types.
bool make_log_database(const std::string& path, int entries);

} // namespace bench
