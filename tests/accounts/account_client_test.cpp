/*
 * Runs the account client against a test server, with a store in memory and a network state and
 * clock that tests can set. A test usually arranges the store or scripts a server answer, makes a
 * call, then checks the result or error, what the store holds and which requests arrived. The
 * client asks the fixture through callbacks on use, so changing configured, networkUp or clock
 * also affects a client already built. The choice of server address is tested without the fixture.
 */
#include "accounts/account_client.h"
#include "accounts/server_access_provider.h"
#include "platform/json.h"
#include "qt_print.h"
#include "server/test_server.h"

#include <gtest/gtest.h>

#include <QJsonDocument>


#include <thread>

using qs::Account;
using qs::AccountClient;
using qs::MemoryStore;
using qs::ServerError;
using qstest::TestServer;

namespace {

// Gives the error an operation throws, or none when it completes. An exception of another type
// passes through and fails the test, so a wrong kind of failure is not taken for a server error.
template <class F>
std::optional<ServerError> serverErrorOf(F &&operation)
{
    try {
        operation();
    } catch (const ServerError &error) {
        return error;
    }
    return std::nullopt;
}

// The code and message sit under "detail", the shape in which the failure cases below expect the
// client to find them.
QByteArray errorBody(const char *code, const char *message)
{
    return QJsonDocument(QJsonObject{{"detail", QJsonObject{{"code", code}, {"message", message}}}})
        .toJson(QJsonDocument::Compact);
}

// GoogleTest builds a new fixture for each test, so server, store and client start fresh and
// nothing carries over.
class AccountClientTest : public ::testing::Test {
protected:
    // The callbacks hold the fixture's address, so a client must not outlive it. A client made
    // with another store acts as another device, because the device identifier is kept in the
    // store.
    AccountClient makeClient(std::shared_ptr<MemoryStore> secrets)
    {
        return AccountClient(
            [this] { return configured ? std::optional<QUrl>(server.url()) : std::nullopt; }, std::move(secrets),
            QStringLiteral("Asha's Laptop"),
            [this](const qs::HttpRequest &request, const qs::CancelToken &cancel) {
                return qs::HttpClient([this] { return networkUp; }).send(request, cancel);
            },
            [this] { return clock; });
    }

    // Signs in through the mailbox as a teacher would, with the link's token.
    Account signIn(const QString &email = QStringLiteral("t@example.test"))
    {
        client.requestLink(email, QString());
        const std::optional<QString> token = server.lastToken(email);
        // Throws because the ASSERT macros need a function returning void, and this one returns
        // the account.
        if (!token)
            throw std::runtime_error("no sign-in mail");
        return client.signIn(*token);
    }

    // Puts a session in place without sending a request. An "at" of 0 is the start of 2001, so
    // against the fixture's clock the account record is long out of date.
    void storeSession()
    {
        store->write(QStringLiteral("session"), QByteArray("stale-session"));
        store->write(QStringLiteral("account"), QByteArray(R"({"account":{"email":"t@example.test"},"at":0})"));
    }

    TestServer server;
    bool configured = true;
    bool networkUp = true;
    QDateTime clock{QDate(2026, 3, 2), QTime(9, 30), Qt::UTC};
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    // Declared last: members are initialised in order, and makeClient() needs the store to exist.
    // It is also destroyed first, while everything its callbacks read is still there.
    AccountClient client = makeClient(store);
};

} // namespace

