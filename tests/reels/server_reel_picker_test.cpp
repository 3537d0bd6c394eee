/*
 * Tests how reel proposals are fetched from a server and then narrowed to those that can be used.
 * The two steps are separate: choose sends the sentences and hands back what the server answered,
 * and usable checks that answer against the sentences, the wanted count and the reels already
 * there. The tests of usable work on made-up sentences alone. The others run against a TestServer,
 * which has its answer scripted before choose is called, except in the last test, where it is
 * signed in to and left to answer by itself.
 */
#include "reels/server_reel_picker.h"

#include "platform/json.h"
#include "reels_test_support.h"
#include "server/test_server.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qs;
using qstest::TestServer;
using reelstest::word;

namespace {

// Ten sentences of 9 s, one every 10 s.
QList<Sentence> tenSentences()
{
    QList<Sentence> sentences;
    for (int k = 0; k < 10; ++k) {
        Sentence s;
        s.words = {word(QStringLiteral("part%1").arg(k), k * 10.0, k * 10.0 + 4),
                   word(QStringLiteral("ends."), k * 10.0 + 4, k * 10.0 + 9)};
        sentences.append(s);
    }
    return sentences;
}

// Only the times matter to usable, so one word spanning the whole sentence is enough.
Sentence timed(double start, double end)
{
    Sentence s;
    s.words = {word("x", start, end)};
    return s;
}

Choice proposal(qsizetype first, qsizetype last, const QString &title = QStringLiteral("t"))
{
    return {first, last, title};
}

// The default lecture is a fresh id on each call, for tests that don't look at it.
ServerReelPicker picker(const TestServer &server, const QUuid &lecture = QUuid::createUuid())
{
    return ServerReelPicker(ServerAccess(server.url(), QStringLiteral("session-1")), lecture);
}


} // namespace

TEST(ServerReelPicker, UsableKeepsOnlyValidStretchesThatFit)
{
    // The sentences span 0-9 s, 10-19 s and so on, so a proposal of two runs 19 s and one of three
    // 29 s. Both lie within the limits tested below, and a rejection therefore has another cause.
    const QList<Sentence> ten = tenSentences();
    // Bad indexes are passed over.
    EXPECT_TRUE(ServerReelPicker::usable({proposal(-1, 2), proposal(0, 10), proposal(5, 4)}, ten, 5, {}).isEmpty());

    // Both limits are inclusive: 18 s and 65 s pass, a tenth of a second beyond either fails.
    struct Case {
        const char *name;
        double length;
        bool usable;
    };
    const std::vector<Case> lengths{{"18 s", 18, true}, {"65 s", 65, true}, {"17.9 s", 17.9, false},
                                    {"65.1 s", 65.1, false}};
    for (const Case &c : lengths) {
        SCOPED_TRACE(c.name);
        // The stretch is measured from the first sentence's start to the last one's end, so the
        // silence from 4 s to 5 s counts and its length is exactly c.length.
        const QList<Sentence> sentences{timed(0, 4), timed(5, c.length)};
        const QList<Choice> kept = ServerReelPicker::usable({proposal(0, 1)}, sentences, 5, {});
        EXPECT_EQ(kept.size(), c.usable ? 1 : 0);
    }

    // The server's first proposal wins an overlap though it starts later; the result is by first.
    const QList<Choice> overlapping = ServerReelPicker::usable(
        {proposal(4, 6, "later"), proposal(2, 4, "earlier"), proposal(0, 2, "first")}, ten, 5, {});
    // "later" is taken first, "earlier" shares sentence 4 with it and drops out, and "first"
    // stays. "first" also shares sentence 2 with "earlier", but a proposal that was dropped blocks
    // nothing.
    ASSERT_EQ(overlapping.size(), 2);
    EXPECT_EQ(overlapping[0], proposal(0, 2, "first"));
    EXPECT_EQ(overlapping[1], proposal(4, 6, "later"));

    // Ending exactly where an existing reel begins is fine; running into it is not.
    EXPECT_EQ(ServerReelPicker::usable({proposal(0, 2)}, ten, 5, {{29, 60}}).size(), 1);
    // Sentences 0 to 2 end at 29 s, so a reel from 28.9 s overlaps them by a tenth of a second.
    EXPECT_TRUE(ServerReelPicker::usable({proposal(0, 2)}, ten, 5, {{28.9, 60}}).isEmpty());

    // Only the first count usable proposals in the server's order.
    const QList<Choice> five{proposal(8, 9, "a"), proposal(0, 1, "b"), proposal(6, 7, "c"), proposal(2, 3, "d"),
                             proposal(4, 5, "e")};
    // The count cuts before the sorting: a, b and c are taken, then ordered by first as b (0), c
    // (6), a (8). Sorting before the cut would give b, d and e.
    const QList<Choice> three = ServerReelPicker::usable(five, ten, 3, {});
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0].title, QStringLiteral("b"));
    EXPECT_EQ(three[1].title, QStringLiteral("c"));
    EXPECT_EQ(three[2].title, QStringLiteral("a"));
}

