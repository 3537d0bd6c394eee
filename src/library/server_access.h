#pragma once

#include "library/lecture.h"
#include "platform/http_client.h"
#include "platform/qs_error.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace qs {

// Where the maker's server is and the session of the signed-in teacher.
struct ServerAccess {
    QUrl url;
    QString session;

    ServerAccess(QUrl url, QString session) : url(std::move(url)), session(std::move(session)) {}

    // path such as "v1/notes", method such as "POST". The request has a 60 s time-out,
    // "Content-Type: application/json" and "Authorization: Bearer <session>"; the
    // caller adds the body.
    HttpRequest request(const QString &path, const QByteArray &method) const;

    bool operator==(const ServerAccess &) const = default;
};

// The base address with path appended as further path components.
QUrl appendingPath(const QUrl &base, const QString &path);

// Time-outs of the server's callers, in place of the 60 s a request starts with.
inline constexpr std::chrono::milliseconds kAccountRequestTimeout{30000};
inline constexpr std::chrono::milliseconds kLongRequestTimeout{180000}; // notes and reels

// Asked anew at every notes or reels run; nothing when the server is not to be used.
using ServerAccessProvider = std::function<std::optional<ServerAccess>()>;

// A failed server exchange, or a failure the client found itself. message() is
// the text shown to the user (always as plain text).
class ServerError : public QsError {
public:
    // An absent message becomes the fallback text with the status.
    ServerError(int status, QString code, std::optional<QString> message);
    // Reads {"detail": {"code": text, "message": text}}; anything else gives an
    // empty code and the fallback text.
    static ServerError fromAnswer(int status, const QByteArray &body);
    static QString fallbackText(int status);

    int status() const noexcept { return status_; }
    const QString &code() const noexcept { return code_; }

    bool operator==(const ServerError &other) const
    {
        return status_ == other.status_ && code_ == other.code_ && message() == other.message();
    }

private:
    int status_;
    QString code_;
};

// The signed-in teacher, or signed out.
struct Account {
    std::optional<QString> email;
    std::optional<QString> name;

    Account() = default;
    explicit Account(std::optional<QString> email) : email(std::move(email)) {}

    static Account signedOut() { return Account(); }
    bool isSignedIn() const { return email.has_value(); }
    // Who a new recording is stamped with: nothing when signed out.
    std::optional<Creator> creator() const;

    bool operator==(const Account &) const = default;
};

inline size_t qHash(const Account &account, size_t seed = 0)
{
    return qHashMulti(seed, account.email.value_or(QString()), account.email.has_value(),
                      account.name.value_or(QString()), account.name.has_value());
}

} // namespace qs
