#include "reels/reel_maker.h"

#include "capture/event_log_document.h"
#include "library/lecture_folders.h"
#include "platform/json.h"
#include "reels/reel_chooser.h"
#include "support/test_support.h"
#include "reels_test_support.h"
#include "server/test_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace qs;
using qstest::TestServer;
using reelstest::word;

namespace {

// A lecture folder with its metadata; the transcript is handed to the maker.
struct Folder {
    // Held by pointer so that a Folder can be returned and moved while the directory stays where
    // it is; the directory goes when the last owner does.
    std::unique_ptr<QTemporaryDir> dir = std::make_unique<QTemporaryDir>();
    LectureMeta meta;
    Transcript transcript;

    QString folder() const { return dir->path(); }
    // A missing "reels" folder also gives an empty list, so an empty result does not tell whether
    // the folder exists.
    QStringList stills() const
    {
        return QDir(QDir(folder()).filePath("reels")).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    }
};

// A sentence of eight words every 5 s, each on its own topic word.
Folder lecture(double duration, double spokenUntil = -1)
{
    // Without spokenUntil the speech runs to one second before the end: 1500 s give 300 sentences,
    // numbered 0 to 299. With 0 there is no speech at all, since the first sentence would end at 4
    // s.
    Folder l;
    l.meta = LectureMeta(QUuid::createUuid(), "Loops", QDateTime::currentDateTimeUtc(), duration,
                         LectureMeta::State::recorded, CaptionScript::hinglish, "display:1", false, std::nullopt);
    LectureFolders::write(l.meta, l.folder());
    QList<TranscriptWord> words;
    const double until = spokenUntil < 0 ? duration - 1 : spokenUntil;
    for (int s = 0; s * 5.0 + 4 <= until; ++s) {
        for (int k = 0; k < 8; ++k) {
            // The full stop on the eighth word closes the sentence, so sentence n starts at 5n s
            // and ends at 5n + 3.95 s. The topic word changes every six sentences, that is every
            // 30 s.
            const QString text = k == 7 ? QStringLiteral("topic%1.").arg(s / 6) : QStringLiteral("word%1").arg(k);
            words.append(word(text, s * 5.0 + k * 0.5, s * 5.0 + k * 0.5 + 0.45));
        }
    }
    l.transcript = Transcript("test", {{CaptionScript::hinglish, words}}, {});
    return l;
}

// What the renderer was asked for in one call, kept so that a test can look at the requests
// afterwards.
struct StillCall {
    QSize size;
    bool captions;
    double at;
};

// Stands in for the renderer: a flat picture of the asked size.
StillRenderer flatStill(std::shared_ptr<std::vector<StillCall>> calls = {})
{
    // The list is shared with the test, so it can be read after the run. Without a list the
    // renderer draws and records nothing.
    return [calls](const QString &, const RenderPlan &plan, double at, const CancelToken &) {
        if (calls)
            calls->push_back({plan.size.value_or(QSize()), plan.captions.has_value(), at});
        // A plan without a size still gets a small picture, since a null image could pass for a
        // failed still.
        QImage picture(plan.size.value_or(QSize(16, 16)), QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return picture;
    };
}

ServerAccessProvider noServer()
{
    // An empty access means that there is no server to ask, so the stretches are picked on the
    // computer.
    return [] { return std::optional<ServerAccess>(); };
}

ServerAccessProvider serverAt(const TestServer &server)
{
    // The address is copied into the provider, which therefore holds no reference to the server
    // object; the server still has to run while the maker works.
    const QUrl url = server.url();
    return [url] { return std::optional<ServerAccess>(ServerAccess(url, QStringLiteral("s"))); };
}

// Catches ReelError alone, so an exception of another kind reaches the test as a failure. A run
// that succeeds gives "no error", which then shows up in the failed comparison.
std::string reelError(const std::function<void()> &run)
{
    try {
        run();
    } catch (const ReelError &error) {
        return error.message().toStdString();
    }
    return "no error";
}

void expectApart(const QList<ReelClip> &clips)
{
    // Compares each pair once. A clip is its spoken stretch widened by 0.2 s before and 0.4 s
    // after, so the margins are taken off again before the comparison.
    for (qsizetype a = 0; a < clips.size(); ++a)
        for (qsizetype b = a + 1; b < clips.size(); ++b) {
            // The 0.2 s and 0.4 s margins may meet; the spoken stretches never overlap.
            EXPECT_FALSE(overlaps({clips[a].start + 0.2, clips[a].end - 0.4}, {clips[b].start + 0.2, clips[b].end - 0.4}))
                << a << " " << b;
        }
}

// The part of a clip that two separate runs can share: identifiers and the picture paths made from
// them are left out. Times are compared exactly, which holds when both runs do the same sums.
struct Shape {
    double start, end, duration;
    QString title;
    bool operator==(const Shape &) const = default;
};

std::vector<Shape> shapes(const ReelsDocument &document)
{
    std::vector<Shape> result;
    for (const ReelClip &clip : document.clips)
        result.push_back({clip.start, clip.end, clip.duration, clip.title});
    return result;
}

} // namespace

TEST(ReelMaker, ClassesTooShortOrSilent)
{
    // One second below the limit; the length is refused although the class is full of speech.
    Folder short59 = lecture(59);
    ReelMaker maker(noServer(), flatStill());
    EXPECT_EQ(reelError([&] { maker.pickReels(short59.folder(), short59.meta, short59.transcript, {}, {}); }),
              "This class is under a minute, too short for reels.");

    Folder silent = lecture(300, 0);
    EXPECT_EQ(reelError([&] { maker.pickReels(silent.folder(), silent.meta, silent.transcript, {}, {}); }),
              "Reels are cut around what is said, and no speech was heard in this class.");
    // A refused run stops before it creates the "reels" folder.
    for (const Folder *l : {&short59, &silent})
        EXPECT_FALSE(QDir(l->folder()).exists("reels"));

    // Ten seconds of speech are too short for any reel.
    Folder bits = lecture(120, 10);
    EXPECT_EQ(reelError([&] { maker.pickReels(bits.folder(), bits.meta, bits.transcript, {}, {}); }),
              "No more stretches of this class are long enough for a reel.");
}

TEST(ReelMaker, LongClassGetsFiveReelsWithStills)
{
    Folder l = lecture(25 * 60);
    auto calls = std::make_shared<std::vector<StillCall>>();
    std::vector<double> progress;
    ReelMaker maker(noServer(), flatStill(calls));
    const ReelsDocument document = maker.pickReels(
        l.folder(), l.meta, l.transcript, [&](double f) { progress.push_back(f); }, {});

    ASSERT_EQ(document.clips.size(), 5);
    EXPECT_EQ(document.version, 1);
    // What the caller gets and what is read back from disk must be the same.
    EXPECT_EQ(ReelsDocument::read(l.folder()), document);
    for (qsizetype k = 0; k < document.clips.size(); ++k) {
        SCOPED_TRACE(k);
        const ReelClip &clip = document.clips[k];
        if (k > 0) {
            // Clips are stored in the order of the class and not by score.
            EXPECT_LT(document.clips[k - 1].start, clip.start);
        }
        EXPECT_EQ(clip.decision, KeepDecision::undecided);
        EXPECT_EQ(clip.picture, "reels/" + uuidText(clip.id) + ".jpg");
        EXPECT_GT(clip.duration, 0);
        // The playing time may be shorter than the span of class time the clip covers, but not
        // longer.
        EXPECT_LE(clip.duration, clip.end - clip.start + 1e-9);
        EXPECT_GE(clip.end - clip.start, 20);
        EXPECT_FALSE(clip.title.isEmpty());
        QImageReader reader(QDir(l.folder()).filePath(*clip.picture));
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(432, 768));
        // Stops before the list of calls is read past its end. Call k belongs to clip k, so the
        // stills are drawn in the order of the clips.
        ASSERT_LT(size_t(k), calls->size());
        EXPECT_EQ((*calls)[k].size, QSize(432, 768));
        EXPECT_FALSE((*calls)[k].captions);
        // The still is taken three quarters into the playing time: a reel of 40 s gives its
        // picture at 30 s.
        EXPECT_NEAR((*calls)[k].at, 0.75 * clip.duration, 1e-9);
    }
    expectApart(document.clips);
    EXPECT_EQ(l.stills().size(), 5);
    // Choosing the stretches accounts for the first tenth, and the five stills share the rest at
    // 0.18 each. The values are compared without tolerance, so grouping the sum differently in the
    // maker could break this check.
    EXPECT_EQ(progress, (std::vector<double>{0.1, 0.1 + 0.9 / 5, 0.1 + 0.9 * 2 / 5, 0.1 + 0.9 * 3 / 5,
                                             0.1 + 0.9 * 4 / 5, 1.0}));
}