TEST(ServerReelPicker, RequestCarriesTheSentencesAndTheLecture)
{
    TestServer server;
    server.script({.path = "v1/reels", .json = QJsonObject{{"clips", QJsonArray{QJsonObject{
                                                                          {"first", 1}, {"last", 3}, {"title", "Loops"}}}}}});
    const QUuid lecture = QUuid::createUuid();
    // Splits into two sentences, "Aaj loops." and "Array kya hai?".
    const QList<Sentence> sentences = Sentence::split(
        {word("Aaj", 0, 0.5), word("loops.", 0.6, 1.2), word("Array", 3, 3.5), word("kya", 3.6, 4), word("hai?", 4.1, 4.5)});
    const QList<Choice> answer = picker(server, lecture).choose(sentences, "Arrays", CaptionScript::hindi, 7);
    // Sentences 1 to 3 don't exist in a transcript of two, yet choose returns the proposal
    // unchanged. Checking indexes is left to usable, so callers need both steps.
    EXPECT_EQ(answer, (QList<Choice>{proposal(1, 3, "Loops")}));

    const QJsonArray logged = server.requests("v1/reels");
    ASSERT_EQ(logged.size(), 1);
    const QJsonObject entry = logged[0].toObject();
    EXPECT_EQ(entry.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(entry.value("headers").toObject().value("authorization").toString(), QStringLiteral("Bearer session-1"));
    const ServerReelPicker::Request request = ServerReelPicker::Request::decode(entry.value("body").toString().toUtf8());
    // Looks at the raw JSON as well, because encoding and decoding by the same class would agree
    // with each other even if the key or the id's text form changed.
    EXPECT_EQ(TestServer::bodyOf(entry).value("lectureId").toString(), uuidText(lecture));
    EXPECT_EQ(request.lectureId, lecture);
    EXPECT_EQ(request.title, QStringLiteral("Arrays"));
    EXPECT_EQ(request.script, QStringLiteral("hindi"));
    EXPECT_EQ(request.count, 7);
    ASSERT_EQ(request.sentences.size(), sentences.size());
    for (qsizetype k = 0; k < sentences.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(request.sentences[k],
                  (ServerReelPicker::Request::Line{sentences[k].start(), sentences[k].end(), sentences[k].text()}));
    }
    EXPECT_EQ(request.sentences[1].text, QStringLiteral("Array kya hai?"));
}

TEST(ServerReelPicker, AnswersThatFail)
{
    TestServer server;
    const QList<Sentence> ten = tenSentences();
    const QJsonObject oneClip{{"clips", QJsonArray{QJsonObject{{"first", 0}, {"last", 2}, {"title", "x"}}}}};
    // The body is well formed each time, so the status alone makes the call throw. Even 201 counts
    // as a failure.
    for (const int status : {201, 500, 401}) {
        SCOPED_TRACE(status);
        server.script({.path = "v1/reels", .status = status, .json = oneClip});
        EXPECT_THROW(picker(server).choose(ten, "T", CaptionScript::hinglish, 3), BadServerResponse);
    }

    struct Case {
        const char *name;
        QByteArray body;
    };
    // One malformed clip or a missing list fails the whole answer with JsonError instead of being
    // skipped, and a number is not converted to a title.
    const std::vector<Case> broken{
        {"no title", R"({"clips":[{"first":0,"last":2}]})"},
        {"null title", R"({"clips":[{"first":0,"last":2,"title":null}]})"},
        {"number title", R"({"clips":[{"first":0,"last":2,"title":5}]})"},
        {"fractional index", R"({"clips":[{"first":0.5,"last":2,"title":"x"}]})"},
        {"no clips", R"({"reels":[]})"},
        {"not JSON", "<html>"},
    };
    for (const Case &c : broken) {
        SCOPED_TRACE(c.name);
        server.script({.path = "v1/reels", .body = c.body});
        EXPECT_THROW(picker(server).choose(ten, "T", CaptionScript::hinglish, 3), JsonError);
    }

    // An empty list is a valid answer and not an error. The same goes for an empty title, while a
    // missing or null one throws above.
    server.script({.path = "v1/reels", .body = R"({"clips":[]})"});
    EXPECT_TRUE(picker(server).choose(ten, "T", CaptionScript::hinglish, 3).isEmpty());
    server.script({.path = "v1/reels", .body = R"({"clips":[{"first":0,"last":2,"title":""}]})"});
    EXPECT_EQ(picker(server).choose(ten, "T", CaptionScript::hinglish, 3), (QList<Choice>{proposal(0, 2, "")}));

    // Drops the connection for two requests, so a single repeated attempt would fail as well.
    server.script({.path = "v1/reels", .drop = true, .times = 2});
    EXPECT_THROW(picker(server).choose(ten, "T", CaptionScript::hinglish, 3), TransportError);
}

TEST(ServerReelPicker, SignedInExchangeWithTheServer)
{
    TestServer server;
    const QString session = server.signIn();
    // Each sentence lasts 9.5 s and starts 10 s after the one before. Two to six of them make 19.5
    // s to 59.5 s and fit the limits; one is too short and seven, at 69.5 s, too long.
    QList<Sentence> sentences;
    for (int k = 0; k < 40; ++k)
        sentences.append(timed(k * 10.0, k * 10.0 + 9.5));
    const ServerReelPicker client(ServerAccess(server.url(), session), QUuid::createUuid());
    const QList<Choice> proposals = client.choose(sentences, "Loops", CaptionScript::english, 3);
    // The server picks the stretches here, so the test asks only that there are some and that at
    // least one survives usable.
    EXPECT_FALSE(proposals.isEmpty());
    EXPECT_FALSE(ServerReelPicker::usable(proposals, sentences, 3, {}).isEmpty());
}
