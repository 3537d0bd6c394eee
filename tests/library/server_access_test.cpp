/*
 * Checks how requests to the notes server are built, how its error answers are read, and how the
 * signed-in account is described. A ServerAccess joins its base address and token with a path and
 * method into an HttpRequest. ServerError turns a status and body into a code and a message, with
 * a fixed text when the body does not have the expected shape. Account yields a Creator only when
 * it has an email. The tests work on values in memory and send nothing.
 */
#include "library/server_access.h"

#include <gtest/gtest.h>

#include <QSet>

using qs::Account;
using qs::ServerAccess;
using qs::ServerError;

TEST(ServerAccess, JoinsThePathWithOneSeparator)
{
    struct Case {
        const char *base;
        const char *path;
        const char *url;
    };
    const Case cases[] = {
        {"https://notes.example.test", "v1/notes", "https://notes.example.test/v1/notes"},
        {"https://notes.example.test/", "v1/notes", "https://notes.example.test/v1/notes"},
        {"https://example.test/api", "v1/notes", "https://example.test/api/v1/notes"},
        {"https://example.test/api/", "v1/notes", "https://example.test/api/v1/notes"},
        {"https://example.test/api", "v1/account/", "https://example.test/api/v1/account/"},
        {"http://127.0.0.1:8123", "v1/auth/request", "http://127.0.0.1:8123/v1/auth/request"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        const ServerAccess access(QUrl(QString::fromLatin1(c.base)), QStringLiteral("tok"));
        EXPECT_EQ(access.request(QString::fromLatin1(c.path), "POST").url.toString(), QString::fromLatin1(c.url));
    }
}

TEST(ServerAccess, RequestCarriesMethodHeadersAndDefaultTimeout)
{
    const ServerAccess access(QUrl(QStringLiteral("https://example.test")), QStringLiteral("abc123"));
    const qs::HttpRequest request = access.request(QStringLiteral("v1/account"), "GET");
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.timeout, std::chrono::milliseconds(60000));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    // Looked up in lower case here and capitalised below; both must find the header, as header
    // names ignore case.
    EXPECT_EQ(request.header("authorization"), QByteArray("Bearer abc123"));
    EXPECT_TRUE(request.body.isEmpty());

    const ServerAccess empty(QUrl(QStringLiteral("https://example.test")), QString());
    // An empty token still sends the header, with nothing after "Bearer ", rather than leaving it
    // out.
    EXPECT_EQ(empty.request(QStringLiteral("v1/notes"), "POST").header("Authorization"), QByteArray("Bearer "));
}

TEST(ServerAccess, EqualOverBothFields)
{
    const QUrl url(QStringLiteral("https://example.test"));
    EXPECT_EQ(ServerAccess(url, QStringLiteral("a")), ServerAccess(url, QStringLiteral("a")));
    EXPECT_NE(ServerAccess(url, QStringLiteral("a")), ServerAccess(url, QStringLiteral("b")));
    EXPECT_NE(ServerAccess(url, QStringLiteral("a")), ServerAccess(QUrl(QStringLiteral("https://other.test")), QStringLiteral("a")));
}

TEST(ServerError, ReadsTheErrorAnswer)
{
    struct Case {
        const char *name;
        QByteArray body;
        QString code;
        QString message; // empty: the fallback text
    };
    // The code and message count only as a pair of strings inside a "detail" object. In "message
    // not text" the code "c" is valid, yet it is dropped together with the message, so a caller
    // never sees a server code beside the fallback text.
    const Case cases[] = {
        {"detail with extra keys", R"({"detail":{"code":"quota","message":"Too many notes today.","hint":1},"x":2})",
         QStringLiteral("quota"), QStringLiteral("Too many notes today.")},
        {"plain text", "Internal Server Error", QString(), QString()},
        {"empty body", QByteArray(), QString(), QString()},
        {"detail as text", R"({"detail":"Not found"})", QString(), QString()},
        {"code missing", R"({"detail":{"message":"m"}})", QString(), QString()},
        {"message not text", R"({"detail":{"code":"c","message":5}})", QString(), QString()},
        {"JSON array", R"([{"detail":{"code":"c","message":"m"}}])", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ServerError error = ServerError::fromAnswer(502, c.body);
        EXPECT_EQ(error.status(), 502);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(),
                  c.message.isEmpty() ? QStringLiteral("The Quillstead server answered with an error (502).") : c.message);
    }
}

TEST(ServerError, EmptyServerMessageStaysEmpty)
{
    // Needs a test of its own because the table above uses an empty message to mean the fallback.
    // A server message that is present but empty must not be replaced.
    const ServerError error = ServerError::fromAnswer(400, R"({"detail":{"code":"bad","message":""}})");
    EXPECT_EQ(error.code(), QStringLiteral("bad"));
    EXPECT_EQ(error.message(), QString());
}

TEST(ServerError, FallbackTextCarriesTheStatus)
{
    EXPECT_EQ(ServerError(0, QString(), std::nullopt).message(),
              QStringLiteral("The Quillstead server answered with an error (0)."));
    // Having a code does not prevent the fallback; only the absent message decides, and the status
    // is printed as it is, even when negative.
    EXPECT_EQ(ServerError(-1, QStringLiteral("x"), std::nullopt).message(),
              QStringLiteral("The Quillstead server answered with an error (-1)."));
    const ServerError own(401, QStringLiteral("signed_out"), QStringLiteral("Sign in first."));
    EXPECT_EQ(own.message(), QStringLiteral("Sign in first."));
    EXPECT_STREQ(own.what(), "Sign in first.");
    EXPECT_EQ(own, ServerError(401, QStringLiteral("signed_out"), QStringLiteral("Sign in first.")));
    EXPECT_FALSE(own == ServerError(403, QStringLiteral("signed_out"), QStringLiteral("Sign in first.")));
}

TEST(Account, SignedInExactlyWithAnEmail)
{
    EXPECT_FALSE(Account::signedOut().isSignedIn());
    EXPECT_EQ(Account::signedOut().creator(), std::nullopt);
    EXPECT_EQ(Account::signedOut(), Account(std::nullopt));
    Account named(QStringLiteral("t@example.test"));
    EXPECT_TRUE(named.isSignedIn());
    EXPECT_FALSE(named.name.has_value());
    Account nameOnly;
    nameOnly.name = QStringLiteral("Asha");
    // The email alone decides: a name without one is not signed in.
    EXPECT_FALSE(nameOnly.isSignedIn());

    named.name = QStringLiteral("Asha");
    const QSet<Account> set{named, Account(QStringLiteral("t@example.test")), named};
    // Three entries leave two: the repeated one merges, while the account without a name stays
    // separate, so the name takes part in equality.
    EXPECT_EQ(set.size(), 2);
}

TEST(Account, CreatorCarriesNameAndEmail)
{
    Account account(QStringLiteral("t@example.test"));
    ASSERT_TRUE(account.creator());
    EXPECT_EQ(account.creator()->name, std::nullopt);
    EXPECT_EQ(account.creator()->displayName(), QStringLiteral("t@example.test"));
    // The creator follows the account's current fields, so the display name changes from the email
    // to "Asha" once a name is set.
    account.name = QStringLiteral("Asha");
    EXPECT_EQ(account.creator(), qs::Creator(QStringLiteral("Asha"), QStringLiteral("t@example.test")));
    EXPECT_EQ(account.creator()->displayName(), QStringLiteral("Asha"));
}