TEST(ReelMaker, ServerStretchesAreToppedUpOnTheComputer)
{
    TestServer server;
    Folder l = lecture(25 * 60);
    const QString longTitle = QString(75, QLatin1Char('T'));
    // "first" and "last" are sentence numbers with both ends included. The class has sentences 0
    // to 299, so 1000 does not exist; sentence 20 alone lasts 3.95 s; and 12 to 17 runs into the
    // accepted 10 to 15. Two usable stretches remain.
    const QJsonArray clips{
        QJsonObject{{"first", 10}, {"last", 15}, {"title", longTitle}}, // 50...79 s
        QJsonObject{{"first", 100}, {"last", 105}, {"title", ""}},      // 500...529 s
        QJsonObject{{"first", 1000}, {"last", 1001}, {"title", "out of range"}},
        QJsonObject{{"first", 20}, {"last", 20}, {"title", "too short"}},
        QJsonObject{{"first", 12}, {"last", 17}, {"title", "overlaps"}},
    };
    server.script({.path = "v1/reels", .json = QJsonObject{{"clips", clips}}});
    ReelMaker maker(serverAt(server), flatStill());
    const ReelsDocument document = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});

    ASSERT_EQ(document.clips.size(), 5);
    expectApart(document.clips);
    int fromServer = 0;
    for (const ReelClip &clip : document.clips) {
        // Sentence 10 starts at 50 s and sentence 100 at 500 s; the margin of 0.2 s moves the
        // clips to 49.8 and 499.8. The first title is cut from 75 to 60 characters, and the empty
        // one is replaced by a title made here.
        if (std::abs(clip.start - 49.8) < 1e-9) {
            EXPECT_EQ(clip.title, QString(60, QLatin1Char('T')));
            ++fromServer;
        } else if (std::abs(clip.start - 499.8) < 1e-9) {
            EXPECT_FALSE(clip.title.isEmpty());
            EXPECT_NE(clip.title, QStringLiteral("out of range"));
            ++fromServer;
        }
        EXPECT_TRUE(clip.picture.has_value());
    }
    EXPECT_EQ(fromServer, 2);

    const QJsonArray logged = server.requests("v1/reels");
    // One exchange serves the run: the server is not asked again for the stretches it failed to
    // supply.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(TestServer::bodyOf(logged[0]).value("count").toInt(), 5);

    // With five reels already there the server is asked for at most eight.
    server.script({.path = "v1/reels", .json = QJsonObject{{"clips", QJsonArray{}}}});
    const ReelsDocument more = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});
    // The server offers nothing this time, so the five new reels come from the computer and join
    // the five already in the folder.
    EXPECT_EQ(more.clips.size(), 10);
    expectApart(more.clips);
    EXPECT_EQ(TestServer::bodyOf(server.requests("v1/reels").last()).value("count").toInt(), 8);

    // Three usable stretches from the server are enough. Titles are cut by whole characters.
    QString emoji;
    // Each of these characters takes two UTF-16 units, so 60 whole characters are 120 units;
    // cutting at 60 units would keep only 30 of them.
    for (int k = 0; k < 75; ++k)
        emoji += QStringLiteral("🙂");
    Folder three = lecture(25 * 60);
    server.script({.path = "v1/reels",
                   .json = QJsonObject{{"clips", QJsonArray{QJsonObject{{"first", 0}, {"last", 5}, {"title", "a"}},
                                                            QJsonObject{{"first", 50}, {"last", 55}, {"title", emoji}},
                                                            QJsonObject{{"first", 90}, {"last", 95}, {"title", "c"}}}}}});
    const ReelsDocument served = maker.pickReels(three.folder(), three.meta, three.transcript, {}, {});
    // A class of this length is worth five reels, yet no top-up follows once three stretches from
    // the server are usable.
    ASSERT_EQ(served.clips.size(), 3);
    EXPECT_EQ(served.clips[0].title, "a");
    // Sentence 0 starts at 0 s, where the margin of 0.2 s has no room, so the clip starts at 0 and
    // not at -0.2.
    EXPECT_EQ(served.clips[0].start, 0);
    EXPECT_EQ(served.clips[1].title, emoji.left(120));
    EXPECT_EQ(served.clips[2].title, "c");
}

