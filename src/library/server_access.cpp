/*
 * Builds bearer-authenticated JSON requests against a configurable base address, turns failed
 * answers into errors with text for the user, and derives a recording's creator from the account.
 */
#include "library/server_access.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace qs {

QUrl appendingPath(const QUrl &base, const QString &path)
{
    // The path is read and set in encoded form, so an existing "%20" stays as it is instead of
    // becoming "%2520". Base "/api" with "/v1/notes" gives "/api/v1/notes".
    QString joined = base.path(QUrl::FullyEncoded);
    if (!joined.endsWith(QLatin1Char('/')))
        joined += QLatin1Char('/');
    qsizetype skip = 0;
    while (skip < path.size() && path.at(skip) == QLatin1Char('/'))
        ++skip;
    joined += path.mid(skip);
    QUrl url = base;
    url.setPath(joined, QUrl::TolerantMode);
    return url;
}

HttpRequest ServerAccess::request(const QString &path, const QByteArray &method) const
{
    HttpRequest request;
    request.url = appendingPath(url, path);
    request.method = method;
    request.timeout = std::chrono::milliseconds(60000);
    request.setHeader("Content-Type", "application/json");
    request.setHeader("Authorization", "Bearer " + session.toUtf8());
    return request;
}

QString ServerError::fallbackText(int status)
{
    return QStringLiteral("The Quillstead server answered with an error (%1).").arg(status);
}

// Only an absent message brings in the fallback; one that is present but empty is kept.
ServerError::ServerError(int status, QString code, std::optional<QString> message)
    : QsError(message ? *message : fallbackText(status)), status_(status), code_(std::move(code))
{
}

ServerError ServerError::fromAnswer(int status, const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError && document.isObject()) {
        const QJsonValue detail = document.object().value(QLatin1String("detail"));
        if (detail.isObject()) {
            const QJsonValue code = detail.toObject().value(QLatin1String("code"));
            const QJsonValue message = detail.toObject().value(QLatin1String("message"));
            // Both fields must be strings, so a code without a message is dropped too and the
            // fallback below keeps just the status.
            if (code.isString() && message.isString())
                return ServerError(status, code.toString(), message.toString());
        }
    }
    return ServerError(status, QString(), std::nullopt);
}

std::optional<Creator> Account::creator() const
{
    // A name alone gives no creator.
    if (!email)
        return std::nullopt;
    return Creator(name, *email);
}

} // namespace qs