// Follows one session from asking for a link to signing out. Each step builds on the one before,
// so the order of the blocks matters.
TEST_F(AccountClientTest, SignsInWithTheMailedTokenAndOut)
{
    client.requestLink(QStringLiteral("t@example.test"), QStringLiteral("Asha"));
    const QJsonArray linkRequests = server.requests(QStringLiteral("v1/auth/request"));
    ASSERT_EQ(linkRequests.size(), 1);
    const QJsonObject linkBody = TestServer::bodyOf(linkRequests[0]);
    EXPECT_EQ(linkBody.value("email").toString(), QStringLiteral("t@example.test"));
    EXPECT_EQ(linkBody.value("name").toString(), QStringLiteral("Asha"));
    EXPECT_EQ(linkBody.value("deviceId").toString(), qs::uuidText(client.deviceID()));
    const QJsonObject linkHeaders = linkRequests[0].toObject().value("headers").toObject();
    EXPECT_EQ(linkHeaders.value("content-type").toString(), QStringLiteral("application/json"));
    // There is no session yet, so the request carries no authorization, and asking for a link must
    // not store one.
    EXPECT_FALSE(linkHeaders.contains("authorization"));
    EXPECT_EQ(store->read(QStringLiteral("session")), std::nullopt);

    const std::optional<QString> token = server.lastToken(QStringLiteral("t@example.test"));
    ASSERT_TRUE(token);
    // The name given when asking for the link is expected back in the account after the exchange.
    Account expected(QStringLiteral("t@example.test"));
    expected.name = QStringLiteral("Asha");
    EXPECT_EQ(client.signIn(*token), expected);
    const QJsonObject exchange = TestServer::bodyOf(server.requests(QStringLiteral("v1/auth/exchange"))[0]);
    EXPECT_EQ(exchange.value("token").toString(), *token);
    EXPECT_EQ(exchange.value("deviceName").toString(), QStringLiteral("Asha's Laptop"));

    const std::optional<qs::ServerAccess> access = client.access();
    ASSERT_TRUE(access);
    EXPECT_EQ(access->url, server.url());
    EXPECT_EQ(client.rememberedAccount(), expected);

    EXPECT_EQ(client.account(), expected);
    const QJsonObject accountHeaders = server.requests(QStringLiteral("v1/account"))[0].toObject().value("headers").toObject();
    // The session handed out by access() must be the very one sent as the bearer token.
    EXPECT_EQ(accountHeaders.value("authorization").toString(), QStringLiteral("Bearer ") + access->session);

    // The new name has to show in three places: the returned account, the remembered copy and the
    // server's next answer.
    expected.name = QStringLiteral("Test Name");
    EXPECT_EQ(client.setName(QStringLiteral("Test Name")), expected);
    EXPECT_EQ(client.rememberedAccount(), expected);
    EXPECT_EQ(client.account(), expected);

    // Taken before signing out, to show afterwards that only the session and the account were
    // forgotten.
    const QUuid device = client.deviceID();
    client.signOut();
    EXPECT_EQ(server.requests(QStringLiteral("v1/auth/signout")).size(), 1);
    EXPECT_EQ(store->read(QStringLiteral("session")), std::nullopt);
    EXPECT_EQ(store->read(QStringLiteral("account")), std::nullopt);
    EXPECT_EQ(client.access(), std::nullopt);
    EXPECT_EQ(client.deviceID(), device) << "the device outlives the session";
}

TEST_F(AccountClientTest, TokensAreSingleUseAndBoundToTheAskingDevice)
{
    client.requestLink(QStringLiteral("t@example.test"), QString());
    const QString token = *server.lastToken(QStringLiteral("t@example.test"));

    // Its own empty store gives this client a device identifier that differs from the one the link
    // was asked with.
    auto otherStore = std::make_shared<MemoryStore>();
    const AccountClient otherComputer = makeClient(otherStore);
    const auto wrongDevice = serverErrorOf([&] { otherComputer.signIn(token); });
    ASSERT_TRUE(wrongDevice);
    EXPECT_EQ(wrongDevice->status(), 400);
    EXPECT_EQ(wrongDevice->code(), QStringLiteral("wrong_device"));
    EXPECT_EQ(otherStore->read(QStringLiteral("session")), std::nullopt);

    // The refused attempt on the other device must not have used up the token; only this sign-in
    // does.
    EXPECT_TRUE(client.signIn(token).isSignedIn());
    const auto reused = serverErrorOf([&] { client.signIn(token); });
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->code(), QStringLiteral("invalid_token"));
    EXPECT_EQ(reused->message(), QStringLiteral("This sign-in link has expired or was already used. Ask for a new one."));
}