TEST(ReelMaker, FailedServerGivesTheSameReelsAsNoServer)
{
    TestServer server;
    Folder alone = lecture(12 * 60);
    Folder failed = lecture(12 * 60);
    failed.transcript = alone.transcript;
    const ReelsDocument expected = ReelMaker(noServer(), flatStill()).pickReels(alone.folder(), alone.meta,
                                                                                alone.transcript, {}, {});
    // Twelve minutes lie between 600 and 1200 s, which asks for four reels.
    ASSERT_EQ(expected.clips.size(), 4);

    server.script({.path = "v1/reels", .status = 500, .body = "x"});
    const ReelsDocument fallback =
        ReelMaker(serverAt(server), flatStill()).pickReels(failed.folder(), failed.meta, failed.transcript, {}, {});
    EXPECT_EQ(shapes(fallback), shapes(expected));
    // An error status is not retried; the computer takes over after the first answer.
    EXPECT_EQ(server.requests("v1/reels").size(), 1);

    // An answer that cannot be read as JSON counts as a failed server too, and the run still ends
    // with reels.
    server.script({.path = "v1/reels", .body = "not json"});
    Folder unreadable = lecture(12 * 60);
    EXPECT_EQ(shapes(ReelMaker(serverAt(server), flatStill())
                         .pickReels(unreadable.folder(), unreadable.meta, unreadable.transcript, {}, {})),
              shapes(expected));
}

