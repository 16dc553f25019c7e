#pragma once
// How a second start on the same data root reaches the manager that runs
// there: a Unix socket in the user's runtime directory, named after the data
// root's resolved path (two paths to one data root meet at one name), that
// only the user may connect to. The second start connects and sends one
// line, "raise"; the running manager then shows and raises its main window,
// and closes the connection.
//
// Plain sockets watched by the Qt event loop: Qt Network, which would do the
// same, costs every start of the manager its loading time.
//
// Main thread; both ends run in the Qt event loop or block briefly.

#include <QSocketNotifier>
#include <QString>

#include <functional>
#include <memory>

// The socket's full path for `data_root`.
QString raise_channel_name(const QString& data_root);

// The running manager's end, for as long as the object lives.
class raise_listener {
public:
    // Listens at once; a socket file left by a killed manager is replaced (the
    // caller holds the data root's lock, so no live manager owns it).
    // `on_raise` runs on the main thread for every request.
    raise_listener(const QString& data_root, std::function<void()> on_raise);
    // Stops listening, closes the connections still open and removes the
    // socket file.
    ~raise_listener();
    raise_listener(const raise_listener&) = delete;
    raise_listener& operator=(const raise_listener&) = delete;

    bool listening() const { return socket_ >= 0; }

private:
    void accept_requests();

    QByteArray path_;
    int socket_ = -1;
    std::unique_ptr<QSocketNotifier> incoming_; // parent of every connection's notifier
    std::function<void()> on_raise_;
};

// The second start's end: sends the request, trying to connect for up to
// `timeout_ms` (the running manager may be still starting). False when no
// manager answered in time.
bool request_raise(const QString& data_root, int timeout_ms);
