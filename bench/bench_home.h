#pragma once
// What the benchmarks that run the manager's own parts set up alike: a
// temporary HOME with the data root's fixed directories, and log databases
// as an engine leaves them.

#include <QTemporaryDir>

#include <string>

namespace bench {

// Sets HOME to a new temporary directory (removed with the object), creates
// the data root's "core" and "site" in it and makes Qt's platform offscreen
// unless QT_QPA_PLATFORM says otherwise. Before the application object.
class temp_home {
public:
    temp_home();
    bool valid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// A log database with the engine's table and `entries` entries, one second
// apart up to now: every 20th an unseen error, the others seen entries of
// the other types. False when it could not be written.
bool make_log_database(const std::string& path, int entries);

} // namespace bench