TEST(ReelMaker, LaterRunsKeepEarlierReelsUntilNothingIsLeft)
{
    Folder l = lecture(5 * 60);
    ReelMaker maker(noServer(), flatStill());
    ReelsDocument first = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});
    ASSERT_EQ(first.clips.size(), 3);
    // The teacher's decisions and titles stay as they are.
    first.clips[0].decision = KeepDecision::kept;
    first.clips[1].title = QStringLiteral("My title");
    // The edits have to reach the disk, since the next run takes the earlier reels from the folder
    // and is not handed this document.
    first.write(l.folder());

    QList<ReelClip> earlier = first.clips;
    int runs = 0;
    std::string error;
    // At 20 s apiece at most 15 stretches fit into 300 s, and a successful run must add at least
    // one, so 20 runs are more than enough. The limit keeps a maker that goes on succeeding from
    // looping forever.
    while (runs < 20) {
        try {
            const ReelsDocument next = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});
            ++runs;
            EXPECT_GT(next.clips.size(), earlier.size());
            EXPECT_LE(next.clips.size(), earlier.size() + 3);
            // The whole clip is compared, so a changed title, decision or identifier of an earlier
            // reel would fail here.
            for (const ReelClip &clip : earlier)
                EXPECT_TRUE(next.clips.contains(clip)) << clip.title.toStdString();
            expectApart(next.clips);
            earlier = next.clips;
        } catch (const ReelError &e) {
            error = e.message().toStdString();
            break;
        }
    }
    // The message has to come from a later run, after at least one has added reels.
    EXPECT_GE(runs, 1);
    EXPECT_EQ(error, "No more stretches of this class are long enough for a reel.");
    EXPECT_EQ(ReelsDocument::read(l.folder())->clips, earlier);
    // One still for each clip: the failed last run leaves no stray picture and removes none of the
    // earlier ones.
    EXPECT_EQ(l.stills().size(), earlier.size());
}

