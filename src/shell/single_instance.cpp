/*
 * Lets a first launch listen on a local socket and later launches hand it their links and leave.
 * start() takes a lock file, tries forward() and becomes the listener only when nobody answers.
 * The protocol is one text line per request: message() writes the lines, while readFrom() collects
 * them on the listening side and turns each one parseLine() accepts into a signal. A connection
 * gets no reply, so the sender only knows that its bytes were written.
 */
#include "shell/single_instance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace qs {

namespace {

constexpr int kConnectMs = 1000;
constexpr int kWriteMs = 2000;
constexpr int kAttempts = 3;

} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultPath()
{
    // Qt checks the folder is the user's own with mode 0700, and makes a private one when it is unset.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath(QStringLiteral("app.quillstead.Quillstead.socket"));
}

// Two links a and b become "open a\nopen b\n"; without links the running instance is only asked to
// come forward.
QByteArray SingleInstance::message(const QStringList &urls)
{
    if (urls.isEmpty())
        return "activate\n";
    QByteArray text;
    for (const QString &url : urls)
        text += "open " + url.toUtf8() + '\n';
    return text;
}

std::optional<SingleInstance::Request> SingleInstance::parseLine(const QByteArray &line)
{
    if (line == "activate")
        return Request{Request::Kind::activate, {}};
    // The prefix is five bytes long, so "open " alone is rejected and "open a" yields "a".
    if (line.startsWith("open ") && line.size() > 5 && !line.contains('\r'))
        return Request{Request::Kind::open, QString::fromUtf8(line.mid(5))};
    return std::nullopt;
}

bool SingleInstance::forward(const QString &path, const QStringList &urls, bool *refused)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // Only these two errors mean that nobody listens. A timeout leaves refused false, since a busy
    // instance may still own the socket.
    if (!socket.waitForConnected(kConnectMs)) {
        *refused = socket.error() == QLocalSocket::ConnectionRefusedError ||
                   socket.error() == QLocalSocket::ServerNotFoundError;
        return false;
    }
    socket.write(message(urls));
    // The wait also returns false when nothing was left to write, so an empty buffer counts as
    // written.
    const bool written = socket.waitForBytesWritten(kWriteMs) || socket.bytesToWrite() == 0;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kWriteMs);
    return written;
}

SingleInstance::Outcome SingleInstance::start(const QString &path, const QStringList &urls)
{
    // Two launches at once take turns: the one holding the lock either finds a
    // listening instance or becomes it, so no one removes a live socket.
    QLockFile lock(path + QStringLiteral(".lock"));
    // Waits up to 1000 * 3 ms. Without the lock this launch may only forward; it must not remove
    // the socket or listen.
    if (!lock.tryLock(kConnectMs * kAttempts)) {
        bool refused = false;
        return forward(path, urls, &refused) ? Outcome::forwarded : Outcome::failed;
    }

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        bool refused = false;
        if (forward(path, urls, &refused))
            return Outcome::forwarded;
        // The socket may belong to a live instance, so it is left alone and tried again.
        if (!refused)
            continue;
        // Nobody listens: a socket left by a process that died is removed.
        QLocalServer::removeServer(path);
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(path)) {
            server_ = server;
            connect(server_, &QLocalServer::newConnection, this, [this] {
                while (QLocalSocket *socket = server_->nextPendingConnection()) {
                    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
                    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                    // Data may have arrived before readyRead was connected, and no further signal
                    // would announce it.
                    readFrom(socket);
                }
            });
            return Outcome::primary;
        }
        delete server;
    }
    return Outcome::failed;
}

void SingleInstance::readFrom(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        // The extra byte leaves room for the newline, so a line of exactly kLineLimit bytes passes
        // and a longer one ends the connection.
        QByteArray line = socket->readLine(kLineLimit + 1);
        if (!line.endsWith('\n')) {
            socket->abort();
            return;
        }
        line.chop(1);
        const auto request = parseLine(line);
        if (!request)
            continue;
        if (request->kind == Request::Kind::activate)
            emit activateRequested();
        else
            emit openRequested(request->url);
    }
    // What remains is an unfinished line. It waits for the next readyRead unless it is already
    // over the limit.
    if (socket->bytesAvailable() > kLineLimit)
        socket->abort();
}

} // namespace qs
