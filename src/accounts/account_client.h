#pragma once

#include "accounts/secret_store.h"
#include "library/server_access.h"
#include "platform/cancel_token.h"
#include "platform/http_client.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qs {

// The bundle identifier: the keyring service of the live client.
inline constexpr char kSecretService[] = "app.quillstead.Quillstead";

// The account object as the server sends it and the client remembers it.
struct ServerAccount {
    QString email;
    std::optional<QString> name; // absent, null and "" all mean no name when read back

    // Throws JsonError when "email" is missing or a key has the wrong type.
    static ServerAccount fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    Account account() const;

    bool operator==(const ServerAccount &) const = default;
};

// The address rule of the "serverURL" setting: a setting that is present (even
// empty) wins over the built-in default; empty means no server; an address
// that is not https (or plain http to a loopback address) counts as none.
std::optional<QUrl> serverAddress(const std::optional<QString> &setting, const QString &builtIn);

// The "serverURL" setting, when the key is present.
std::optional<QString> serverUrlSetting();

// The client of the maker's account server. A plain value of operations; tests
// put a fake clock, a memory store or a local server in place of the live ones.
// Every call blocks the calling thread: those that talk to the server until the
// answer (30 s at most), and every call that reads or writes the keyring for as
// long as the keyring takes (a locked one waits on its password prompt). The
// app model makes them all from worker threads; a cancelled token ends them.
struct AccountClient {
    using Send = std::function<HttpResponse(const HttpRequest &, const CancelToken &)>;

    std::function<std::optional<QUrl>()> server; // worked out again at every use
    std::shared_ptr<SecretStore> secrets;
    QString deviceName;
    Send send;
    std::function<QDateTime()> now;

    AccountClient(std::function<std::optional<QUrl>()> server, std::shared_ptr<SecretStore> secrets,
                  QString deviceName, Send send = defaultSend(), std::function<QDateTime()> now = currentDate);

    // Keyring service "app.quillstead.Quillstead", the "serverURL" setting or the
    // built-in address, this computer's name, Qt Network and the system clock.
    static AccountClient live();
    static Send defaultSend();
    static QDateTime currentDate();

    bool isConfigured() const;
    std::optional<ServerAccess> access(const CancelToken &cancel = {}) const;
    QUuid deviceID(const CancelToken &cancel = {}) const;
    // The stored session, or this computer's device identifier, lasts only
    // while the app runs: the secret store could not keep it (no keyring).
    // Known once the value was written; reads no keyring.
    bool sessionLastsThisRunOnly() const;
    bool deviceIDLastsThisRunOnly() const;

    void requestLink(const QString &email, const QString &name, const CancelToken &cancel = {}) const;
    Account signIn(const QString &token, const CancelToken &cancel = {}) const;
    void signOut(const CancelToken &cancel = {}) const; // never fails
    Account account(const CancelToken &cancel = {}) const;
    Account setName(const QString &name, const CancelToken &cancel = {}) const;
    std::optional<Account> rememberedAccount(const CancelToken &cancel = {}) const;

    // How long a remembered account is shown without asking the server.
    static constexpr qint64 kRememberedSeconds = 14 * 24 * 60 * 60;

private:
    QByteArray call(const QString &path, const QByteArray &method, const std::optional<QJsonObject> &body,
                    bool signedIn, const CancelToken &cancel) const;
    void remember(const ServerAccount &account, const CancelToken &cancel) const;
    void forgetSession(const CancelToken &cancel) const;
};

// Seconds since 1 January 2001 00:00:00 UTC, the remembered account's clock.
double referenceSeconds(const QDateTime &date);

} // namespace qs