// The teacher keeps working while a run picks new reels: a title, a decision
// and a deletion made meanwhile all survive the run's write.
TEST(ReelMaker, EditsMadeDuringARunStay)
{
    Folder l = lecture(10 * 60);
    ReelMaker maker(noServer(), flatStill());
    const ReelsDocument first = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});
    ASSERT_GE(first.clips.size(), 3);

    const StillRenderer still = flatStill();
    bool edited = false;
    // The renderer is called after the stretches are chosen and before the result is written, so
    // an edit made here falls into the middle of the run. The flag limits it to the first still.
    ReelMaker editing(noServer(), [&](const QString &m, const RenderPlan &p, double at, const CancelToken &c) {
        if (!edited) {
            // The lock covers reading, changing and writing as one step. It lasts to the end of
            // this block, so it is gone before the still is drawn.
            const auto lock = LectureFolders::lockFolder(l.folder());
            ReelsDocument now = *ReelsDocument::read(l.folder());
            now.clips[0].title = QStringLiteral("Renamed meanwhile");
            now.clips[1].decision = KeepDecision::kept;
            // Removing the third clip after the other two edits leaves the indexes 0 and 1
            // pointing at the clips they were meant for.
            now.clips.removeAt(2);
            now.write(l.folder());
            edited = true;
        }
        return still(m, p, at, c);
    });
    const ReelsDocument second = editing.pickReels(l.folder(), l.meta, l.transcript, {}, {});
    ASSERT_TRUE(edited);
    const ReelsDocument onDisk = *ReelsDocument::read(l.folder());
    // The returned document must hold the merged state, edits included, and not the state from the
    // start of the run.
    EXPECT_EQ(onDisk, second);
    ReelClip renamed = first.clips[0];
    renamed.title = QStringLiteral("Renamed meanwhile");
    ReelClip kept = first.clips[1];
    kept.decision = KeepDecision::kept;
    EXPECT_TRUE(onDisk.clips.contains(renamed));
    EXPECT_TRUE(onDisk.clips.contains(kept));
    EXPECT_FALSE(onDisk.clips.contains(first.clips[2]));
    // The renamed clip may appear once only: adding the copy from the start of the run again would
    // give a second clip with the same identifier.
    EXPECT_EQ(std::count_if(onDisk.clips.begin(), onDisk.clips.end(),
                            [&](const ReelClip &c) { return c.id == first.clips[0].id; }),
              1);
    // One clip was deleted meanwhile, so more than size - 1 means that the run added at least one
    // of its own.
    EXPECT_GT(onDisk.clips.size(), first.clips.size() - 1);
    for (qsizetype i = 1; i < onDisk.clips.size(); ++i)
        EXPECT_LE(onDisk.clips[i - 1].start, onDisk.clips[i].start);
}

// Through a linked "reels" folder the stills and the reels file would land
// outside the class: the run fails and the outside folder stays as it was.
TEST(ReelMaker, ALinkedReelsFolderIsNotWrittenThrough)
{
    Folder l = lecture(5 * 60);
    QTemporaryDir outside;
    // This text is not a reels document, so a reels file written through the link would show as a
    // changed content.
    qstest::writeFile(outside.filePath("reels.json"), "precious");
    ASSERT_TRUE(QFile::link(outside.path(), QDir(l.folder()).filePath("reels")));
    ReelMaker maker(noServer(), flatStill());
    EXPECT_THROW(maker.pickReels(l.folder(), l.meta, l.transcript, {}, {}), FileError);
    // Hidden entries are listed as well, so a temporary file left in the outside folder would be
    // noticed.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"reels.json"});
    EXPECT_EQ(qstest::readFile(outside.filePath("reels.json")), "precious");
}

TEST(ReelMaker, EdgesOfTheClassAndFailedStills)
{
    Folder l = lecture(60, 0);
    // Two sentences come out of these words, because 23.9 to 25.5 s is a pause of 1.6 s. The
    // second holds 39 words and "end.", which just fits the limit of 40 words and keeps it in one
    // piece up to 59.8 s.
    QList<TranscriptWord> words;
    for (int k = 0; k < 30; ++k)
        words.append(word("alpha", 0.1 + k * 0.8, 0.1 + k * 0.8 + 0.6));    // 0.1 ... 23.9
    for (int k = 0; k < 39; ++k)
        words.append(word("beta", 25.5 + k * 0.8, 25.5 + k * 0.8 + 0.6));  // 25.5 ... 56.5
    words.append(word("end.", 56.8, 59.8));
    l.transcript.setWords(words, CaptionScript::hinglish);
    // A still that cannot be drawn costs the clip its picture and not the whole run.
    ReelMaker maker(noServer(), [](const QString &, const RenderPlan &, double, const CancelToken &) -> QImage {
        throw QsError(QStringLiteral("no frame"));
    });
    const ReelsDocument document = maker.pickReels(l.folder(), l.meta, l.transcript, {}, {});
    ASSERT_FALSE(document.clips.isEmpty());
    // The margins would reach from 0.1 - 0.2 to 59.8 + 0.4 s, that is from -0.1 to 60.2; both ends
    // are held inside the class.
    EXPECT_EQ(document.clips.first().start, 0);
    EXPECT_EQ(document.clips.last().end, 60);
    for (const ReelClip &clip : document.clips)
        EXPECT_FALSE(clip.picture.has_value());
    EXPECT_TRUE(l.stills().isEmpty());
}

