/*
 * Exercises the lecture store together with the sample data, transcript parser and simulated
 * processing it relies on. Most store tests build a LectureStore from the samples, an empty list
 * or a temporary library folder, call it, then look the lecture up again by id, while signal spies
 * count how often observers were told. The folder tests also read the files back, so memory and
 * disk are checked separately. Simulated runs are mostly stepped by hand with advance(), which
 * makes each tick predictable; one test lets the event loop drive them instead. The last test runs
 * the command-line tool and checks the listing it prints.
 */
#include "library/lecture_folders.h"
#include "library/lecture_store.h"
#include "library/processing_services.h"
#include "library/reels_document.h"
#include "library/sample_lectures.h"
#include "support/test_support.h"

#include "print_helpers.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qs;

namespace {

// A library folder holding one copy of the fixture lecture.
struct Library {
    // Owns the folder on disk: it is deleted when the Library goes out of scope, so a Library must
    // outlive any store that still reads from or writes to it.
    QTemporaryDir dir;
    QString folder;

    Library()
    {
        // The lecture sits one level below the temporary directory, because showFolder() is given
        // the library root and finds lectures inside it.
        folder = dir.filePath("2026-12-14 10-00");
        for (const QString &name : {QString("meta.json"), QString("notes.json"), QString("reels/reels.json"),
                                    QString("transcript.json"), QString("original.mov")}) {
            // QFile::copy does not create directories, so the parent has to exist first; this
            // matters for reels/reels.json, which sits in a subfolder.
            QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path());
            QFile::copy(qstest::fixturePath("lib-lecture/" + name), QDir(folder).filePath(name));
        }
    }
};

// Builds a lecture with a fresh id and a title, leaving everything else at its default so that a
// test sets just the field it is about.
Lecture plain(const QString &title)
{
    Lecture l;
    l.id = QUuid::createUuid();
    l.title = title;
    return l;
}

} // namespace

TEST(LectureStore, StartsWithSamplesOrTheGivenList)
{
    LectureStore samples;
    EXPECT_EQ(samples.lectures().size(), 6);
    EXPECT_EQ(samples.account(), sampleAccount());
    EXPECT_FALSE(samples.root());
    // One sample has processing status, yet no simulation runs for it: the status alone does not
    // start a timer.
    EXPECT_EQ(samples.simulationCount(), 0);
    LectureStore none(QList<Lecture>{});
    EXPECT_TRUE(none.lectures().isEmpty());
    // Both temporaries live until the comparison ends, so different addresses prove two separate
    // stores rather than one shared instance.
    EXPECT_NE(LectureStore::empty().get(), LectureStore::empty().get());
    EXPECT_EQ(LectureStore::preview()->lectures().size(), 6);
}

TEST(LectureStore, LookupsReelsAndNotes)
{
    LectureStore store;
    const auto &lectures = store.lectures();
    EXPECT_EQ(store.lecture(lectures[2].id)->title, "SQL joins in 20 minutes");
    EXPECT_FALSE(store.lecture(QUuid::createUuid()));
    const auto reels = store.allReels();
    ASSERT_EQ(reels.size(), 12);
    EXPECT_EQ(reels[0].lecture.title, lectures[0].title);
    // Reels are listed in lecture order. The first lecture fills indexes 0 to 3 and the second has
    // none, so index 4 is the first reel of the third lecture.
    EXPECT_EQ(reels[4].lecture.title, "SQL joins in 20 minutes");
    EXPECT_EQ(reels[4].reel.title, "INNER JOIN in one diagram");
    QStringList withNotes;
    for (const Lecture &l : store.lecturesWithNotes())
        withNotes.append(l.title);
    EXPECT_EQ(withNotes, QStringList({"Recursion: notes for tomorrow", "SQL joins in 20 minutes",
                                      "Trigonometry basics", "Chemical bonding: one quick doubt"}));

    // A page count without any sections is not enough to be listed among the lectures with notes.
    Lecture pagesOnly = plain("pages only");
    pagesOnly.notesPageCount = 3;
    LectureStore other(QList<Lecture>{pagesOnly});
    EXPECT_TRUE(other.lecturesWithNotes().isEmpty());
    EXPECT_TRUE(other.allReels().isEmpty());
}

