/*
 * Downloads named files of a repository one after another and checks each against the hub's
 * listing. downloadRepositoryFiles() fetches the list, settles size and hash for the wanted files,
 * and then streams each reply to disk while hashing it. Both kinds of request pass through
 * runReply(), which turns Qt's asynchronous reply into a blocking call by running a local event
 * loop on the calling thread. File and download errors raised by the sink in a slot are stored,
 * the reply is aborted, and the error is thrown once the loop has ended.
 */
#include "speech/hub_download.h"

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cerrno>
#include <exception>
#include <memory>

namespace qs::speech {
namespace {

constexpr qint64 kMaxListBytes = 4 << 20;
constexpr qint64 kMaxFileBytes = qint64(8) << 30;
constexpr int kCancelPollMs = 50;
constexpr int kTransferTimeoutMs = 60000;

struct RemoteFile {
    QString path;
    qint64 size = -1;
    QByteArray sha256; // hex, for large files
    QByteArray gitBlob; // hex SHA-1 of "blob <size>\0<content>", otherwise
};

// A status of 200 can still come with an error when the transfer breaks off, so then, as with no
// answer at all, the network error decides.
QString describe(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        return QStringLiteral("the model hub answered %1").arg(status);
    switch (reply->error()) {
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("the model hub's certificate isn't trusted");
    // Qt's transfer timeout aborts the reply, which can show as a cancelled operation; runReply()
    // has dealt with its own aborts before it asks.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("the model hub took too long to answer");
    default:
        return QStringLiteral("the model hub can't be reached");
    }
}

// The failure of a file being written, by the device's error and errno.
FileError writeFailure(const QFile &file, int code)
{
    return FileError::fromErrno(file.error() == QFileDevice::ResourceError ? ENOSPC : code, file.fileName());
}

QUrl joined(const QUrl &hub, const QString &path)
{
    // Appends to the hub's path rather than resolving against it: with a hub path of /mirror,
    // api/models becomes /mirror/api/models, while resolving would lose mirror.
    QUrl u = hub;
    QString base = u.path();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    u.setPath(base + path);
    return u;
}

QNetworkRequest requestFor(const QUrl &url)
{
    QNetworkRequest r(url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    r.setMaximumRedirectsAllowed(5);
    r.setTransferTimeout(kTransferTimeoutMs);
    return r;
}

// Runs a reply to its end, handing each chunk of data to sink; the token aborts it.
void runReply(QNetworkReply *reply, const CancelToken &cancel, const std::function<void(const QByteArray &)> &sink)
{
    QEventLoop loop;
    bool cancelled = false;
    QString failure;
    std::exception_ptr unsaved; // a file that couldn't be written: told as it is
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &target) {
        // The redirect policy stops a step from https to http but lets http go to http on another
        // host, so each target gets the hub's own address test as well.
        if (!isAllowedHubAddress(target)) {
            failure = QStringLiteral("the model hub redirected to an address that is not allowed");
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // An exception must not leave a slot through Qt's event loop, so it is kept here and
        // thrown after loop.exec().
        try {
            sink(reply->readAll());
        } catch (const FileError &) {
            unsaved = std::current_exception();
            reply->abort();
        } catch (const QsError &e) {
            failure = e.message();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    // Polling sees a cancellation within about 50 ms even when the hub sends nothing.
    QObject::connect(&poll, &QTimer::timeout, reply, [&] {
        if (cancel.isCancelled()) {
            cancelled = true;
            reply->abort();
        }
    });
    poll.start(kCancelPollMs);
    // A reply that has already finished won't emit finished() again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    // The stored causes come before reply->error(): each aborted the reply, which could otherwise
    // be described as a slow hub. Cancellation outranks the others.
    if (cancelled || cancel.isCancelled())
        throw Cancelled();
    if (unsaved)
        std::rethrow_exception(unsaved);
    if (!failure.isEmpty())
        throw DownloadError(QStringLiteral("The speech model could not be downloaded: %1.").arg(failure));
    if (reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        throw DownloadError(QStringLiteral("The speech model could not be downloaded: %1.").arg(describe(reply)));
    try {
        // Takes bytes still unread after the last readyRead(); with none left the sink gets an
        // empty chunk.
        sink(reply->readAll());
    } catch (const FileError &) {
        throw;
    } catch (const QsError &e) {
        throw DownloadError(QStringLiteral("The speech model could not be downloaded: %1.").arg(e.message()));
    }
}

std::vector<RemoteFile> listFiles(QNetworkAccessManager &net, const QUrl &hub, const QString &repository,
                                  const CancelToken &cancel)
{
    std::unique_ptr<QNetworkReply> reply(
        net.get(requestFor(joined(hub, QStringLiteral("api/models/%1/tree/main").arg(repository)))));
    QByteArray body;
    runReply(reply.get(), cancel, [&](const QByteArray &chunk) {
        body += chunk;
        // Checked per chunk, so a list over 4 MiB is cut off while it arrives.
        if (body.size() > kMaxListBytes)
            throw QsError(QStringLiteral("the model hub's file list is too long"));
    });
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        throw DownloadError(QStringLiteral("The speech model could not be downloaded: the model hub's file list is unreadable."));
    std::vector<RemoteFile> files;
    for (const auto &v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (o.value("type").toString() != QLatin1String("file"))
            continue;
        RemoteFile f;
        f.path = o.value("path").toString();
        // An absent size stays -1, which downloadRepositoryFiles() refuses. A JSON number is read
        // as a double, exact for whole numbers far beyond the 8 GiB limit.
        f.size = qint64(o.value("size").toDouble(-1));
        const QJsonObject lfs = o.value("lfs").toObject();
        // Just one hash is filled in: SHA-256 when there is an lfs entry, whose size also takes
        // precedence, the git blob id otherwise. The lower case matches toHex() in the final
        // comparison.
        if (!lfs.isEmpty()) {
            f.sha256 = lfs.value("oid").toString().toLatin1().toLower();
            f.size = qint64(lfs.value("size").toDouble(double(f.size)));
        } else
            f.gitBlob = o.value("oid").toString().toLatin1().toLower();
        files.push_back(f);
    }
    return files;
}

} // namespace

bool isAllowedHubAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    // A host name gives a null address and isn't looked up, so plain http works for localhost and
    // for a literal loopback address, but for no other name.
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

void downloadRepositoryFiles(const QUrl &hub, const QString &repository, const QStringList &names,
                             const QString &folder, const std::function<void(double)> &progress,
                             const CancelToken &cancel)
{
    if (!isAllowedHubAddress(hub))
        throw DownloadError(QStringLiteral("The model hub's address %1 is not allowed: it must use https.")
                                .arg(hub.toDisplayString()));
    QNetworkAccessManager net;
    const auto listed = listFiles(net, hub, repository, cancel);
    std::vector<RemoteFile> wanted;
    qint64 total = 0;
    // The names are matched and checked before the first download, so one missing file fails the
    // whole request early. The path used on disk equals a name the caller gave.
    for (const QString &name : names) {
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const RemoteFile &f) { return f.path == name; });
        if (it == listed.end())
            throw DownloadError(QStringLiteral("The speech model could not be downloaded: the model hub has no %1.").arg(name));
        // 64 and 40 are the hex lengths of SHA-256 and SHA-1; without one of them the content
        // couldn't be verified.
        if (it->size < 0 || it->size > kMaxFileBytes || (it->sha256.size() != 64 && it->gitBlob.size() != 40))
            throw DownloadError(QStringLiteral("The speech model could not be downloaded: the model hub gives no size or hash for %1.").arg(name));
        wanted.push_back(*it);
        total += it->size;
    }
    qint64 received = 0;
    if (progress)
        progress(0.0);
    for (const auto &f : wanted) {
        cancel.throwIfCancelled();
        // QFile creates no folders, so a name with a subfolder needs that subfolder to exist.
        QFile out(QDir(folder).filePath(f.path));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw writeFailure(out, errno);
        QCryptographicHash hash(f.sha256.isEmpty() ? QCryptographicHash::Sha1 : QCryptographicHash::Sha256);
        // Git hashes a blob as a header and then the content: for 12 bytes the header is "blob 12"
        // and a NUL, which is added as its own QByteArray because a plain literal would end there.
        if (f.sha256.isEmpty())
            hash.addData(QByteArray("blob ") + QByteArray::number(f.size) + QByteArray(1, '\0'));
        qint64 got = 0;
        std::unique_ptr<QNetworkReply> reply(
            net.get(requestFor(joined(hub, QStringLiteral("%1/resolve/main/%2").arg(repository, f.path)))));
        runReply(reply.get(), cancel, [&](const QByteArray &chunk) {
            if (chunk.isEmpty())
                return;
            got += chunk.size();
            // Tested before writing, so no more than the announced size reaches the disk.
            if (got > f.size)
                throw QsError(QStringLiteral("%1 is larger than the model hub said").arg(f.path));
            if (out.write(chunk) != chunk.size())
                throw writeFailure(out, errno);
            hash.addData(chunk);
            // Counts over all files: with files of 30 and 70 bytes, the first ends at 0.3. The
            // test for a total above 0 avoids a division by zero.
            received += chunk.size();
            if (progress && total > 0)
                progress(std::min(1.0, double(received) / double(total)));
        });
        // write() may only fill QFile's buffer, so a full disk can first show here.
        if (!out.flush())
            throw writeFailure(out, errno);
        out.close();
        // Length comes before hash, so a short transfer is told apart from altered content. On a
        // throw the file stays in the folder, and the next call for it truncates it.
        if (got != f.size)
            throw DownloadError(QStringLiteral("The speech model could not be downloaded: %1 arrived incomplete.").arg(f.path));
        if (hash.result().toHex() != (f.sha256.isEmpty() ? f.gitBlob : f.sha256))
            throw ChecksumError(QStringLiteral("The speech model could not be downloaded: %1 failed its checksum.").arg(f.path));
    }
}

} // namespace qs::speech