TEST_F(AccountClientTest, MapsFailuresToServerErrors)
{
    const QString generic500 = QStringLiteral("The Quillstead server answered with an error (500).");
    struct Case {
        const char *name;
        bool session;                        // a session is stored before the call
        std::optional<TestServer::Answer> answer; // scripted for v1/account
        // What the client is told about the network. It decides between the two messages for a
        // dropped connection and does not stop the server.
        bool networkUp;
        // 0 when no HTTP answer came back.
        int status;
        QString code;
        QString message;
        // Whether the call removes the stored session and account.
        bool itemsDeleted;
        // -1 leaves the number of requests unchecked.
        int requestsSent;
    };
    // Deletion goes by the code and not by the status: signed_out clears the store with 403 and
    // with 500, while a 401 with expired_plan keeps it. A success status other than 200 is still
    // an error. The drops are scripted for two requests, so that one retry would be dropped as
    // well.
    const Case cases[] = {
        {"no session", false, std::nullopt, true, 401, "signed_out", "Sign in first.", false, 0},
        {"signed_out with 403", true,
         TestServer::Answer{.status = 403, .body = errorBody("signed_out", "This session was ended on the web.")}, true,
         403, "signed_out", "This session was ended on the web.", true, 1},
        {"signed_out with 500", true, TestServer::Answer{.status = 500, .body = errorBody("signed_out", "Gone.")}, true,
         500, "signed_out", "Gone.", true, 1},
        {"401 with another code", true,
         TestServer::Answer{.status = 401, .body = errorBody("expired_plan", "Your plan ended.")}, true, 401,
         "expired_plan", "Your plan ended.", false, 1},
        {"201 is not a success", true,
         TestServer::Answer{.status = 201, .json = QJsonObject{{"email", "t@example.test"}}}, true, 201, "",
         "The Quillstead server answered with an error (201).", false, 1},
        {"204 is not a success", true, TestServer::Answer{.status = 204}, true, 204, "",
         "The Quillstead server answered with an error (204).", false, 1},
        {"non-JSON 500", true, TestServer::Answer{.status = 500, .body = "<html>Internal Server Error</html>"}, true,
         500, "", generic500, false, 1},
        {"dropped connection", true, TestServer::Answer{.drop = true, .times = 2}, true, 0, "offline",
         "The Quillstead server can't be reached.", false, -1},
        {"dropped while offline", true, TestServer::Answer{.drop = true, .times = 2}, false, 0, "offline",
         "You're offline.", false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without the requests and answers of the one before, as the count below
        // is per case.
        server.reset();
        // Earlier cases leave different items behind, so both are set anew; the session is written
        // only where the case asks for it.
        store->write(QStringLiteral("session"), std::nullopt);
        store->write(QStringLiteral("account"), QByteArray(R"({"account":{"email":"t@example.test"},"at":0})"));
        if (c.session)
            store->write(QStringLiteral("session"), QByteArray("some-session"));
        if (c.answer) {
            TestServer::Answer answer = *c.answer;
            answer.path = QStringLiteral("v1/account");
            server.script(answer);
        }
        networkUp = c.networkUp;

        const auto error = serverErrorOf([&] { client.account(); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), c.status);
        EXPECT_EQ(error->code(), c.code);
        EXPECT_EQ(error->message(), c.message);
        EXPECT_EQ(store->read(QStringLiteral("account")).has_value(), !c.itemsDeleted);
        // A case that stored no session must not end up with one. In the first case the session is
        // absent while the account record stays.
        EXPECT_EQ(store->read(QStringLiteral("session")).has_value(), c.session && !c.itemsDeleted);
        if (c.requestsSent >= 0) {
            EXPECT_EQ(server.requests(QStringLiteral("v1/account")).size(), c.requestsSent);
        }
    }
}

TEST_F(AccountClientTest, WithoutAServerNothingIsSentAndSignOutStillForgets)
{
    configured = false;
    storeSession();
    EXPECT_FALSE(client.isConfigured());
    EXPECT_EQ(client.access(), std::nullopt);
    EXPECT_EQ(client.rememberedAccount(), std::nullopt);
    // Wrapping the calls as functions returning void drops their different results, so they fit in
    // one array.
    const std::function<void()> operations[] = {
        [&] { client.requestLink(QStringLiteral("t@example.test"), QString()); },
        [&] { client.signIn(QStringLiteral("token")); },
        [&] { client.account(); },
        [&] { client.setName(QStringLiteral("Asha")); },
    };
    for (const auto &operation : operations) {
        const auto error = serverErrorOf(operation);
        ASSERT_TRUE(error);
        // Each call fails with the same error, and its status is 0 because no server was asked.
        EXPECT_EQ(*error, ServerError(0, QStringLiteral("no_server"), QStringLiteral("There's no Quillstead server yet.")));
    }
    // The failed calls leave the session alone; it goes only with signOut().
    EXPECT_TRUE(store->read(QStringLiteral("session")));
    client.signOut();
    EXPECT_EQ(store->read(QStringLiteral("session")), std::nullopt);
    EXPECT_EQ(store->read(QStringLiteral("account")), std::nullopt);
    // Counted over all paths, so this covers signOut() too: it forgets locally without a request.
    EXPECT_EQ(server.requests().size(), 0);
}

TEST_F(AccountClientTest, SignOutForgetsWhateverTheServerSays)
{
    // Covers an error answer and a dropped connection. signOut() must not throw in either case,
    // and must clear both items.
    for (const TestServer::Answer &answer :
         {TestServer::Answer{.status = 500, .body = "down"}, TestServer::Answer{.drop = true, .times = 2}}) {
        storeSession();
        server.script(answer);
        client.signOut();
        EXPECT_EQ(store->read(QStringLiteral("session")), std::nullopt);
        EXPECT_EQ(store->read(QStringLiteral("account")), std::nullopt);
        server.reset();
    }
}

TEST_F(AccountClientTest, CancellationPassesThroughUnchanged)
{
    storeSession();
    // The answer is held back for 3000 ms and the cancel comes after about 150, so the call is
    // still waiting when it is cancelled.
    server.script({.path = QStringLiteral("v1/account"), .status = 200, .body = "{}", .delayMs = 3000});
    qs::CancelSource source;
    // Declared after source, so it is destroyed first, and a jthread joins on destruction. The
    // thread therefore cannot use a source that is gone.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        source.cancel();
    });
    // Cancelling must surface as its own exception, not as a server error, and must not cost the
    // user the session.
    EXPECT_THROW(client.account(source.token()), qs::Cancelled);
    EXPECT_TRUE(store->read(QStringLiteral("session")));
    EXPECT_TRUE(store->read(QStringLiteral("account")));
}