TEST(LectureStore, UpdateNotifiesOnceAndUnknownIdsNotAtAll)
{
    LectureStore store;
    QSignalSpy changed(&store, &LectureStore::lecturesChanged);
    bool called = false;
    // An unknown id still returns true: the result reports whether saving failed, and here there
    // was nothing to save. The callback must not run and no signal is sent.
    EXPECT_TRUE(store.update(QUuid::createUuid(), [&](Lecture &) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(changed.count(), 0);
    const QUuid id = store.lectures()[1].id;
    store.update(id, [](Lecture &l) { l.title = "Renamed"; });
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.lecture(id)->title, "Renamed");
    // The store does not compare before and after, so a callback that changes nothing still
    // notifies.
    store.update(id, [](Lecture &) {});
    EXPECT_EQ(changed.count(), 2);
}

TEST(LectureStore, DecisionsToggle)
{
    LectureStore store;
    // A copy, not a reference, so it keeps the original reels as the baseline for the comparison
    // at the end of the test.
    const Lecture first = store.lectures()[0];
    const QUuid reel = first.reels[2].id; // undecided
    // Looks the lecture up again on every call, since the copy above does not follow changes in
    // the store.
    const auto decision = [&] { return store.lecture(first.id)->reels[2].decision; };
    store.setDecision(KeepDecision::kept, reel, first.id);
    EXPECT_EQ(decision(), KeepDecision::kept);
    // Repeating the current decision clears it: kept, then kept again, gives undecided. A
    // different decision replaces the old one directly, as the kept to discarded step shows.
    store.setDecision(KeepDecision::kept, reel, first.id);
    EXPECT_EQ(decision(), KeepDecision::undecided);
    store.setDecision(KeepDecision::kept, reel, first.id);
    store.setDecision(KeepDecision::discarded, reel, first.id);
    EXPECT_EQ(decision(), KeepDecision::discarded);
    QSignalSpy changed(&store, &LectureStore::lecturesChanged);
    // With a known lecture but an unknown reel, the change signal is still sent once although no
    // reel changes.
    store.setDecision(KeepDecision::kept, QUuid::createUuid(), first.id);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.lecture(first.id)->reels, [&] {
        Lecture l = first;
        l.reels[2].decision = KeepDecision::discarded;
        return l.reels;
    }());
}

TEST(LectureStore, DecisionsAreWrittenBackToTheFolder)
{
    Library library;
    LectureStore store(QList<Lecture>{});
    store.showFolder(library.dir.path());
    ASSERT_EQ(store.lectures().size(), 1);
    const Lecture lecture = store.lectures()[0];
    EXPECT_TRUE(store.setDecision(KeepDecision::discarded, lecture.reels[0].id, lecture.id));
    // Reads the reels file directly instead of asking the store, which proves the decision reached
    // the disk.
    EXPECT_EQ(ReelsDocument::read(library.folder)->clips[0].decision, KeepDecision::discarded);

    // A write that fails (also for the super-user): the change stays, the store
    // says so and the file keeps its bytes.
    const QByteArray metaBefore = qstest::readFile(QDir(library.folder).filePath("meta.json"));
    // Starts as true so that the later check passes only if update() really returned false.
    bool saved = true;
    {
        // The guard lives just for this block, so the restriction covers the update and is gone
        // before the file is read back.
        const qstest::NoFileGrowth full;
        saved = store.update(lecture.id, [](Lecture &l) { l.title = "New title"; });
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(store.lecture(lecture.id)->title, "New title");
    EXPECT_EQ(qstest::readFile(QDir(library.folder).filePath("meta.json")), metaBefore);
}

TEST(LectureStore, ShowFolderSignsOutOnlyTheFirstTime)
{
    Library library;
    LectureStore store(QList<Lecture>{});
    QSignalSpy changed(&store, &LectureStore::lecturesChanged);
    store.showFolder(library.dir.path());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.root(), library.dir.path());
    EXPECT_FALSE(store.account().isSignedIn());
    // Signing in between two showFolder() calls tells the cases apart: the first call replaced the
    // account with a signed-out one, the second must leave this one alone.
    Account teacher(QString("asha@example.com"));
    store.setAccount(teacher);
    store.showFolder(library.dir.path());
    EXPECT_EQ(store.account(), teacher);
    // The second argument names a lecture folder to leave out. It is the only one in the library,
    // so the list becomes empty.
    store.showFolder(library.dir.path(), library.folder);
    EXPECT_TRUE(store.lectures().isEmpty());
    // Going back to the samples clears the root and restores the sample account, so the next
    // showFolder() counts as a first one and signs out again.
    store.showSampleData();
    EXPECT_EQ(store.account(), sampleAccount());
    EXPECT_FALSE(store.root());
    EXPECT_EQ(store.lectures().size(), 6);
    store.showFolder(library.dir.path());
    EXPECT_FALSE(store.account().isSignedIn());
}

