/*
 * Runs one HTTP exchange to completion on the calling thread and turns the result into a response
 * or an exception. The URL rule is applied before anything touches the network; then a local event
 * loop carries the request while the size limit, the deadline and the cancel poll compete to stop
 * it. They share one outcome variable: the first to set it aborts the reply, which ends the loop.
 * After the loop, that outcome, the reply's error and the network probe decide what is thrown.
 */
#include "platform/http_client.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace qs {

std::optional<QByteArray> HttpRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removing before appending leaves one entry for the name whatever its case: setting
    // "content-type" drops an earlier "Content-Type", and the new pair goes to the end of the
    // list.
    headers.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
    headers.append({name, value});
}

void HttpRequest::setJsonBody(const QJsonObject &object)
{
    body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    setHeader("Content-Type", "application/json");
}

static QString transportText(TransportError::Kind kind)
{
    return kind == TransportError::Kind::Offline ? QStringLiteral("You're offline.")
                                                 : QStringLiteral("The Quillstead server can't be reached.");
}

TransportError::TransportError(Kind kind) : QsError(transportText(kind)), kind_(kind) {}

bool isAllowedServerUrl(const QUrl &url)
{
    // A URL without a host is refused here, before its scheme can admit it.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool networkIsUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        // An interface can be enabled yet have no carrier, so it must be both up and running to
        // count.
        if (flags.testFlag(QNetworkInterface::IsLoopBack) || !flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress ip = entry.ip();
            if (!ip.isNull() && !ip.isLoopback() && !ip.isLinkLocal())
                return true;
        }
    }
    return false;
}

HttpClient::HttpClient() : networkUp_(networkIsUp) {}

HttpClient::HttpClient(std::function<bool()> networkUp) : networkUp_(std::move(networkUp)) {}

namespace {

// Errors after which an HTTP status, when one arrived, is the server's answer
// (Qt names some statuses as content, protocol or server errors); network and
// proxy errors and a broken protocol mean the exchange itself failed.
bool isAnswerError(QNetworkReply::NetworkError error)
{
    // Qt groups its codes by range: below 100 network, 101 to 199 proxy, from 201 content,
    // protocol and server errors. A 404 arrives as 203 and is an answer; an unknown host is 3 and
    // is not.
    const int code = static_cast<int>(error);
    return code == 0 || (code >= 200 && error != QNetworkReply::ProtocolFailure);
}

bool isOfflineError(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::TemporaryNetworkFailureError || error == QNetworkReply::NetworkSessionFailedError;
}

enum class Outcome { Running, TimedOut, TooLarge, Cancelled };

} // namespace

HttpResponse HttpClient::send(const HttpRequest &request, const CancelToken &cancel) const
{
    if (!isAllowedServerUrl(request.url))
        throw TransportError(TransportError::Kind::Unreachable);
    cancel.throwIfCancelled();

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest networkRequest(request.url);
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(networkRequest, request.method, request.body));

    // Declared after the reply, so it is destroyed first. It is the context of the connections
    // below, which end with it, and the reply's own destruction can't call lambdas whose locals
    // are gone.
    QEventLoop loop;
    Outcome outcome = Outcome::Running;
    QByteArray body;
    // The first reason wins; later calls do nothing. abort() makes the reply emit finished, which
    // quits the loop.
    const auto stop = [&](Outcome why) {
        if (outcome == Outcome::Running) {
            outcome = why;
            reply->abort();
        }
    };

    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        // Refuses a declared length over the limit before the body is downloaded. The header may
        // be absent, so readyRead counts the real bytes as well.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > request.maxAnswerBytes)
            stop(Outcome::TooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        if (outcome != Outcome::Running)
            return;
        // Draining the reply on each signal lets the size be checked as data arrives. A body of
        // exactly maxAnswerBytes passes; one byte more stops the exchange.
        body += reply->readAll();
        if (body.size() > request.maxAnswerBytes)
            stop(Outcome::TooLarge);
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { stop(Outcome::TimedOut); });
    deadline.start(request.timeout);

    // Polled rather than a stop callback: the token may be cancelled from a signal handler.
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancel.isCancelled())
            stop(Outcome::Cancelled);
    });
    cancelPoll.start(50);

    // A reply that is already finished won't emit the signal again, so entering the loop would
    // leave nothing to quit it.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();
    cancelPoll.stop();

    switch (outcome) {
    case Outcome::Cancelled:
        throw Cancelled();
    case Outcome::TooLarge:
        throw TransportError(TransportError::Kind::Unreachable);
    case Outcome::TimedOut:
        throw TransportError(networkUp_ && !networkUp_() ? TransportError::Kind::Offline
                                                         : TransportError::Kind::Unreachable);
    case Outcome::Running:
        break;
    }

    // Reached when the reply finished by itself. Without a status, or with an error of the
    // exchange itself, there is no answer to return, even if part of a body came in.
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || !isAnswerError(error)) {
        const bool offline = isOfflineError(error) || (networkUp_ && !networkUp_());
        throw TransportError(offline ? TransportError::Kind::Offline : TransportError::Kind::Unreachable);
    }
    // Picks up bytes not yet delivered through readyRead, so the limit has to be checked once
    // more.
    body += reply->readAll();
    if (body.size() > request.maxAnswerBytes)
        throw TransportError(TransportError::Kind::Unreachable);
    return HttpResponse{status.toInt(), body};
}

} // namespace qs