TEST_F(AccountClientTest, DeviceIdentifierIsMadeOnceAndSent)
{
    // The identifier is made on first use, not when the client is built.
    EXPECT_EQ(store->read(QStringLiteral("device")), std::nullopt);
    const QUuid first = client.deviceID();
    EXPECT_EQ(store->read(QStringLiteral("device")), qs::uuidText(first).toUtf8()) << "upper-case text";
    EXPECT_EQ(client.deviceID(), first);

    // Text that is not a UUID is replaced by a new identifier, and the one sent must be the one
    // stored.
    store->write(QStringLiteral("device"), QByteArray("not-a-uuid"));
    client.requestLink(QStringLiteral("t@example.test"), QString());
    const QString sent = TestServer::bodyOf(server.requests(QStringLiteral("v1/auth/request"))[0]).value("deviceId").toString();
    ASSERT_TRUE(qs::parseUuid(sent));
    EXPECT_NE(*qs::parseUuid(sent), first);
    EXPECT_EQ(store->read(QStringLiteral("device")), sent.toUtf8());
    EXPECT_EQ(sent, sent.toUpper());

    // Made and stored before a request that then fails.
    store->write(QStringLiteral("device"), std::nullopt);
    server.script({.path = QStringLiteral("v1/auth/request"), .status = 500});
    EXPECT_TRUE(serverErrorOf([&] { client.requestLink(QStringLiteral("t@example.test"), QString()); }));
    EXPECT_TRUE(store->read(QStringLiteral("device")));
}