TEST(LectureStore, CancelRemovesWithOneNotification)
{
    LectureStore store;
    QSignalSpy changed(&store, &LectureStore::lecturesChanged);
    const QUuid id = store.lectures()[3].id;
    // Cancelling removes the lecture from the list altogether, and the removal must arrive as one
    // signal, not one for stopping and another for removing.
    store.cancelProcessing(id);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store.lectures().size(), 5);
    // Unlike update(), remove() notifies even when the id is unknown and the list stays the same.
    store.remove(QUuid::createUuid());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(store.lectures().size(), 5);
}

TEST(SampleLectures, TheSixLecturesAndTheirDates)
{
    // A fixed time makes the dates exact: the samples are placed relative to it, from 10:30 the
    // same day back to 17:00 six days earlier.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
    const QList<Lecture> a = sampleLectures(now);
    const QList<Lecture> b = sampleLectures(now);
    ASSERT_EQ(a.size(), 6);
    struct Row {
        const char *title;
        QDateTime at;
        double duration;
        int sections, reels, scripts, pages;
    };
    const Row rows[] = {
        {"Recursion: notes for tomorrow", QDateTime(QDate(2026, 12, 16), QTime(10, 30)), 2712, 5, 4, 3, 6},
        {"Class 11 Physics: Newton's laws", QDateTime(QDate(2026, 12, 16), QTime(8, 5)), 3160, 0, 0, 1, 0},
        {"SQL joins in 20 minutes", QDateTime(QDate(2026, 12, 15), QTime(18, 5)), 1278, 2, 3, 1, 3},
        {"Trigonometry basics", QDateTime(QDate(2026, 12, 13), QTime(9, 15)), 2285, 2, 5, 1, 4},
        {"Big-O for interview prep", QDateTime(QDate(2026, 12, 12), QTime(20, 40)), 1904, 0, 0, 1, 0},
        {"Chemical bonding: one quick doubt", QDateTime(QDate(2026, 12, 10), QTime(17, 0)), 52, 1, 0, 1, 1},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(rows[i].title);
        const Lecture &l = a[i];
        EXPECT_EQ(l.title, rows[i].title);
        EXPECT_EQ(l.recordedAt, rows[i].at);
        EXPECT_EQ(l.duration, rows[i].duration);
        EXPECT_EQ(l.sections.size(), rows[i].sections);
        EXPECT_EQ(l.reels.size(), rows[i].reels);
        EXPECT_EQ(int(l.transcripts.size()), rows[i].scripts);
        EXPECT_EQ(l.notesPageCount, rows[i].pages);
        EXPECT_FALSE(l.folder);
        EXPECT_FALSE(l.isTranscribed);
        // Two calls give the same content under new lecture ids, so a lecture id must not be kept
        // from one call to the next. Reels and sections still compare equal.
        EXPECT_NE(l.id, b[i].id);
        EXPECT_EQ(l.reels, b[i].reels);
        EXPECT_EQ(l.sections, b[i].sections);
    }
    EXPECT_EQ(a[1].status, LectureStatus::processing(ProcessingStep::findingBoard, 0.42, 6));
    EXPECT_EQ(a[4].status, LectureStatus::failed(ProcessingStep::cuttingReels, FailureReason::renderFailed));
    EXPECT_TRUE(a[5].isVeryShort());
    EXPECT_EQ(a[3].notesMode, NotesMode::basic);
    EXPECT_EQ(a[0].reels[0].captions.at(CaptionScript::hindi), QString::fromUtf8("base case के बिना recursion कभी रुकेगा नहीं"));
    EXPECT_EQ(a[0].transcripts.at(CaptionScript::english)[3].start, 1450);
}

