/*
 * Unix-socket channel between a second start and the running manager. raise_channel_name hashes
 * the data root's resolved path into a socket name under the runtime or temporary directory.
 * raise_listener binds and listens there, and a QSocketNotifier calls accept_requests for pending
 * connections. Each connection gets a notifier of its own that collects one short line, calls
 * on_raise_ for "raise\n" and then closes. request_raise retries connecting every 100 ms until its
 * timeout, sends the line and waits up to a second for that close as proof of arrival.
 */
#include "app/raise_channel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Both ends use this exact text, newline included; the listener compares only the part up to the
// first newline against it.
const QByteArray raise_line = "raise\n";
// A request is one short line; a longer one is not a request.
constexpr int longest_line = 64;

// False when the path does not fit a socket address.
bool address_of(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused, so the zeroed structure always keeps a terminating
    // zero byte after the copied path.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return true;
}

} // namespace

QString raise_channel_name(const QString& data_root)
{
    // canonicalFilePath resolves links and is empty for a path that does not exist; then the text
    // as given is hashed instead.
    const QString resolved = QFileInfo(data_root).canonicalFilePath();
    const QByteArray key = (resolved.isEmpty() ? data_root : resolved).toUtf8();
    // The first 16 hex digits, 8 bytes of the SHA-256 digest, make the name, so any one data root
    // always maps to the same socket.
    const QString name =
        "velquin-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    // The runtime directory is the user's own (mode 0700); without one the
    // socket goes to the temporary directory, made the user's by its mode.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return (runtime.isEmpty() ? QDir::tempPath() : runtime) + "/" + name;
}

raise_listener::raise_listener(const QString& data_root, std::function<void()> on_raise)
    : path_(QFile::encodeName(raise_channel_name(data_root))), on_raise_(std::move(on_raise))
{
    sockaddr_un address;
    if (!address_of(path_, address))
        return;
    // Non-blocking, so the accept loop ends with EAGAIN once the queue is empty instead of
    // blocking the event loop.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    ::unlink(path_.constData());
    // Any failing step closes the socket and leaves socket_ at -1, so listening() reports false
    // and the destructor leaves the socket file alone.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path_.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(socket, SOMAXCONN) != 0) {
        ::close(socket);
        return;
    }
    socket_ = socket;
    incoming_ = std::make_unique<QSocketNotifier>(socket_, QSocketNotifier::Read);
    // The notifier is the connection's context object, so the slot is disconnected when incoming_
    // is destroyed.
    QObject::connect(incoming_.get(), &QSocketNotifier::activated, incoming_.get(), [this] { accept_requests(); });
}

raise_listener::~raise_listener()
{
    if (socket_ < 0)
        return;
    // The connections' notifiers own their descriptors' closing: they go
    // with their parent, here, and close what they watched.
    incoming_.reset();
    ::close(socket_);
    ::unlink(path_.constData());
}

void raise_listener::accept_requests()
{
    for (;;) {
        // Accepts every pending connection in one activation; a failure, including an empty queue,
        // ends the loop.
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0)
            return;
        // Parented to incoming_, so destroying the listener deletes each open connection's
        // notifier, whose destroyed handler closes the descriptor.
        auto* readable = new QSocketNotifier(connection, QSocketNotifier::Read, incoming_.get());
        QObject::connect(readable, &QObject::destroyed, [connection] { ::close(connection); });
        QObject::connect(readable, &QSocketNotifier::activated, readable,
                         [this, readable, connection, line = QByteArray()]() mutable {
                             char bytes[longest_line];
                             // A read of 0 (peer closed) or a hard error skips on_raise_ and falls
                             // through to closing the connection.
                             const ssize_t count = ::read(connection, bytes, sizeof bytes);
                             if (count < 0 && (errno == EAGAIN || errno == EINTR))
                                 return;
                             if (count > 0) {
                                 line.append(bytes, static_cast<int>(count));
                                 // Partial data waits for more, unless 64 bytes came with no
                                 // newline: then indexOf gives -1, left(0) is empty and nothing is
                                 // raised.
                                 if (!line.contains('\n') && line.size() < longest_line)
                                     return;
                                 if (line.left(line.indexOf('\n') + 1) == raise_line)
                                     on_raise_();
                             }
                             // Closing tells the second start its request arrived.
                             readable->setEnabled(false);
                             // Deferred deletion, as this runs inside the notifier's own signal;
                             // disabling first stops further activations before it goes.
                             readable->deleteLater();
                         });
    }
}

bool request_raise(const QString& data_root, int timeout_ms)
{
    sockaddr_un address;
    if (!address_of(QFile::encodeName(raise_channel_name(data_root)), address))
        return false;
    QElapsedTimer elapsed;
    elapsed.start();
    // Tries at least once even with a zero timeout; a refused attempt sleeps 100 ms, so 3000 ms
    // allows at most about 30 attempts.
    do {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket < 0)
            return false;
        if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool sent =
                ::send(socket, raise_line.constData(), static_cast<std::size_t>(raise_line.size()), MSG_NOSIGNAL)
                == raise_line.size();
            // The manager closes after reading: the request has arrived.
            pollfd closed{socket, POLLIN, 0};
            char byte;
            // Success needs the whole line sent and then end of file within 1000 ms; data from the
            // manager or a silent second counts as not arrived.
            const bool arrived = sent && ::poll(&closed, 1, 1000) == 1 && ::read(socket, &byte, 1) == 0;
            ::close(socket);
            return arrived;
        }
        ::close(socket);
        QThread::msleep(100);
    } while (elapsed.elapsed() < timeout_ms);
    return false;
}