TEST_F(AccountClientTest, DeviceNameIsCutToOneHundredCharacters)
{
    // The name is set after the client was built: 140 characters go in, and 100 reach the server.
    client.deviceName = QString(140, QLatin1Char('n'));
    signIn();
    const QJsonObject exchange = TestServer::bodyOf(server.requests(QStringLiteral("v1/auth/exchange"))[0]);
    EXPECT_EQ(exchange.value("deviceName").toString(), QString(100, QLatin1Char('n')));
}

TEST_F(AccountClientTest, RememberedAccountIsFreshUnderFourteenDays)
{
    signIn();
    const QDateTime signedInAt = clock;
    struct Case {
        qint64 ageSeconds;
        bool fresh;
    };
    // Fourteen days are 14 * 86400 = 1209600 seconds. One second less is still fresh and the exact
    // limit is not. A clock set back by an hour gives a negative age, which counts as fresh.
    for (const Case c : {Case{0, true}, Case{1209599, true}, Case{1209600, false}, Case{3000000, false},
                         Case{-3600, true}}) {
        SCOPED_TRACE(c.ageSeconds);
        clock = signedInAt.addSecs(c.ageSeconds);
        EXPECT_EQ(client.rememberedAccount().has_value(), c.fresh);
    }
    EXPECT_TRUE(store->read(QStringLiteral("account"))) << "a stale record stays";

    // Back to an age of 0, so that the empty results below come from the changed store and not
    // from the time.
    clock = signedInAt;
    const QJsonObject record = qs::json::parseObject(*store->read(QStringLiteral("account")));
    EXPECT_DOUBLE_EQ(record.value("at").toDouble(), qs::referenceSeconds(signedInAt));
    // Pins the zero point of "at": one second after the start of 2001 in UTC is 1.
    EXPECT_DOUBLE_EQ(qs::referenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC)), 1.0);

    // Kept so that it can be put back: each check below then has a single reason to fail.
    const QByteArray session = *store->read(QStringLiteral("session"));
    store->write(QStringLiteral("session"), std::nullopt);
    EXPECT_EQ(client.rememberedAccount(), std::nullopt) << "no session, no remembered account";
    store->write(QStringLiteral("session"), session);
    store->write(QStringLiteral("account"), QByteArray(R"({"account":{"email":"t@example.test"}})"));
    EXPECT_EQ(client.rememberedAccount(), std::nullopt) << "\"at\" is required";
    // The bytes ff and fe do not occur in valid UTF-8.
    store->write(QStringLiteral("session"), QByteArray("\xff\xfe"));
    EXPECT_EQ(client.access(), std::nullopt) << "a session that is not UTF-8 is none";
}

