/*
 * Drives the HTTP client against a scripted server on the loopback interface and checks what
 * callers get back. Any HTTP status comes back as a response, while a failure to complete the
 * exchange is thrown as a TransportError whose text depends on the online callback. A test scripts
 * the server's answers first, then sends, then inspects the response, the exception or the
 * server's request log. Time limits, cancellation, the size cap, the address rule and use from
 * several threads each get a test.
 */
#include "platform/http_client.h"
#include "qt_print.h"
#include "server/test_server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSet>
#include <QJsonObject>
#include <QTcpServer>

#include <thread>

using qs::HttpClient;
using qs::HttpRequest;
using qs::TransportError;
using qstest::TestServer;

namespace {

// Resolves the path against the server's base URL, so "v1/notes" lands on whatever port this
// server got. The five-second default keeps a stuck exchange from hanging the run.
HttpRequest requestTo(const TestServer &server, const QString &path, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    HttpRequest request;
    request.url = server.url().resolved(QUrl(path));
    request.method = "POST";
    request.timeout = timeout;
    return request;
}

// A loopback port that nothing listens on.
QUrl closedPort()
{
    // Port 0 lets the system pick a free port. Closing the probe releases it again, so a
    // connection to that number is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/account").arg(port));
}

// Turns the outcome into text that a test can compare. If send returns, the placeholder matches
// neither error text, so an unexpected answer fails the comparison instead of passing unnoticed.
QString transportText(const HttpClient &client, const HttpRequest &request)
{
    try {
        client.send(request);
    } catch (const TransportError &error) {
        return error.message();
    }
    return QStringLiteral("(an answer)");
}

const QString kOffline = QStringLiteral("You're offline.");
const QString kUnreachable = QStringLiteral("The Quillstead server can't be reached.");

} // namespace

TEST(HttpClient, EveryStatusIsAnAnswerWithItsBody)
{
    TestServer server;
    const HttpClient client([] { return true; });
    // Error codes must not throw, and 302 must come back as 302. The 204 case expects an empty
    // body because HTTP allows none with that status.
    for (const int status : {200, 201, 204, 302, 400, 401, 403, 404, 409, 418, 422, 429, 500, 502, 503, 599}) {
        SCOPED_TRACE(status);
        const QByteArray body = status == 204 ? QByteArray() : "answer " + QByteArray::number(status);
        server.script({.path = QStringLiteral("v1/notes"), .status = status, .body = body});
        const qs::HttpResponse response = client.send(requestTo(server, QStringLiteral("v1/notes")));
        EXPECT_EQ(response.status, status);
        EXPECT_EQ(response.body, body);
    }
}