TEST(ReelMaker, CancelledRunLeavesNothingBehind)
{
    Folder l = lecture(25 * 60);
    CancelSource source;
    const StillRenderer still = flatStill();
    ReelMaker maker(noServer(), [&](const QString &m, const RenderPlan &p, double at, const CancelToken &c) {
        source.cancel(); // after the first still
        return still(m, p, at, c);
    });
    EXPECT_THROW(maker.pickReels(l.folder(), l.meta, l.transcript, {}, source.token()), Cancelled);
    // Both checks count: neither a reels file nor the still already drawn may remain.
    EXPECT_FALSE(ReelsDocument::read(l.folder()).has_value());
    EXPECT_TRUE(l.stills().isEmpty());

    // A cancelled server exchange does not fall back to the computer.
    TestServer server;
    // The answer takes 3 s and the cancel comes after 0.3 s, so it arrives while the maker is
    // waiting for the server.
    server.script({.path = "v1/reels", .json = QJsonObject{{"clips", QJsonArray{}}}, .delayMs = 3000});
    CancelSource early;
    ReelMaker waiting(serverAt(server), flatStill());
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        early.cancel();
    });
    EXPECT_THROW(waiting.pickReels(l.folder(), l.meta, l.transcript, {}, early.token()), Cancelled);
    // A thread must be joined before it is destroyed, or the program ends. The check above is an
    // EXPECT, so this line is reached even when it fails.
    canceller.join();
    EXPECT_FALSE(ReelsDocument::read(l.folder()).has_value());
}


TEST(ReelMaker, ReelsPlayWritingAtNormalSpeed)
{
    // Four seconds of speech, then six of silent writing, every ten seconds.
    Folder l = lecture(300, 0);
    QList<TranscriptWord> words;
    std::vector<InputEvent> events;
    // Rounds start at 0, 10, ... 280 s. The eight words end at 3.95 s of a round, and one stroke
    // fills 4.5 to 9.5 s.
    for (int s = 0; s < 29; ++s) {
        for (int k = 0; k < 8; ++k)
            words.append(word(k == 7 ? QStringLiteral("done.") : QStringLiteral("word%1").arg(k), s * 10.0 + k * 0.5,
                              s * 10.0 + k * 0.5 + 0.45));
        for (double t = s * 10.0 + 4.5; t < s * 10.0 + 9.5; t += 0.1) {
            // The first t comes from the same expression as the one compared with, so the exact
            // comparison holds once per round: one press, then moves, and the release after the
            // loop.
            const InputEvent::Kind kind = t == s * 10.0 + 4.5 ? InputEvent::Kind::down : InputEvent::Kind::move;
            events.push_back(reelstest::event(kind, t, 0.5, 0.5));
        }
        events.push_back(reelstest::event(InputEvent::Kind::up, s * 10.0 + 9.5, 0.5, 0.5));
    }
    l.transcript.setWords(words, CaptionScript::hinglish);
    // The maker receives no events as an argument; it finds the writing through this file in the
    // lecture folder.
    EventLogDocument({1920, 1080}, events).write(QDir(l.folder()).filePath("events.json"));

    const ReelsDocument document = ReelMaker(noServer(), flatStill()).pickReels(l.folder(), l.meta, l.transcript, {}, {});
    ASSERT_EQ(document.clips.size(), 3);
    // Playing time equals the span of the clip, so the silent seconds with writing are neither
    // skipped nor sped up.
    for (const ReelClip &clip : document.clips)
        EXPECT_NEAR(clip.duration, clip.end - clip.start, 1e-6) << clip.start;
}