TEST_F(AccountClientTest, AccountNamesFromTheServer)
{
    signIn();
    struct Case {
        const char *name;
        QJsonObject account;
        std::optional<QString> expected;
    };
    // A missing, a null and an empty name all come out as no name, and keys the client does not
    // know are ignored.
    const Case cases[] = {
        {"no name", QJsonObject{{"email", "t@example.test"}}, std::nullopt},
        {"null name", QJsonObject{{"email", "t@example.test"}, {"name", QJsonValue::Null}}, std::nullopt},
        {"empty name", QJsonObject{{"email", "t@example.test"}, {"name", ""}}, std::nullopt},
        {"a name and other keys", QJsonObject{{"email", "t@example.test"}, {"name", "Asha"}, {"plan", "pro"}},
         QStringLiteral("Asha")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.script({.path = QStringLiteral("v1/account"), .status = 200, .json = c.account});
        const Account account = client.account();
        EXPECT_EQ(account.email, QStringLiteral("t@example.test"));
        EXPECT_EQ(account.name, c.expected);
        // Asking for the account also renews the remembered copy, so a name that the server no
        // longer gives disappears there too.
        EXPECT_EQ(client.rememberedAccount(), account);
    }
}

TEST_F(AccountClientTest, UndecodableAnswersStoreNothing)
{
    client.requestLink(QStringLiteral("t@example.test"), QString());
    // The answer holds an account but no session. It must be refused as a whole, without storing
    // the account part.
    server.script({.path = QStringLiteral("v1/auth/exchange"),
                   .status = 200,
                   .json = QJsonObject{{"account", QJsonObject{{"email", "t@example.test"}}}}});
    EXPECT_THROW(client.signIn(*server.lastToken(QStringLiteral("t@example.test"))), qs::JsonError);
    EXPECT_EQ(store->read(QStringLiteral("session")), std::nullopt);
    EXPECT_EQ(store->read(QStringLiteral("account")), std::nullopt);

    // A complete sign-in gives a stored record to compare with, so the checks below can show that
    // bad answers leave it as it was.
    signIn();
    const QByteArray remembered = *store->read(QStringLiteral("account"));
    // An account without an e-mail address cannot be decoded, even though the answer is valid JSON
    // with status 200.
    server.script({.path = QStringLiteral("v1/account"), .status = 200, .json = QJsonObject{{"name", "No e-mail"}}});
    EXPECT_THROW(client.account(), qs::JsonError);
    server.script({.path = QStringLiteral("v1/profile"), .status = 200, .body = "not json"});
    EXPECT_THROW(client.setName(QStringLiteral("Asha")), qs::JsonError);
    // Compared as raw bytes, so even rewriting the same account with a new time would show.
    EXPECT_EQ(store->read(QStringLiteral("account")), remembered);
}

TEST(ServerAddress, SettingThenBuiltInAddress)
{
    const QString builtIn = QStringLiteral("https://api.quillstead.app");
    struct Case {
        const char *name;
        std::optional<QString> setting;
        QString builtIn;
        std::optional<QString> url;
    };
    // A setting that is refused gives no address; it does not fall back to the built-in one. Plain
    // http passes for the loopback address only, and the built-in address is held to the same
    // rule.
    const Case cases[] = {
        {"setting wins", QStringLiteral("https://other.example.test/"), builtIn, QStringLiteral("https://other.example.test/")},
        {"empty setting means none", QString(), builtIn, std::nullopt},
        {"missing setting uses the built-in", std::nullopt, builtIn, builtIn},
        {"missing and no built-in", std::nullopt, QString(), std::nullopt},
        {"does not parse", QStringLiteral("https://exa mple.test"), builtIn, std::nullopt},
        {"plain http elsewhere", QStringLiteral("http://api.quillstead.app"), builtIn, std::nullopt},
        {"plain http to loopback", QStringLiteral("http://127.0.0.1:8080/"), builtIn, QStringLiteral("http://127.0.0.1:8080/")},
        {"another scheme", QStringLiteral("ftp://api.quillstead.app"), builtIn, std::nullopt},
        {"plain http built-in", std::nullopt, QStringLiteral("http://api.quillstead.app"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QUrl> url = qs::serverAddress(c.setting, c.builtIn);
        EXPECT_EQ(url.has_value(), c.url.has_value());
        // A mismatch has already been reported above; this only keeps the text comparison from
        // reading an absent value.
        if (url && c.url) {
            EXPECT_EQ(url->toString(), *c.url);
        }
    }
}

TEST_F(AccountClientTest, ProviderAnswersOnlyWhenServerNotesAreAllowed)
{
    bool basicOnly = false;
    // basicOnly is captured by reference, so the one provider follows each change made below.
    const qs::ServerAccessProvider provider = qs::makeServerAccessProvider(client, [&] { return basicOnly; });
    EXPECT_EQ(provider(), std::nullopt) << "no session yet";
    signIn();
    ASSERT_TRUE(provider());
    EXPECT_EQ(provider(), client.access());
    basicOnly = true;
    EXPECT_EQ(provider(), std::nullopt);
    // Allowed again before the server is taken away, so the next empty answer can only come from
    // the missing server.
    basicOnly = false;
    configured = false;
    EXPECT_EQ(provider(), std::nullopt);

    // Starts with a value other than the expected one, so the last check passes only if the
    // worker's call has written it.
    std::optional<qs::ServerAccess> fromWorker = qs::ServerAccess(QUrl(), QString());
    configured = true;
    std::thread worker([&] { fromWorker = provider(); });
    // The worker writes fromWorker without a lock, so the read below has to wait for the join.
    worker.join();
    EXPECT_EQ(fromWorker, client.access());
}
