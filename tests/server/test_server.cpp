/*
 * Runs the server program as a child process, learns its address from the line it prints, and then
 * steers it with blocking HTTP calls. Scripts, log and mailbox live in the child, so each query
 * fetches them afresh. Control calls go through get() and post() under "_control/", while signIn()
 * walks the public sign-in paths as a client would and reads the token from the mailbox. Closing
 * the child's standard input is what ends it.
 */
#include "server/test_server.h"

#include "platform/http_client.h"
#include "platform/json.h"

#include <QJsonDocument>
#include <QProcess>
#include <QUuid>

#include <stdexcept>

namespace qstest {

// When this constructor throws, the class's destructor does not run; process_ is already built,
// though, and destroying a QProcess kills its child, so a failed start leaves no server behind.
TestServer::TestServer() : process_(std::make_unique<QProcess>())
{
    // Standard error goes straight through to the test's own output, while standard output stays
    // readable here for the address.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(QStringLiteral(QS_TEST_SERVER), {});
    if (!process_->waitForStarted(10000))
        throw std::runtime_error("qs_test_server did not start");
    QByteArray line;
    // The address may arrive in pieces, so they are gathered until the newline. The ten seconds
    // apply to each wait, and a child that exits early also ends the wait with a failure.
    while (!line.endsWith('\n')) {
        if (!process_->waitForReadyRead(10000))
            throw std::runtime_error("qs_test_server did not tell its address");
        line += process_->readLine();
    }
    url_ = QUrl(QString::fromLatin1(line.trimmed()));
    if (!url_.isValid() || url_.port() <= 0)
        throw std::runtime_error("qs_test_server told an unusable address: " + line.toStdString());
}

TestServer::~TestServer()
{
    process_->closeWriteChannel(); // the server ends when its input closes
    // A server that ignores the closed input for three seconds is killed; the second wait collects
    // it before the QProcess is destroyed.
    if (!process_->waitForFinished(3000)) {
        process_->kill();
        process_->waitForFinished(3000);
    }
}

// A status other than 200 throws, so a failed control call cannot pass for an empty log or
// mailbox.
QJsonObject TestServer::get(const QString &what) const
{
    qs::HttpRequest request;
    request.url = url_.resolved(QUrl(QStringLiteral("_control/") + what));
    request.timeout = std::chrono::milliseconds(10000);
    const qs::HttpResponse response = qs::HttpClient().send(request);
    if (response.status != 200)
        throw std::runtime_error("control request failed: " + what.toStdString());
    return QJsonDocument::fromJson(response.body).object();
}

void TestServer::post(const QString &what, const QJsonObject &body) const
{
    qs::HttpRequest request;
    request.url = url_.resolved(QUrl(QStringLiteral("_control/") + what));
    request.method = "POST";
    request.timeout = std::chrono::milliseconds(10000);
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    if (qs::HttpClient().send(request).status != 200)
        throw std::runtime_error("control request failed: " + what.toStdString());
}

void TestServer::script(const Answer &answer)
{
    QJsonObject body{{"path", answer.path},     {"status", answer.status}, {"delayMs", answer.delayMs},
                     {"drop", answer.drop},     {"times", answer.times}};
    // Just one of the two keys is sent. The test is whether json was given at all, so an explicit
    // JSON null still wins over body.
    if (answer.json)
        body.insert(QStringLiteral("json"), *answer.json);
    else
        body.insert(QStringLiteral("body"), QString::fromUtf8(answer.body));
    post(QStringLiteral("script"), body);
}

QJsonArray TestServer::requests(const QString &path) const
{
    // The whole log is fetched and filtered here by exact comparison. Logged paths have no leading
    // slash, so "v1/reels" matches and "/v1/reels" does not.
    const QJsonArray all = get(QStringLiteral("requests")).value(QLatin1String("requests")).toArray();
    if (path.isEmpty())
        return all;
    QJsonArray some;
    for (const QJsonValue &request : all)
        if (request.toObject().value(QLatin1String("path")).toString() == path)
            some.append(request);
    return some;
}

// The log holds the body as text, so it is parsed a second time here; text that is not a JSON
// object gives an empty object.
QJsonObject TestServer::bodyOf(const QJsonValue &loggedRequest)
{
    return QJsonDocument::fromJson(loggedRequest.toObject().value(QLatin1String("body")).toString().toUtf8()).object();
}

QJsonArray TestServer::mailbox() const
{
    return get(QStringLiteral("mailbox")).value(QLatin1String("messages")).toArray();
}

std::optional<QString> TestServer::lastToken(const QString &email) const
{
    const QJsonArray messages = mailbox();
    // Walks back from the newest mail, so repeated sign-ins for one address give the latest token.
    for (qsizetype i = messages.size() - 1; i >= 0; --i)
        if (messages[i].toObject().value(QLatin1String("email")).toString() == email)
            return messages[i].toObject().value(QLatin1String("token")).toString();
    return std::nullopt;
}

void TestServer::reset()
{
    post(QStringLiteral("reset"), {});
}

QString TestServer::signIn(const QString &email) const
{
    const QString device = qs::uuidText(QUuid::createUuid());
    // Hides the member post() on purpose of path: these calls go to the public API without the
    // "_control/" prefix, and a bad status does not throw.
    const auto post = [&](const QString &path, const QJsonObject &body) {
        qs::HttpRequest request;
        request.url = url_.resolved(QUrl(path));
        request.method = "POST";
        request.setJsonBody(body);
        return qs::HttpClient().send(request);
    };
    // This call must come first, since it puts the token into the mailbox. Both calls name the
    // same device. If no token arrives or the exchange is refused, the returned session is an
    // empty string.
    post(QStringLiteral("v1/auth/request"), {{"email", email}, {"name", ""}, {"deviceId", device}});
    const qs::HttpResponse answer = post(QStringLiteral("v1/auth/exchange"),
                                         {{"token", lastToken(email).value_or(QString())},
                                          {"deviceId", device},
                                          {"deviceName", "Lab"}});
    return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("session")).toString();
}

} // namespace qstest
