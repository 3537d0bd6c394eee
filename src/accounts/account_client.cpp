/*
 * Talks to the account server over HTTP and keeps the results in the secret store under three
 * keys: the session, the last account answer and the device identifier. Requests go through
 * call(), which works out the address anew, adds the session when asked and throws for every
 * status but 200. Signing in takes two steps, a link request and then a token exchange, and both
 * send the device identifier. Account answers are saved with a timestamp, so the account can be
 * shown later without a request.
 */
#include "accounts/account_client.h"

#include "accounts/device_name.h"
#include "platform/json.h"

#include <QSettings>
#include <QStringDecoder>

namespace qs {

#ifndef QUILLSTEAD_SERVER_URL
#define QUILLSTEAD_SERVER_URL ""
#endif

namespace {

const QString kSessionKey = QStringLiteral("session");
const QString kAccountKey = QStringLiteral("account");
const QString kDeviceKey = QStringLiteral("device");

constexpr qint64 kReferenceEpochSeconds = 978307200; // 2001-01-01T00:00:00Z

ServerError noServer()
{
    // Status 0 marks an error raised on this side with no HTTP answer behind it; the "offline"
    // error in call() uses it too.
    return ServerError(0, QStringLiteral("no_server"), QStringLiteral("There's no Quillstead server yet."));
}

ServerError signedOutLocally()
{
    // Carries the code "signed_out", which call() also looks for in server answers, so callers can
    // handle both cases alike.
    return ServerError(401, QStringLiteral("signed_out"), QStringLiteral("Sign in first."));
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens on this assignment, so hasError() means something only after it. The
    // Stateless flag makes a sequence cut short at the end an error instead of input held back for
    // a next call.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

double referenceSeconds(const QDateTime &date)
{
    // Milliseconds are kept as a fraction: Unix time 978307260500 ms gives 60.5. Dates before 2001
    // come out negative.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kReferenceEpochSeconds);
}

ServerAccount ServerAccount::fromJson(const QJsonObject &object)
{
    return ServerAccount{json::requireString(object, QStringLiteral("email")),
                         json::optionalString(object, QStringLiteral("name"))};
}

QJsonObject ServerAccount::toJson() const
{
    QJsonObject object{{QStringLiteral("email"), email}};
    json::putOptional(object, QStringLiteral("name"), name);
    return object;
}

Account ServerAccount::account() const
{
    Account result(email);
    // An empty name is dropped here, so users of Account see one form of "no name".
    if (name && !name->isEmpty())
        result.name = name;
    return result;
}

std::optional<QUrl> serverAddress(const std::optional<QString> &setting, const QString &builtIn)
{
    const QString text = setting ? *setting : builtIn;
    if (text.isEmpty())
        return std::nullopt;
    // StrictMode leaves a malformed address invalid, where Qt's default mode would try to repair
    // it.
    const QUrl url(text, QUrl::StrictMode);
    if (!isAllowedServerUrl(url))
        return std::nullopt;
    return url;
}

std::optional<QString> serverUrlSetting()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstead"),
                       QStringLiteral("Quillstead"));
    const QVariant value = settings.value(QStringLiteral("serverURL"));
    // An absent key gives an invalid QVariant and so no setting, which lets the built-in address
    // apply. A key that is present but empty is returned as it is, and serverAddress() then
    // reports no server.
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

AccountClient::AccountClient(std::function<std::optional<QUrl>()> server, std::shared_ptr<SecretStore> secrets,
                             QString deviceName, Send send, std::function<QDateTime()> now)
    : server(std::move(server)), secrets(std::move(secrets)), deviceName(std::move(deviceName)),
      send(std::move(send)), now(std::move(now))
{
}

AccountClient AccountClient::live()
{
    return AccountClient(
        [] { return serverAddress(serverUrlSetting(), QStringLiteral(QUILLSTEAD_SERVER_URL)); },
        std::make_shared<KeychainStore>(QString::fromLatin1(kSecretService)), systemDeviceName());
}

AccountClient::Send AccountClient::defaultSend()
{
    // Each request gets an HttpClient of its own, so calls running on different worker threads
    // share none.
    return [](const HttpRequest &request, const CancelToken &cancel) { return HttpClient().send(request, cancel); };
}

QDateTime AccountClient::currentDate()
{
    return QDateTime::currentDateTimeUtc();
}

bool AccountClient::isConfigured() const
{
    return server().has_value();
}

// Gives nothing when there is no address, no stored session or a session that is not valid UTF-8.
// The address is checked first, so the keyring is not touched when no server is set.
std::optional<ServerAccess> AccountClient::access(const CancelToken &cancel) const
{
    const std::optional<QUrl> url = server();
    if (!url)
        return std::nullopt;
    const std::optional<QByteArray> bytes = secrets->read(kSessionKey, cancel);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> session = strictUtf8(*bytes);
    if (!session)
        return std::nullopt;
    return ServerAccess(*url, *session);
}

QUuid AccountClient::deviceID(const CancelToken &cancel) const
{
    // A stored value that does not parse as a UUID counts as missing and is replaced below.
    if (const std::optional<QByteArray> stored = secrets->read(kDeviceKey, cancel))
        if (const std::optional<QUuid> id = parseUuid(QString::fromUtf8(*stored)))
            return *id;
    // KeychainStore::read() also returns nothing when cancelled. Without this check a cancelled
    // read would look like a first run, and a new identifier would be written over the stored one.
    cancel.throwIfCancelled();
    const QUuid id = QUuid::createUuid();
    secrets->write(kDeviceKey, uuidText(id).toUtf8(), cancel);
    return id;
}

bool AccountClient::sessionLastsThisRunOnly() const { return secrets->keptOnlyThisRun(kSessionKey); }

bool AccountClient::deviceIDLastsThisRunOnly() const { return secrets->keptOnlyThisRun(kDeviceKey); }

void AccountClient::forgetSession(const CancelToken &cancel) const
{
    // The account record goes together with the session, so a later session cannot bring up the
    // earlier account.
    secrets->write(kSessionKey, std::nullopt, cancel);
    secrets->write(kAccountKey, std::nullopt, cancel);
}

QByteArray AccountClient::call(const QString &path, const QByteArray &method, const std::optional<QJsonObject> &body,
                               bool signedIn, const CancelToken &cancel) const
{
    const std::optional<QUrl> url = server();
    if (!url)
        throw noServer();

    HttpRequest request;
    if (signedIn) {
        const std::optional<ServerAccess> serverAccess = access(cancel);
        // access() returns nothing for a cancelled keyring read as well, so cancellation has to be
        // ruled out before the user is told to sign in.
        cancel.throwIfCancelled();
        if (!serverAccess)
            throw signedOutLocally();
        request = serverAccess->request(path, method);
    } else {
        request.url = appendingPath(*url, path);
        request.method = method;
        request.setHeader("Content-Type", "application/json");
    }
    request.timeout = kAccountRequestTimeout;
    if (body)
        request.setJsonBody(*body);

    HttpResponse response;
    try {
        // Only TransportError is turned into a ServerError; other exceptions from the send
        // function reach the caller unchanged.
        response = send(request, cancel);
    } catch (const TransportError &error) {
        throw ServerError(0, QStringLiteral("offline"), error.message());
    }
    // Success means exactly 200: a 201 or 204 would go on to be thrown as an error.
    if (response.status == 200)
        return response.body;

    ServerError error = ServerError::fromAnswer(response.status, response.body);
    // Once the server disowns the session it is dropped here, so the next signed-in call fails
    // locally without a request.
    if (error.code() == QLatin1String("signed_out"))
        forgetSession(cancel);
    throw error;
}

void AccountClient::remember(const ServerAccount &account, const CancelToken &cancel) const
{
    try {
        const QJsonObject record{{QStringLiteral("at"), json::number(referenceSeconds(now()))},
                                 {QStringLiteral("account"), account.toJson()}};
        secrets->write(kAccountKey, json::encode(record, json::Style::Compact), cancel);
    } catch (const JsonError &) {
        // If the record cannot be encoded, the old one is deleted rather than left to pass for the
        // current account.
        secrets->write(kAccountKey, std::nullopt, cancel);
    }
}

void AccountClient::requestLink(const QString &email, const QString &name, const CancelToken &cancel) const
{
    const QJsonObject body{{QStringLiteral("email"), email},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("deviceId"), uuidText(deviceID(cancel))}};
    call(QStringLiteral("v1/auth/request"), "POST", body, false, cancel);
}

Account AccountClient::signIn(const QString &token, const CancelToken &cancel) const
{
    const QJsonObject body{{QStringLiteral("token"), token},
                           {QStringLiteral("deviceId"), uuidText(deviceID(cancel))},
                           {QStringLiteral("deviceName"), firstCharacters(deviceName, 100)}};
    const QJsonObject answer = json::parseObject(call(QStringLiteral("v1/auth/exchange"), "POST", body, false, cancel));
    // Both fields are read before either is stored, so an incomplete answer throws JsonError and
    // leaves the stored session and account unchanged.
    const QString session = json::requireString(answer, QStringLiteral("session"));
    const ServerAccount account = ServerAccount::fromJson(json::requireObject(answer, QStringLiteral("account")));
    secrets->write(kSessionKey, session.toUtf8(), cancel);
    remember(account, cancel);
    return account.account();
}

void AccountClient::signOut(const CancelToken &cancel) const
{
    try {
        // Must come before forgetSession(), because the request needs the stored session. Having
        // no server or no session also throws, and is swallowed the same way.
        call(QStringLiteral("v1/auth/signout"), "POST", std::nullopt, true, cancel);
    } catch (...) {
        // Signing out never fails: the session is forgotten whatever the server said.
    }
    forgetSession(cancel);
}

Account AccountClient::account(const CancelToken &cancel) const
{
    const ServerAccount account =
        ServerAccount::fromJson(json::parseObject(call(QStringLiteral("v1/account"), "GET", std::nullopt, true, cancel)));
    remember(account, cancel);
    return account.account();
}

Account AccountClient::setName(const QString &name, const CancelToken &cancel) const
{
    const QJsonObject body{{QStringLiteral("name"), name}};
    // The account saved and returned is the one in the server's answer, not the name passed in.
    const ServerAccount account =
        ServerAccount::fromJson(json::parseObject(call(QStringLiteral("v1/profile"), "POST", body, true, cancel)));
    remember(account, cancel);
    return account.account();
}

std::optional<Account> AccountClient::rememberedAccount(const CancelToken &cancel) const
{
    // A record counts only while there is both a server address and a readable session; no request
    // is made to check them.
    if (!access(cancel))
        return std::nullopt;
    const std::optional<QByteArray> bytes = secrets->read(kAccountKey, cancel);
    if (!bytes)
        return std::nullopt;
    // A damaged record raises JsonError and is treated as no record.
    try {
        const QJsonObject record = json::parseObject(*bytes);
        const double at = json::requireNumber(record, QStringLiteral("at"));
        const ServerAccount account = ServerAccount::fromJson(json::requireObject(record, QStringLiteral("account")));
        const double age = referenceSeconds(now()) - at;
        // The limit is 14 days, 1209600 s: a record 13 days old (1123200 s) is returned, one
        // exactly 14 days old is not.
        if (age < double(kRememberedSeconds))
            return account.account();
    } catch (const JsonError &) {
    }
    return std::nullopt;
}

} // namespace qs
