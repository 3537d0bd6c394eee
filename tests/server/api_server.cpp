/*
 * Runs a small HTTP server whose state lives in memory. Bytes from each socket gather in buffers_
 * until onReadable can cut out one whole request, which dispatch then routes: "_control/" paths go
 * to control, the rest are logged and answered by the first matching script or, failing that, by
 * api. Answers leave through respond, which closes the connection. Signing in takes two calls in
 * order: requestLink stores a token and puts it in mailbox_, then exchange turns that token into a
 * session that the signed-in routes look up. A control reset empties the scripts, log, mailbox,
 * tokens, sessions and names together.
 */
#include "api_server.h"

#include <QJsonDocument>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

namespace qstest {
namespace {

constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ApiServer::Answer ok(const QJsonObject &object)
{
    return {200, json(object)};
}

// Errors share one shape, a "detail" object holding "code" and "message", so a client can branch
// on the code and show the message.
ApiServer::Answer failure(int status, const QString &code, const QString &message)
{
    return {status, json(QJsonObject{{"detail", QJsonObject{{"code", code}, {"message", message}}}})};
}

ApiServer::Answer invalid(const QString &what)
{
    return failure(422, QStringLiteral("invalid_request"), what);
}

// Returns two hex digits per byte, so randomHex(16) gives 32 characters. The array may start
// uninitialized because the loop overwrites each byte.
QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// The length test admits only the bare 36-character form, since QUuid would also parse one in
// braces. A failed parse yields a null QUuid, so malformed text and the all-zero UUID are both
// refused.
bool isUuid(const QJsonValue &value)
{
    return value.isString() && value.toString().size() == 36 && !QUuid::fromString(value.toString()).isNull();
}

// Scripts may set a status outside this list, so the default still supplies a phrase for the
// status line.
const char *reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Skipping empty parts means leading, trailing or repeated white space adds no empty words, and
// blank text gives an empty list.
QStringList words(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QString firstWords(const QString &text, int count)
{
    return words(text).mid(0, count).join(QLatin1Char(' '));
}

} // namespace

ApiServer::ApiServer(QObject *parent) : QObject(parent)
{
    connect(&server_, &QTcpServer::newConnection, this, &ApiServer::onConnection);
}

// Returns false if the port can't be bound. Port 0 lets the system choose a free one, which port()
// then reports.
bool ApiServer::listen(quint16 port)
{
    return server_.listen(QHostAddress::LocalHost, port);
}

void ApiServer::onConnection()
{
    // One newConnection signal may stand for several waiting sockets, so the queue is drained. An
    // entry in buffers_ means the socket's request is not yet complete; onReadable relies on that.
    while (QTcpSocket *socket = server_.nextPendingConnection()) {
        buffers_.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // The entry goes before the socket is deleted, so buffers_ keeps no key to a dead
            // object. deleteLater is needed because the socket is still emitting this signal.
            buffers_.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs again for each batch of bytes and parses from the start of the buffer until the request is
// whole. Each path that answers erases the buffer entry first, so later bytes on that socket are
// read and discarded.
void ApiServer::onReadable(QTcpSocket *socket)
{
    auto it = buffers_.find(socket);
    if (it == buffers_.end()) {
        socket->readAll(); // already answered; one request per connection
        return;
    }
    QByteArray &buffer = it.value();
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes) {
            buffers_.erase(it);
            respond(socket, failure(431, QStringLiteral("too_large"), QStringLiteral("Headers too large.")));
        }
        return;
    }
    // Splitting on the line feed leaves a carriage return on each line, which trimmed() removes.
    // The value() calls below turn a missing method or target into an empty string instead of an
    // out-of-range access.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    QByteArray target = requestLine.value(1);
    // The query is cut before percent-decoding, so an encoded question mark (%3F) stays part of
    // the path.
    if (const qsizetype query = target.indexOf('?'); query >= 0)
        target.truncate(query);
    request.path = QUrl::fromPercentEncoding(target);
    while (request.path.startsWith(QLatin1Char('/')))
        request.path.remove(0, 1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first colon separates name from value, so "Host: localhost:8080" keeps its
        // port. Lines with no name are skipped, and when a name repeats the last value wins.
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // A missing length counts as 0. One that isn't a number, is negative or exceeds kMaxBodyBytes
    // is refused at once, without waiting for the body.
    bool lengthOk = true;
    const qint64 length = request.headers.value("content-length", "0").toLongLong(&lengthOk);
    if (!lengthOk || length < 0 || length > kMaxBodyBytes) {
        buffers_.erase(it);
        respond(socket, failure(413, QStringLiteral("too_large"), QStringLiteral("Body too large.")));
        return;
    }
    // The 4 is the blank-line separator "\r\n\r\n". With headerEnd 100 and length 20, the request
    // is complete once the buffer holds 124 bytes; until then the next readyRead carries on.
    if (buffer.size() - (headerEnd + 4) < length)
        return;
    // The body must be taken before the erase, because buffer refers to the entry being erased.
    // Bytes beyond the stated length are dropped.
    request.body = buffer.mid(headerEnd + 4, length);
    buffers_.erase(it);
    dispatch(socket, request);
}

void ApiServer::dispatch(QTcpSocket *socket, const Request &request)
{
    // Control calls return before the log and the scripts, so a test can inspect or prepare the
    // server without adding to the log or using up a queued answer.
    if (request.path.startsWith(QLatin1String("_control/"))) {
        respond(socket, control(request));
        return;
    }

    QJsonObject headers;
    for (auto h = request.headers.cbegin(); h != request.headers.cend(); ++h)
        headers.insert(QString::fromLatin1(h.key()), QString::fromUtf8(h.value()));
    // Logging comes before an answer is chosen, so requests that end up dropped, scripted or
    // refused are recorded too.
    log_.append(QJsonObject{{"method", QString::fromLatin1(request.method)},
                            {"path", request.path},
                            {"headers", headers},
                            {"body", QString::fromUtf8(request.body)}});

    // The oldest matching script wins and is removed, so each entry serves one request. With
    // "v1/notes" and then an empty path queued, a call to v1/account skips the first and takes the
    // second.
    std::optional<Scripted> scripted;
    for (qsizetype i = 0; i < scripts_.size(); ++i) {
        if (scripts_[i].path.isEmpty() || scripts_[i].path == request.path) {
            scripted = scripts_.takeAt(i);
            break;
        }
    }
    // A scripted answer replaces api() entirely, so its side effects don't happen: a scripted
    // reply to v1/auth/exchange leaves the token unspent.
    if (!scripted) {
        respond(socket, api(request));
        return;
    }
    // The client may hang up during the delay and the socket be deleted; QPointer then turns null
    // and the answer is skipped. The lambda holds its own copy of the script, as the queue entry
    // is already gone.
    QPointer<QTcpSocket> guard(socket);
    const auto deliver = [this, guard, scripted] {
        if (!guard)
            return;
        // A drop closes the connection without writing anything, so the script's status and body
        // go unused. Any delay still applies first.
        if (scripted->drop)
            guard->abort();
        else
            respond(guard, scripted->answer);
    };
    if (scripted->delayMs > 0)
        QTimer::singleShot(scripted->delayMs, this, deliver);
    else
        deliver();
}

void ApiServer::respond(QTcpSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
    // An empty contentType leaves the header out, which a script can use to send an answer with no
    // declared type.
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + answer.body);
    // Qt sends the pending bytes before it closes the socket, so the answer just written isn't cut
    // off.
    socket->disconnectFromHost();
}

ApiServer::Answer ApiServer::control(const Request &request)
{
    // sizeof counts the terminating null, hence the - 1: 10 - 1 skips the nine characters of
    // "_control/".
    const QString what = request.path.mid(int(sizeof("_control/")) - 1);
    if (what == QLatin1String("requests") && request.method == "GET")
        return ok(QJsonObject{{"requests", log_}});
    if (what == QLatin1String("mailbox") && request.method == "GET")
        return ok(QJsonObject{{"messages", mailbox_}});
    // Open connections keep their buffers, and a delayed answer already taken from scripts_ is
    // still delivered after the reset.
    if (what == QLatin1String("reset") && request.method == "POST") {
        scripts_.clear();
        log_ = QJsonArray();
        mailbox_ = QJsonArray();
        tokens_.clear();
        sessions_.clear();
        names_.clear();
        return ok({});
    }
    if (what == QLatin1String("script") && request.method == "POST") {
        // Unparsable JSON becomes an empty object, so the defaults below apply: status 200, an
        // empty body and a match on the next request of any path.
        const QJsonObject body = QJsonDocument::fromJson(request.body).object();
        Scripted scripted;
        scripted.path = body.value(QLatin1String("path")).toString();
        while (scripted.path.startsWith(QLatin1Char('/')))
            scripted.path.remove(0, 1);
        scripted.answer.status = body.value(QLatin1String("status")).toInt(200);
        // "json" takes precedence and is sent in compact form; "body" is sent as the given text,
        // which allows replies that aren't valid JSON.
        if (body.contains(QLatin1String("json")))
            scripted.answer.body = QJsonDocument::fromVariant(body.value(QLatin1String("json")).toVariant())
                                       .toJson(QJsonDocument::Compact);
        else
            scripted.answer.body = body.value(QLatin1String("body")).toString().toUtf8();
        // Checking for presence keeps the application/json default when the field is absent, while
        // an explicit empty string clears it.
        if (body.contains(QLatin1String("contentType")))
            scripted.answer.contentType = body.value(QLatin1String("contentType")).toString().toUtf8();
        scripted.delayMs = body.value(QLatin1String("delayMs")).toInt(0);
        scripted.drop = body.value(QLatin1String("drop")).toBool(false);
        // Repeats are separate queue entries: 3 serves three matching requests, while 0 or a
        // negative number still queues one.
        const int times = qMax(1, body.value(QLatin1String("times")).toInt(1));
        for (int i = 0; i < times; ++i)
            scripts_.append(scripted);
        return ok({});
    }
    return failure(404, QStringLiteral("not_found"), QStringLiteral("No such control endpoint."));
}

// Looks up the text after the seven characters of "Bearer ", matched with exact case. A missing
// header, another scheme and an unknown session all give nullopt.
std::optional<QString> ApiServer::sessionEmail(const Request &request) const
{
    const QByteArray authorization = request.headers.value("authorization");
    if (!authorization.startsWith("Bearer "))
        return std::nullopt;
    const auto it = sessions_.find(QString::fromUtf8(authorization.mid(7)));
    if (it == sessions_.end())
        return std::nullopt;
    return it.value();
}

// An address with no entry in names_ and one whose name was cleared look the same here: "name" is
// left out.
QJsonObject ApiServer::accountJson(const QString &email) const
{
    QJsonObject account{{"email", email}, {"plan", "teacher"}};
    if (const std::optional<QString> name = names_.value(email))
        account.insert(QStringLiteral("name"), *name);
    return account;
}

// Checks run in a fixed order: path (404), method (405), session (401), then body (422). An
// unknown path therefore gives 404 even to a signed-out caller.
ApiServer::Answer ApiServer::api(const Request &request)
{
    struct Route {
        const char *path;
        const char *method;
        bool signedIn;
    };
    // A new route needs both a row here and a branch below, since a path that matches no branch
    // falls through to reels().
    static const Route routes[] = {
        {"v1/auth/request", "POST", false}, {"v1/auth/exchange", "POST", false}, {"v1/auth/signout", "POST", true},
        {"v1/account", "GET", true},        {"v1/profile", "POST", true},        {"v1/notes", "POST", true},
        {"v1/reels", "POST", true},
    };
    const Route *route = nullptr;
    for (const Route &r : routes)
        if (request.path == QLatin1String(r.path))
            route = &r;
    if (!route)
        return failure(404, QStringLiteral("not_found"), QStringLiteral("There's nothing here."));
    if (request.method != route->method)
        return failure(405, QStringLiteral("method_not_allowed"), QStringLiteral("Wrong method."));

    std::optional<QString> email;
    if (route->signedIn) {
        email = sessionEmail(request);
        if (!email)
            return failure(401, QStringLiteral("signed_out"), QStringLiteral("Your session has ended. Sign in again."));
    }
    QJsonObject body;
    // An empty POST body passes as an empty object, leaving each handler to report its own missing
    // fields.
    if (request.method == "POST" && !request.body.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        if (!document.isObject())
            return invalid(QStringLiteral("The body isn't a JSON object."));
        body = document.object();
    }

    const QString path = request.path;
    if (path == QLatin1String("v1/auth/request"))
        return requestLink(body);
    if (path == QLatin1String("v1/auth/exchange"))
        return exchange(body);
    if (path == QLatin1String("v1/auth/signout")) {
        // The prefix can be cut without another check because sessionEmail has already accepted
        // this header.
        sessions_.remove(QString::fromUtf8(request.headers.value("authorization").mid(7)));
        return ok({});
    }
    if (path == QLatin1String("v1/account"))
        return ok(accountJson(*email));
    if (path == QLatin1String("v1/profile")) {
        // The name must be present as text, but may be empty: that stores nullopt and so clears
        // it. email holds a value here because the table marks the route as signed in.
        if (!body.value(QLatin1String("name")).isString())
            return invalid(QStringLiteral("A name is needed."));
        const QString name = body.value(QLatin1String("name")).toString();
        names_[*email] = name.isEmpty() ? std::nullopt : std::optional<QString>(name);
        return ok(accountJson(*email));
    }
    if (path == QLatin1String("v1/notes"))
        return notes(body);
    return reels(body);
}

ApiServer::Answer ApiServer::requestLink(const QJsonObject &body)
{
    const QString email = body.value(QLatin1String("email")).toString();
    if (!email.contains(QLatin1Char('@')))
        return invalid(QStringLiteral("That e-mail address doesn't look right."));
    if (!isUuid(body.value(QLatin1String("deviceId"))))
        return invalid(QStringLiteral("A device identifier is needed."));
    const QJsonValue name = body.value(QLatin1String("name"));
    // Leaving the name out is fine, but an explicit JSON null is refused, as it is neither
    // undefined nor a string.
    if (!name.isUndefined() && !name.isString())
        return invalid(QStringLiteral("The name must be text."));

    const QString token = randomHex(16);
    // isUuid accepts either letter case, so the identifier is stored in upper case and exchange
    // compares it in the same form.
    const QString deviceId = body.value(QLatin1String("deviceId")).toString().toUpper();
    tokens_.insert(token, SignInToken{email, deviceId, false});
    // The name sent with a link request only fills a gap; it doesn't replace one already on
    // record.
    if (!name.toString().isEmpty() && !names_.value(email))
        names_[email] = name.toString();
    mailbox_.append(QJsonObject{{"email", email},
                                {"name", name.toString()},
                                {"deviceId", deviceId},
                                {"token", token},
                                {"link", QStringLiteral("quillstead://signin?token=") + token}});
    return ok(QJsonObject{{"sent", true}});
}

ApiServer::Answer ApiServer::exchange(const QJsonObject &body)
{
    if (!body.value(QLatin1String("token")).isString() || !isUuid(body.value(QLatin1String("deviceId")))
        || !body.value(QLatin1String("deviceName")).isString())
        return invalid(QStringLiteral("A token, a device identifier and a device name are needed."));
    const auto it = tokens_.find(body.value(QLatin1String("token")).toString());
    // Unknown and spent tokens get the same answer. Spent ones stay in tokens_ with used set,
    // until a reset.
    if (it == tokens_.end() || it->used)
        return failure(400, QStringLiteral("invalid_token"),
                       QStringLiteral("This sign-in link has expired or was already used. Ask for a new one."));
    // This check comes before the token is marked used, so a try from the wrong device doesn't
    // spend it.
    if (it->deviceId != body.value(QLatin1String("deviceId")).toString().toUpper())
        return failure(400, QStringLiteral("wrong_device"),
                       QStringLiteral("This sign-in link was asked for on another computer."));
    it->used = true;
    const QString session = randomHex(24);
    sessions_.insert(session, it->email);
    // Only a missing entry is created, so signing in again keeps the name already stored.
    if (!names_.contains(it->email))
        names_.insert(it->email, std::nullopt);
    return ok(QJsonObject{{"session", session}, {"account", accountJson(it->email)}});
}

// Builds its answer from the words of the request, so the same input gives the same notes. Each
// section yields one result in the same order; a single bad section refuses the whole request.
ApiServer::Answer ApiServer::notes(const QJsonObject &body)
{
    static const QStringList scripts{QStringLiteral("hinglish"), QStringLiteral("hindi"), QStringLiteral("english")};
    if (!isUuid(body.value(QLatin1String("lectureId"))) || !body.value(QLatin1String("title")).isString()
        || !scripts.contains(body.value(QLatin1String("script")).toString())
        || !body.value(QLatin1String("sections")).isArray())
        return invalid(QStringLiteral("The notes request is missing a field."));
    QJsonArray written;
    const QJsonArray sections = body.value(QLatin1String("sections")).toArray();
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QJsonObject section = sections[i].toObject();
        if (!section.value(QLatin1String("start")).isDouble() || !section.value(QLatin1String("end")).isDouble()
            || !section.value(QLatin1String("text")).isString())
            return invalid(QStringLiteral("A section is missing a field."));
        const QStringList all = words(section.value(QLatin1String("text")).toString());
        // Blank text has no words for a heading, so the second section, i = 1, would become
        // "Section 2" with no key points.
        const QString heading = all.isEmpty() ? QStringLiteral("Section %1").arg(i + 1) : all.mid(0, 5).join(' ');
        QJsonArray points;
        // Takes up to three runs of 12 words. Thirty words give points of 12, 12 and 6; anything
        // past the 36th word is left out.
        for (qsizetype at = 0; at < all.size() && points.size() < 3; at += 12)
            points.append(all.mid(at, 12).join(' '));
        written.append(QJsonObject{{"heading", heading}, {"keyPoints", points}});
    }
    return ok(QJsonObject{{"sections", written}});
}

ApiServer::Answer ApiServer::reels(const QJsonObject &body)
{
    static const QStringList scripts{QStringLiteral("hinglish"), QStringLiteral("hindi"), QStringLiteral("english")};
    if (!isUuid(body.value(QLatin1String("lectureId"))) || !body.value(QLatin1String("title")).isString()
        || !scripts.contains(body.value(QLatin1String("script")).toString())
        || !body.value(QLatin1String("count")).isDouble() || !body.value(QLatin1String("sentences")).isArray())
        return invalid(QStringLiteral("The reels request is missing a field."));
    // toInt() gives 0 for a number that isn't whole, such as 2.5. A count of zero or less produces
    // an empty clip list.
    const int count = body.value(QLatin1String("count")).toInt();
    const QJsonArray sentences = body.value(QLatin1String("sentences")).toArray();
    // Every sentence is checked before any clip is built, so the loops below can read start, end
    // and text without testing them again.
    for (const QJsonValue &sentence : sentences) {
        const QJsonObject line = sentence.toObject();
        if (!line.value(QLatin1String("start")).isDouble() || !line.value(QLatin1String("end")).isDouble()
            || !line.value(QLatin1String("text")).isString())
            return invalid(QStringLiteral("A sentence is missing a field."));
    }
    // Greedy stretches of about half a minute, in class order.
    QJsonArray clips;
    qsizetype first = 0;
    while (first < sentences.size() && clips.size() < count) {
        const double start = sentences[first].toObject().value(QLatin1String("start")).toDouble();
        qsizetype last = first;
        // Sentences join until the stretch reaches 30 seconds. With 8-second sentences back to
        // back from 0, ends of 8, 16 and 24 continue and 32 stops, giving sentences 0 to 3.
        while (last + 1 < sentences.size()
               && sentences[last].toObject().value(QLatin1String("end")).toDouble() - start < 30)
            ++last;
        const double length = sentences[last].toObject().value(QLatin1String("end")).toDouble() - start;
        // Drops stretches that are too short, such as an 8-second remainder at the end, or too
        // long, as when a stretch at 28 seconds takes in a sentence ending at 70. Both indexes in
        // a clip are inclusive.
        if (length >= 18 && length <= 65)
            clips.append(QJsonObject{
                {"first", first},
                {"last", last},
                {"title", firstWords(sentences[first].toObject().value(QLatin1String("text")).toString(), 5)}});
        // Moves past the stretch whether or not it was kept, so clips never overlap and the loop
        // always advances.
        first = last + 1;
    }
    return ok(QJsonObject{{"clips", clips}});
}

} // namespace qstest