namespace {

// A plain orange movie with silence, long enough for the class.
void makeMovie(const QString &path, double seconds)
{
    const QString length = QString::number(seconds);
    // The silence has no end of its own, so -t is what stops the movie at the wanted length.
    const qstest::ProcessResult made = qstest::runProgram(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=0xFF8000:s=160x120:r=30:d=" + length, "-f",
                   "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", length, "-c:v", "libx264", "-preset",
                   "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", path});
    // A fatal assertion leaves this function only; the calling test goes on and fails later for
    // want of a movie.
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
}

} // namespace

TEST(ReelMaker, StillsComeFromTheRenderer)
{
    Folder l = lecture(70);
    makeMovie(QDir(l.folder()).filePath(LectureFolders::movieName), 70);
    const ReelsDocument document = ReelMaker(noServer()).pickReels(l.folder(), l.meta, l.transcript, {}, {});
    // Five sentences last 23.95 s, while four reach only 18.95 s. The class has 14 sentences, so
    // two such stretches fit and four sentences are left over, although three reels are wanted.
    ASSERT_EQ(document.clips.size(), 2); // only two 20 s stretches fit in 70 s
    for (const ReelClip &clip : document.clips) {
        SCOPED_TRACE(clip.title.toStdString());
        ASSERT_TRUE(clip.picture.has_value());
        const QImage still(QDir(l.folder()).filePath(*clip.picture));
        ASSERT_EQ(still.size(), QSize(432, 768));
        // The movie's orange shows in the middle of the frame.
        const QColor middle = still.pixelColor(216, 384);
        // Video and JPEG compression shift the colour a little, so the check asks for much red and
        // little blue and not for the exact orange.
        EXPECT_GT(middle.red(), 200);
        EXPECT_LT(middle.blue(), 60);
    }

    // Without a movie the reels come without pictures.
    Folder bare = lecture(70);
    const ReelsDocument plain = ReelMaker(noServer()).pickReels(bare.folder(), bare.meta, bare.transcript, {}, {});
    ASSERT_EQ(plain.clips.size(), 2);
    for (const ReelClip &clip : plain.clips)
        EXPECT_FALSE(clip.picture.has_value());
}

TEST(ReelMaker, QsdevReelsWritesTheReelsOfAFolder)
{
    Folder l = lecture(70);
    makeMovie(QDir(l.folder()).filePath(LectureFolders::movieName), 70);
    // The program works from the folder alone, so the transcript that other tests pass in memory
    // has to be on disk.
    l.transcript.write(l.folder());

    const qstest::ProcessResult run = qstest::runQsdev({"reels", l.folder()});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::optional<ReelsDocument> document = ReelsDocument::read(l.folder());
    ASSERT_TRUE(document.has_value());
    ASSERT_EQ(document->clips.size(), 2);
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The lines come in the order of the clips, starting with the identifier and ending with the
    // title, separated by tabs. What stands between is not checked.
    for (qsizetype k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const ReelClip &clip = document->clips[k];
        EXPECT_TRUE(lines[k].startsWith(uuidText(clip.id) + '\t'));
        EXPECT_TRUE(lines[k].endsWith('\t' + clip.title));
        ASSERT_TRUE(clip.picture.has_value());
        EXPECT_TRUE(QFile::exists(QDir(l.folder()).filePath(*clip.picture)));
    }

    // A failing server is passed over; then nothing of the class is left.
    TestServer server;
    // The first run has used both stretches that fit. The failed server leads to the computer's
    // own search, which finds nothing more, so that message is shown and not the server's.
    server.script({.path = "v1/reels", .status = 503, .body = "busy"});
    const qstest::ProcessResult again =
        qstest::runQsdev({"reels", l.folder(), "--server", server.url().toString(), "--session", "s"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.err.trimmed(), "qsdev reels: No more stretches of this class are long enough for a reel.");
    EXPECT_EQ(server.requests("v1/reels").size(), 1);
    // A call without a folder is a mistake in the arguments and gives 2, while a run that finds no
    // reels gives 1.
    EXPECT_EQ(qstest::runQsdev({"reels"}).exitCode, 2);
}
