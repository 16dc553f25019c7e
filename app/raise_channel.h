#pragma once
// How a second start on the same data root reaches the manager that runs
// there: a local socket in the user's runtime directory, named after the
// data root's resolved path (two paths to one data root meet at one name).
// The second start connects and sends one line, "raise"; the running manager
// then shows and raises its main window.
//
// Main thread; both ends run in the Qt event loop or block briefly.

#include <QLocalServer>
#include <QString>

#include <functional>

// The socket's full name for `data_root` (as Qt takes paths).
QString raise_channel_name(const QString& data_root);

// The running manager's end, for as long as the object lives.
class raise_listener {
public:
    // Listens at once; a socket file left by a killed manager is replaced (the
    // caller holds the data root's lock, so no live manager owns it).
    // `on_raise` runs on the main thread for every request.
    raise_listener(const QString& data_root, std::function<void()> on_raise);
    bool listening() const { return server_.isListening(); }

private:
    QLocalServer server_;
    std::function<void()> on_raise_;
};

// The second start's end: sends the request, trying to connect for up to
// `timeout_ms` (the running manager may be still starting). False when no
// manager answered in time.
bool request_raise(const QString& data_root, int timeout_ms);
