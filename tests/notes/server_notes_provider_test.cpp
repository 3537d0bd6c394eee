/*
 * Checks ServerNotesProvider against a local test server: the single request it sends, how it
 * takes the answer, and which error comes out when something goes wrong. A test prepares the
 * server's next answer, calls write with the same three sections and looks at the sections
 * returned or the exception thrown. Three kinds of failure are kept apart: a 200 answer of the
 * wrong shape, any other status tried here, and a connection that never succeeds.
 */
#include "notes/server_notes_provider.h"

#include "platform/json.h"
#include "server/test_server.h"

#include <QJsonDocument>
#include <QTcpServer>
#include <QUuid>

#include <gtest/gtest.h>

using qs::ServerNotesProvider;
using qstest::TestServer;

namespace {



// Each word lasts 0.4 s; filler marks sounds such as "umm".
qs::TranscriptWord word(const QString &text, double start, bool filler = false)
{
    return {text, start, start + 0.4, filler};
}

std::vector<qs::SectionText> threeSections()
{
    // The filler word and the empty middle section are deliberate: the request test below checks
    // that both are sent.
    return {{0, 60, {word("aaj", 1), word("umm", 2, true), word("photosynthesis", 3)}},
            {60, 120, {}},
            {120, 200, {word("light", 121)}}};
}

QJsonObject written(const QString &heading)
{
    return {{"heading", heading}, {"keyPoints", QJsonArray{"one", "two"}}};
}

} // namespace

TEST(ServerNotesProvider, SendsOneAuthorisedRequestAndTakesTheServersSections)
{
    TestServer server;
    const QString session = server.signIn();
    const QUuid lecture = QUuid::createUuid();
    ServerNotesProvider provider(qs::ServerAccess(server.url(), session), lecture);
    EXPECT_EQ(provider.mode(), qs::NotesMode::ai);

    const auto sections = provider.write(threeSections(), "Plants", qs::CaptionScript::hindi);
    ASSERT_EQ(sections.size(), 3u);
    // No answer was scripted, so this heading is the test server's own; it shows that the answer's
    // order is kept.
    EXPECT_EQ(sections[1].heading, "Section 2");

    const QJsonArray requests = server.requests("v1/notes");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject().value("method").toString(), "POST");
    EXPECT_EQ(requests[0].toObject().value("headers").toObject().value("authorization").toString(),
              "Bearer " + session);
    const QJsonObject body = TestServer::bodyOf(requests[0]);
    EXPECT_EQ(body.value("lectureId").toString(), qs::uuidText(lecture));
    // The id must be sent in capitals: turning it into upper case changes nothing.
    EXPECT_EQ(body.value("lectureId").toString(), body.value("lectureId").toString().toUpper());
    EXPECT_EQ(body.value("title").toString(), "Plants");
    EXPECT_EQ(body.value("script").toString(), "hindi");
    const QJsonArray sent = body.value("sections").toArray();
    ASSERT_EQ(sent.size(), 3);
    // Words are joined with single spaces and the filler stays in the text.
    EXPECT_EQ(sent[0].toObject().value("text").toString(), "aaj umm photosynthesis");
    // A section without words is sent with empty text and not left out, so the answer can be
    // matched to the sections by position.
    EXPECT_EQ(sent[1].toObject().value("text").toString(), "");
    EXPECT_EQ(sent[2].toObject().value("start").toDouble(), 120);
    EXPECT_EQ(sent[2].toObject().value("end").toDouble(), 200);
    // The provider's path is relative and is resolved against the server's address.
    EXPECT_EQ(qs::ServerAccess(server.url(), session).request(ServerNotesProvider::path, "POST").url,
              server.url().resolved(QUrl("v1/notes")));
}

