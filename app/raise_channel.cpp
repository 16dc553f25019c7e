#include "app/raise_channel.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const QByteArray raise_line = "raise\n";

} // namespace

QString raise_channel_name(const QString& data_root)
{
    const QString resolved = QFileInfo(data_root).canonicalFilePath();
    const QByteArray key = (resolved.isEmpty() ? data_root : resolved).toUtf8();
    const QString name =
        "velquin-" + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
    // The runtime directory is the user's own (mode 0700); without one Qt
    // places a bare name in the temporary directory.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : runtime + "/" + name;
}

raise_listener::raise_listener(const QString& data_root, std::function<void()> on_raise)
    : on_raise_(std::move(on_raise))
{
    const QString name = raise_channel_name(data_root);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(name);
    server_.listen(name);
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* client = server_.nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                if (!client->canReadLine())
                    return;
                if (client->readLine() == raise_line)
                    on_raise_();
                client->disconnectFromServer();
            });
        }
    });
}

bool request_raise(const QString& data_root, int timeout_ms)
{
    const QString name = raise_channel_name(data_root);
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(raise_line);
            // The manager closes after reading: the request has arrived.
            return socket.waitForBytesWritten(1000)
                && (socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(1000));
        }
        QThread::msleep(100);
    } while (elapsed.elapsed() < timeout_ms);
    return false;
}