TEST(SampleTranscript, ParsesWordsFillersAndPauses)
{
    // Only the first paragraph is given a start time. The others fall back to 300 seconds times
    // their position, so the second starts at 300 and the fifth at 1200.
    const auto p = SampleTranscript::parse({"one _two_ [1.5] three", "a", "b", "c", "fifth"}, {10});
    ASSERT_EQ(p.size(), 5);
    // Each word lasts 0.38 seconds and a bracketed number is a pause of that many seconds. From
    // 10, two words end at 10.76, the pause runs to 12.26 and the last word ends at 12.64.
    const QList<TranscriptToken> expected{
        TranscriptToken::word(0, "one", 10, 10.38, false), TranscriptToken::word(1, "two", 10.38, 10.76, true),
        TranscriptToken::pause(2, 10.76, 1.5), TranscriptToken::word(3, "three", 12.26, 12.64, false)};
    ASSERT_EQ(p[0].tokens.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(p[0].tokens[i].kind, expected[i].kind);
        EXPECT_EQ(p[0].tokens[i].index, expected[i].index);
        EXPECT_EQ(p[0].tokens[i].text, expected[i].text);
        // Times are sums of fractions such as 0.38 that binary floating point cannot hold exactly,
        // hence the tolerance.
        EXPECT_NEAR(p[0].tokens[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(p[0].tokens[i].end, expected[i].end, 1e-9);
        EXPECT_EQ(p[0].tokens[i].isFiller, expected[i].isFiller);
        EXPECT_EQ(p[0].tokens[i].duration, expected[i].duration);
    }
    EXPECT_EQ(p[1].start, 300);
    EXPECT_EQ(p[4].start, 1200);
    EXPECT_EQ(p[4].id, 4);
    // Token indexes run on through the whole transcript: four in the first paragraph, one in each
    // of the next three, so the fifth starts at 7.
    EXPECT_EQ(p[4].tokens[0].index, 7);

    // Malformed markup must not be lost or crash the parser. Brackets without a number stay as
    // words, a single underscore is dropped without marking a filler, and a bare pair gives a
    // filler with empty text.
    const auto odd = SampleTranscript::parse("[soon] _lonely [] __", {});
    ASSERT_EQ(odd[0].tokens.size(), 4);
    EXPECT_EQ(odd[0].tokens[0].text, "[soon]");
    EXPECT_TRUE(odd[0].tokens[0].isWord());
    EXPECT_EQ(odd[0].tokens[1].text, "lonely");
    EXPECT_FALSE(odd[0].tokens[1].isFiller);
    EXPECT_EQ(odd[0].tokens[2].text, "[]");
    EXPECT_TRUE(odd[0].tokens[3].isFiller);
    EXPECT_EQ(odd[0].tokens[3].text, "");
}

TEST(SimulatedProcessing, AddedRecordingWalksToReadyInAHundredTicks)
{
    LectureStore store(QList<Lecture>{});
    QSignalSpy finished(&store, &LectureStore::lectureProcessingFinished);
    QSignalSpy changed(&store, &LectureStore::lecturesChanged);
    // Adding a recording also starts its simulation. Nothing in this test runs the event loop, so
    // progress comes from the advance() calls alone.
    const QUuid id = store.addRecordedLecture("", 45);
    EXPECT_EQ(changed.count(), 1);
    const Lecture added = *store.lecture(id);
    EXPECT_EQ(added.title, "Untitled class");
    EXPECT_EQ(added.status, LectureStatus::processing(ProcessingStep::transcribing, 0, 1));
    EXPECT_EQ(added.sections.size(), 5);
    EXPECT_EQ(added.topic, BoardTopic::recursion);
    EXPECT_TRUE(store.isSimulating(id));
    // The first estimate depends on the recording's length: 45 seconds gives 1 minute, an hour
    // gives 15.
    EXPECT_EQ(store.lecture(store.addRecordedLecture("Long", 3600))->status.minutesLeft, 15);

    struct Seen {
        int tick;
        ProcessingStep step;
        int minutesLeft;
    };
    // A run takes 100 ticks, 25 for each of four steps. From the first tick the estimate is the
    // remaining share of ten minutes, rounded up: at tick 25, 7.5 becomes 8, and at tick 99, 0.1
    // becomes 1.
    const Seen checks[] = {{1, ProcessingStep::transcribing, 10},
                           {25, ProcessingStep::findingBoard, 8},
                           {50, ProcessingStep::writingNotes, 5},
                           {75, ProcessingStep::cuttingReels, 3},
                           {99, ProcessingStep::cuttingReels, 1}};
    int tick = 0;
    for (const Seen &c : checks) {
        SCOPED_TRACE(c.tick);
        // The tick counter carries over between rows, so each row continues the same run instead
        // of starting again.
        while (tick < c.tick) {
            store.advance(id);
            ++tick;
        }
        const LectureStatus s = store.lecture(id)->status;
        ASSERT_TRUE(s.isProcessing());
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.minutesLeft, c.minutesLeft);
    }
    EXPECT_EQ(finished.count(), 0);
    // This is the hundredth tick, which makes the lecture ready, emits the finished signal and
    // drops the simulation. One more advance() must not emit it again.
    store.advance(id);
    EXPECT_EQ(store.lecture(id)->status, LectureStatus::ready());
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished[0][0].value<QUuid>(), id);
    EXPECT_FALSE(store.isSimulating(id));
    store.advance(id);
    EXPECT_EQ(finished.count(), 1);
}

