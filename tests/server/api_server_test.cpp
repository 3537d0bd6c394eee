/*
 * Drives the test server over real HTTP and checks its notes and reels answers, its session check,
 * and its scripting and logging controls. Each test starts its own server, so scripts, log and
 * sessions begin empty. Where a normal answer is wanted, signIn() comes first and its session goes
 * into post(), which sends it as a bearer token. Replies come back through objectOf(), after the
 * status has been asserted.
 */
#include "platform/http_client.h"
#include "server/test_server.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUuid>

using qstest::TestServer;

namespace {

// The path is relative, and the base address ends in a slash, so "v1/notes" lands directly under
// the root. An empty session sends no Authorization header at all, which is how the tests make a
// call without signing in.
qs::HttpResponse post(const TestServer &server, const QString &path, const QJsonObject &body,
                      const QString &session = QString())
{
    qs::HttpRequest request;
    request.url = server.url().resolved(QUrl(path));
    request.method = "POST";
    request.timeout = std::chrono::milliseconds(10000);
    request.setHeader("Content-Type", "application/json");
    if (!session.isEmpty())
        request.setHeader("Authorization", "Bearer " + session.toUtf8());
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return qs::HttpClient().send(request);
}

// A body that is not a JSON object gives an empty object, so a bad reply shows up as failed
// expectations on its fields.
QJsonObject objectOf(const qs::HttpResponse &response)
{
    return QJsonDocument::fromJson(response.body).object();
}


QJsonObject sentence(double start, double end, const QString &text)
{
    return {{"start", start}, {"end", end}, {"text", text}};
}

} // namespace

TEST(TestServer, NotesAnswerOneWrittenSectionPerSection)
{
    TestServer server;
    const QString session = server.signIn();
    const QJsonObject request{{"lectureId", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                              {"title", "Photosynthesis"},
                              {"script", "hinglish"},
                              {"sections", QJsonArray{sentence(0, 60, "aaj hum photosynthesis padhenge"),
                                                      sentence(60, 120, ""), sentence(120, 200, "light reaction")}}};
    const qs::HttpResponse answer = post(server, QStringLiteral("v1/notes"), request, session);
    ASSERT_EQ(answer.status, 200);
    const QJsonArray sections = objectOf(answer).value("sections").toArray();
    ASSERT_EQ(sections.size(), 3);
    for (const QJsonValue &section : sections) {
        EXPECT_TRUE(section.toObject().value("heading").isString());
        EXPECT_TRUE(section.toObject().value("keyPoints").isArray());
    }
    // The second section was sent with empty text, so its heading comes from its position counted
    // from one: index 1 gives "Section 2".
    EXPECT_EQ(sections[1].toObject().value("heading").toString(), QStringLiteral("Section 2"));

    EXPECT_EQ(post(server, QStringLiteral("v1/notes"), request).status, 401);
    // A copy, so the removal leaves request whole. The session is sent along with it, so the 422
    // comes from the absent field and not from the session check.
    QJsonObject broken = request;
    broken.remove(QStringLiteral("script"));
    EXPECT_EQ(post(server, QStringLiteral("v1/notes"), broken, session).status, 422);
}

TEST(TestServer, ReelsProposeStretchesFitForReels)
{
    TestServer server;
    const QString session = server.signIn();
    QJsonArray sentences;
    // Sentence i runs from 10i to 10i + 9.5. One sentence lasts 9.5 and is too short for the
    // bounds below, two last 19.5, six last 59.5 and seven last 69.5, so a passing clip spans two
    // to six sentences.
    for (int i = 0; i < 40; ++i)
        sentences.append(sentence(i * 10.0, i * 10.0 + 9.5, QStringLiteral("sentence number %1 of the class").arg(i)));
    const QJsonObject request{{"lectureId", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
                              {"title", "Optics"},
                              {"script", "english"},
                              {"count", 3},
                              {"sentences", sentences}};
    const qs::HttpResponse answer = post(server, QStringLiteral("v1/reels"), request, session);
    ASSERT_EQ(answer.status, 200);
    const QJsonArray clips = objectOf(answer).value("clips").toArray();
    ASSERT_EQ(clips.size(), 3);
    // Starting at -1 lets the first clip begin at sentence 0. After that each clip must begin
    // beyond the last sentence of the one before, so clips come in order and share no sentence.
    int previousLast = -1;
    for (const QJsonValue &value : clips) {
        const QJsonObject clip = value.toObject();
        const int first = clip.value("first").toInt();
        const int last = clip.value("last").toInt();
        EXPECT_GT(first, previousLast);
        const double length = sentences[last].toObject().value("end").toDouble()
                              - sentences[first].toObject().value("start").toDouble();
        EXPECT_GE(length, 18);
        EXPECT_LE(length, 65);
        EXPECT_TRUE(clip.value("title").isString());
        previousLast = last;
    }
}

TEST(TestServer, ScriptsMatchTheirPathAndTheLogLeavesOutControlCalls)
{
    TestServer server;
    server.script({.path = QStringLiteral("v1/reels"), .status = 503, .body = "busy"});
    const qs::HttpResponse account = post(server, QStringLiteral("v1/account"), {});
    EXPECT_EQ(account.status, 405) << "v1/account is GET; the reels script is left alone";
    // Sent without a session and still answered 503: a script takes effect ahead of the session
    // check. The next call finds the script used up and gets the usual 401.
    const qs::HttpResponse reels = post(server, QStringLiteral("v1/reels"), {});
    EXPECT_EQ(reels.status, 503);
    EXPECT_EQ(reels.body, QByteArray("busy"));
    EXPECT_EQ(post(server, QStringLiteral("v1/reels"), {}).status, 401) << "a script answers once";

    const QJsonArray log = server.requests();
    // Just the three post() calls count. The script() call before them and the requests() call
    // itself go to "_control/" paths, which stay out of the log.
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].toObject().value("path").toString(), QStringLiteral("v1/account"));
    EXPECT_EQ(server.requests(QStringLiteral("v1/reels")).size(), 2);
    server.reset();
    EXPECT_EQ(server.requests().size(), 0);
}