TEST(HttpClient, SendsMethodHeadersAndBody)
{
    TestServer server;
    server.script({.status = 200, .json = QJsonObject{{"ok", true}}});
    HttpRequest request = requestTo(server, QStringLiteral("v1/profile"));
    request.setHeader("Content-Type", "text/plain");
    request.setHeader("Authorization", "Bearer s3cret");
    // Runs after the text/plain header was set, and the log below must show application/json:
    // setting a JSON body replaces the earlier content type.
    request.setJsonBody(QJsonObject{{"name", "Asha"}});
    EXPECT_EQ(request.body, QByteArray(R"({"name":"Asha"})"));
    const qs::HttpResponse response = HttpClient().send(request);
    EXPECT_EQ(response.body, QByteArray(R"({"ok":true})"));

    const QJsonArray log = server.requests();
    ASSERT_EQ(log.size(), 1);
    const QJsonObject logged = log[0].toObject();
    EXPECT_EQ(logged.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(logged.value("path").toString(), QStringLiteral("v1/profile"));
    // Header names are looked up in lower case in the server's log, whatever case the request
    // used.
    EXPECT_EQ(logged.value("headers").toObject().value("content-type").toString(), QStringLiteral("application/json"));
    EXPECT_EQ(logged.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer s3cret"));
    EXPECT_EQ(TestServer::bodyOf(log[0]).value("name").toString(), QStringLiteral("Asha"));
}

TEST(HttpClient, TransportFailuresAreToldApart)
{
    TestServer server;
    const HttpClient online([] { return true; });
    const HttpClient offline([] { return false; });

    // Qt sends a request once more when the connection closes before any answer.
    server.script({.drop = true, .times = 2});
    EXPECT_EQ(transportText(online, requestTo(server, QStringLiteral("v1/account"))), kUnreachable);
    // The client may have tried once or twice by now, so only the lower bound is fixed. The reset
    // and new script then give the offline client the same two drops.
    const qsizetype attempts = server.requests().size();
    EXPECT_GE(attempts, 1);
    server.reset();
    server.script({.drop = true, .times = 2});
    EXPECT_EQ(transportText(offline, requestTo(server, QStringLiteral("v1/account"))), kOffline);

    // No server is involved here: the connection itself is refused. The same failure must read
    // differently depending only on what the online callback returns.
    HttpRequest refused;
    refused.url = closedPort();
    EXPECT_EQ(transportText(online, refused), kUnreachable);
    EXPECT_EQ(transportText(offline, refused), kOffline);
}

TEST(HttpClient, TimeOutEndsTheExchange)
{
    TestServer server;
    server.script({.status = 200, .body = "late", .delayMs = 3000});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(transportText(HttpClient([] { return true; }),
                            requestTo(server, QStringLiteral("v1/notes"), std::chrono::milliseconds(300))),
              kUnreachable);
    // The limit is 300 ms and the answer is due after 3000 ms. Ending below 2500 ms proves that
    // the timeout ended the wait, with ample slack for a slow machine.
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST(HttpClient, CancellationStopsTheExchange)
{
    TestServer server;
    qs::CancelSource source;
    // The token is already cancelled when send is called, so it must throw before anything reaches
    // the server.
    source.cancel();
    EXPECT_THROW(HttpClient().send(requestTo(server, QStringLiteral("v1/account")), source.token()), qs::Cancelled);
    EXPECT_EQ(server.requests().size(), 0);

    server.script({.status = 200, .body = "late", .delayMs = 3000});
    qs::CancelSource later;
    // Cancels about 200 ms into the wait for a 3000 ms answer. The thread is declared after the
    // source it captures by reference, so its destructor joins it before the source goes away.
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        later.cancel();
    });
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(HttpClient().send(requestTo(server, QStringLiteral("v1/account")), later.token()), qs::Cancelled);
    EXPECT_LT(clock.elapsed(), 2500);
}

TEST(HttpClient, AnswersAreCappedInSize)
{
    TestServer server;
    HttpRequest request = requestTo(server, QStringLiteral("v1/notes"));
    // The cap is inclusive: a body of exactly 1000 bytes is delivered, while 5000 bytes is a
    // transport error and not a shortened answer.
    request.maxAnswerBytes = 1000;
    server.script({.status = 200, .body = QByteArray(1000, 'x')});
    EXPECT_EQ(HttpClient().send(request).body.size(), 1000);
    server.script({.status = 200, .body = QByteArray(5000, 'x')});
    EXPECT_EQ(transportText(HttpClient([] { return true; }), request), kUnreachable);
}

TEST(HttpClient, OnlySecureOrLoopbackAddressesAreUsed)
{
    struct Case {
        const char *url;
        bool allowed;
    };
    // Plain http is accepted for localhost, ::1 and 127.x.x.x addresses. The host
    // 127.0.0.1.example.test merely starts like one, so it must fail, and a loopback host does not
    // excuse another scheme such as ftp.
    const Case cases[] = {
        {"https://api.quillstead.app/", true},
        {"https://example.test:8443/base", true},
        {"http://127.0.0.1:9000/", true},
        {"http://127.8.0.1/", true},
        {"http://localhost:9000/", true},
        {"http://[::1]:9000/", true},
        {"http://api.quillstead.app/", false},
        {"http://192.168.1.10/", false},
        {"http://127.0.0.1.example.test/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"not a url", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(qs::isAllowedServerUrl(QUrl(QString::fromLatin1(c.url))), c.allowed);
    }

    // The address rule also has to hold inside send, where a forbidden URL surfaces as the
    // ordinary unreachable error.
    HttpRequest plain;
    plain.url = QUrl(QStringLiteral("http://api.quillstead.app/v1/account"));
    EXPECT_EQ(transportText(HttpClient([] { return true; }), plain), kUnreachable);
}

TEST(HttpClient, WorksFromWorkerThreads)
{
    TestServer server;
    server.script({.status = 200, .body = "one", .delayMs = 100});
    server.script({.status = 200, .body = "two", .delayMs = 100});
    const HttpRequest request = requestTo(server, QStringLiteral("v1/notes"));
    QByteArray first;
    QByteArray second;
    {
        // Leaving the inner block joins both threads, so the two results are complete before they
        // are compared. Each thread writes its own variable and uses its own client.
        std::jthread a([&] { first = HttpClient().send(request).body; });
        std::jthread b([&] { second = HttpClient().send(request).body; });
    }
    // Either thread may receive either answer, so the results are compared as a set. Had both got
    // the same one, the set would hold a single element and differ.
    EXPECT_EQ(QSet<QByteArray>({first, second}), QSet<QByteArray>({"one", "two"}));
}