TEST(SimulatedProcessing, RunsOnTheTimerAndEndsWithTheStore)
{
    auto store = std::make_unique<LectureStore>(QList<Lecture>{});
    QSignalSpy finished(store.get(), &LectureStore::lectureProcessingFinished);
    const QUuid id = store->addRecordedLecture("Timed", 120);
    store->simulateProcessing(id, 0.001);
    // Starting a simulation that is already running must not add a second one for the same
    // lecture.
    store->simulateProcessing(id, 0.001);
    EXPECT_EQ(store->simulationCount(), 1);
    // Waiting on the spy runs the event loop, which is what lets the timer fire here.
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_EQ(store->lecture(id)->status, LectureStatus::ready());
    EXPECT_EQ(store->simulationCount(), 0);

    // Released mid-run: nothing is posted afterwards.
    const QUuid again = store->addRecordedLecture("Again", 120);
    // The guarded pointer becomes null when the store is destroyed. The wait after the reset gives
    // any leftover timer event the chance to show up.
    QPointer<QObject> timerOwner = store.get();
    store->simulateProcessing(again, 0.001);
    store.reset();
    QTest::qWait(30);
    EXPECT_TRUE(timerOwner.isNull());
}

TEST(SimulatedProcessing, RetryRestartsAFailedLecture)
{
    LectureStore store;
    const QUuid failed = store.lectures()[4].id;
    store.retry(failed);
    EXPECT_EQ(store.lecture(failed)->status, LectureStatus::processing(ProcessingStep::transcribing, 0, 6));
    EXPECT_TRUE(store.isSimulating(failed));
    store.advance(failed);
    // The fraction covers the whole run, not the current step: one tick of 100 gives 0.01, where
    // one of the step's 25 would give 0.04.
    EXPECT_EQ(store.lecture(failed)->status, LectureStatus::processing(ProcessingStep::transcribing, 0.01, 10));

    // An unknown lecture's timer stops at its first tick.
    const QUuid unknown = QUuid::createUuid();
    // retry() does not check that the lecture exists, so a simulation is registered for the id
    // until advance() finds no lecture and ends it.
    store.retry(unknown);
    EXPECT_TRUE(store.isSimulating(unknown));
    store.advance(unknown);
    EXPECT_FALSE(store.isSimulating(unknown));
    // The processing sample without a timer moves only after a retry; cancel ends a run.
    store.cancelProcessing(failed);
    EXPECT_FALSE(store.isSimulating(failed));
    EXPECT_FALSE(store.lecture(failed));
}

TEST(ProcessingStages, EqualityComparesCaseAndFraction)
{
    EXPECT_EQ(TranscriptionStage::cuttingReels(0.5), TranscriptionStage::cuttingReels(0.5));
    // The fraction is the same on both sides, so only the stage can make them differ; the next
    // line varies the fraction alone.
    EXPECT_NE(TranscriptionStage::cuttingReels(0.5), TranscriptionStage::findingBoard(0.5));
    EXPECT_NE(TranscriptionStage::transcribing(0.2), TranscriptionStage::transcribing(0.3));
    EXPECT_EQ(TranscriptionStage::loadingModel(), TranscriptionStage::loadingModel());
    EXPECT_NE(TranscriptionStage::loadingModel(), TranscriptionStage::writingNotes());
}

TEST(SampleLectures, QsdevListsTheSix)
{
    const auto result = qstest::runQsdev({"samples"});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    // Output ending in a newline would otherwise yield an extra empty entry and break the count of
    // six.
    const QStringList lines = QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(lines[0].startsWith("Recursion: notes for tomorrow\tToday, "));
    EXPECT_TRUE(lines[0].endsWith("5 sections\t4 reels\t6 pages\thinglish,hindi,english"));
    // The 52-second sample checks that seconds are printed as minutes and seconds, and that the
    // counts keep the plural word even for one.
    EXPECT_TRUE(lines[5].contains("\t0:52\tready\t1 sections\t0 reels"));
}