TEST(ServerNotesProvider, AnswersOfTheWrongShape)
{
    TestServer server;
    ServerNotesProvider provider(qs::ServerAccess(server.url(), server.signIn()), QUuid::createUuid());
    // Three sections for the three sent; the last has no key points and one key the provider
    // doesn't know.
    const QJsonArray withExtra{written("a"), written("b"),
                               QJsonObject{{"heading", "c"}, {"keyPoints", QJsonArray{}}, {"extra", true}}};
    const struct {
        const char *name;
        // Used only when raw is empty; otherwise raw is sent as the body as it stands.
        QJsonValue answer;
        QByteArray raw;
        bool wrong;
    } cases[] = {
        {"two written for three sent", QJsonObject{{"sections", QJsonArray{written("a"), written("b")}}}, {}, true},
        {"a section without keyPoints",
         QJsonObject{{"sections", QJsonArray{written("a"), QJsonObject{{"heading", "b"}}, written("c")}}}, {}, true},
        {"keyPoints of numbers",
         QJsonObject{{"sections", QJsonArray{written("a"), QJsonObject{{"heading", "b"}, {"keyPoints", QJsonArray{1}}},
                                             written("c")}}},
         {},
         true},
        {"no sections key", QJsonObject{{"notes", QJsonArray{}}}, {}, true},
        {"not JSON", QJsonValue(), "<html>", true},
        {"extra keys accepted", QJsonObject{{"model", "x"}, {"sections", withExtra}}, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is scripted afresh before each write, so no case depends on the one before
        // it.
        if (c.raw.isEmpty())
            server.script({.path = "v1/notes", .status = 200, .json = c.answer});
        else
            server.script({.path = "v1/notes", .status = 200, .body = c.raw});
        if (c.wrong) {
            try {
                provider.write(threeSections(), "T", qs::CaptionScript::hinglish);
                // Reached only when write returns normally. An exception of another type is not
                // caught below and fails the test as well.
                ADD_FAILURE() << "no error";
            } catch (const qs::ServerNotesError &error) {
                // The message is the same for each wrong shape and doesn't say what was wrong.
                EXPECT_EQ(error.message(), "The notes server sent something unexpected.");
            }
        } else {
            const auto sections = provider.write(threeSections(), "T", qs::CaptionScript::hinglish);
            ASSERT_EQ(sections.size(), 3u);
            // An empty list of key points is valid, and unknown keys are ignored both beside the
            // sections and inside one.
            EXPECT_EQ(sections[2], (qs::WrittenSection{"c", {}}));
        }
    }
}

TEST(ServerNotesProvider, OtherStatusesAreServerErrors)
{
    TestServer server;
    const QString session = server.signIn();
    ServerNotesProvider provider(qs::ServerAccess(server.url(), session), QUuid::createUuid());
    const QByteArray detail = R"({"detail": {"code": "busy", "message": "The notes server is busy."}})";
    // 201 and 204 are in the list because only 200 counts as success here, not the whole 2xx
    // range. A 204 carries no body, so its error is built from the status and empty data.
    for (const int status : {201, 204, 401, 500}) {
        SCOPED_TRACE(status);
        server.script({.path = "v1/notes", .status = status, .body = status == 204 ? QByteArray() : detail});
        try {
            provider.write(threeSections(), "T", qs::CaptionScript::hinglish);
            ADD_FAILURE() << "no error";
        } catch (const qs::ServerError &error) {
            EXPECT_EQ(error, qs::ServerError::fromAnswer(status, status == 204 ? QByteArray() : detail));
            EXPECT_EQ(error.status(), status);
            if (status != 204) {
                // The message comes from the answer's body, even for 401.
                EXPECT_EQ(error.message(), "The notes server is busy.");
            }
        }
    }
    // Nothing is scripted here: the test server itself refuses the unknown session, and the error
    // then carries the sign-in message.
    ServerNotesProvider signedOut(qs::ServerAccess(server.url(), "wrong"), QUuid::createUuid());
    try {
        signedOut.write(threeSections(), "T", qs::CaptionScript::hinglish);
        ADD_FAILURE() << "no error";
    } catch (const qs::ServerError &error) {
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.message(), "Your session has ended. Sign in again.");
    }
}

TEST(ServerNotesProvider, TransportFailurePassesThrough)
{
    QTcpServer closed;
    // Listening without a port number lets the system pick a free one. Closing the socket again
    // leaves a port that was just free, so the connection should be refused.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    ServerNotesProvider provider(qs::ServerAccess(url, "s"), QUuid::createUuid());
    // The transport error must reach the caller as it is, not turned into one of the server
    // errors, so that an unreachable server can be told from one that answered badly.
    EXPECT_THROW(provider.write(threeSections(), "T", qs::CaptionScript::hinglish), qs::TransportError);
}
