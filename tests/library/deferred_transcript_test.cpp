/*
 * Checks that a lecture from a folder scan equals one built by reading its documents straight
 * away, and that copies of it can be read from several threads and edited independently. The
 * helpers write a lecture folder with sample documents, the scan loads it, and foldedAtOnce reads
 * the same folder again to build the expected value. Documents must therefore be written before
 * the scan, and the temporary folder must last as long as anything still reads from it.
 */
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "support/test_support.h"

#include "print_helpers.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

using namespace qs;

namespace {

const QDateTime kDay(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc());

QString makeLecture(const QString &library, const QString &name)
{
    const QString folder = QDir(library).filePath(name);
    QDir().mkpath(folder);
    LectureFolders::write(LectureMeta(QUuid::createUuid(), name, kDay, 600, LectureMeta::State::recorded,
                                      CaptionScript::hindi, "Display 1", true, std::nullopt),
                          folder);
    // The movie has no bytes; the length of 600 seconds is stated in the metadata above.
    qstest::writeFile(QDir(folder).filePath("original.mov"), {});
    return folder;
}

// Two scripts, fillers, pauses long and short, and sentences that end.
Transcript sampleTranscript()
{
    QList<TranscriptWord> hinglish;
    QList<TranscriptWord> hindi;
    for (int i = 0; i < 240; ++i) {
        // Words start 2 s apart, and every 17th is 1.5 s late: word 16 ends at 32.4 and word 17
        // starts at 35.5 instead of 34, a gap of 3.1 s instead of 1.6. The delay stays under 2 s
        // minus the 0.4 s word length, so words never overlap.
        const double t = i * 2.0 + (i % 17 == 0 ? 1.5 : 0);
        const QString end = i % 9 == 8 ? "." : "";
        // Every 11th word is a filler, and some also close a sentence: word 44 becomes "umm."
        // because 44 % 9 is 8. The Hindi list has the same times but marks no fillers.
        hinglish.append({(i % 11 == 0 ? "umm" : QString("shabd%1").arg(i % 23)) + end, t, t + 0.4, i % 11 == 0});
        hindi.append({QString::fromUtf8("शब्द") + QString::number(i % 23) + end, t, t + 0.4, false});
    }
    return Transcript("large-v3", {{CaptionScript::hinglish, hinglish}, {CaptionScript::hindi, hindi}},
                      {{30, 1.5}, {90, 0.2}, {200, 3}});
}

ReelsDocument sampleReels()
{
    QList<ReelClip> clips;
    // The clips cover 0 to 40, 100 to 140 and 200 to 240 s, all inside the sample speech, which
    // ends at 478.4 s.
    for (int r = 0; r < 3; ++r)
        clips.append(ReelClip{QUuid::createUuid(), QString("Reel %1").arg(r), r * 100.0, r * 100.0 + 40, 38,
                              KeepDecision::kept, std::nullopt});
    return ReelsDocument(clips);
}

// What the scan once built: every document read and folded at once.
Lecture foldedAtOnce(const Lecture &scanned)
{
    // Identity and metadata are copied from the scanned lecture, so comparing the two says nothing
    // about them; it tests what the documents below contribute. The scanned transcripts, sections
    // and reels are not touched here.
    Lecture l(scanned.id, scanned.title, scanned.recordedAt, scanned.duration, scanned.status, scanned.topic,
              NotesMode::ai, scanned.script, {}, {}, {}, 0, false, 0, scanned.folder, scanned.sourceName,
              scanned.inputLogged);
    const auto transcript = Transcript::read(*scanned.folder);
    if (transcript)
        l.apply(*transcript);
    if (const auto notes = NotesDocument::read(*scanned.folder))
        l.apply(*notes);
    // Reels are applied even when no transcript could be read, which is the case for the damaged
    // and missing ones.
    if (const auto reels = ReelsDocument::read(*scanned.folder))
        l.apply(*reels, transcript);
    return l;
}

} // namespace

TEST(LectureFolderScan, TranscriptPartsReadLaterEqualThoseFoldedAtOnce)
{
    QTemporaryDir dir;
    const QString full = makeLecture(dir.path(), "full");
    sampleTranscript().write(full);
    NotesDocument(NotesMode::basic, CaptionScript::hindi,
                  {NotesSection{QUuid::createUuid(), "Heading", {"Point"}, 0, 300, BoardTopic::empty, {}}}, false, 2)
        .write(full);
    sampleReels().write(full);
    const QString damaged = makeLecture(dir.path(), "damaged");
    // The JSON stops in the middle of an object, so it cannot be parsed. The lecture must still
    // appear in the scan with its reels.
    qstest::writeFile(QDir(damaged).filePath(Transcript::fileName), "{\"version\": 1, \"words\": ");
    sampleReels().write(damaged);
    const QString none = makeLecture(dir.path(), "none");
    sampleReels().write(none);

    const QList<Lecture> lectures = LectureFolders::scan(dir.path());
    ASSERT_EQ(lectures.size(), 3);
    for (const Lecture &l : lectures) {
        SCOPED_TRACE(l.title.toStdString());
        const Lecture expected = foldedAtOnce(l);
        // The parts are compared one by one before the whole, so that a failure names the part
        // that differs.
        EXPECT_EQ(l.isTranscribed, expected.isTranscribed);
        EXPECT_EQ(double(l.fillerSavings), double(expected.fillerSavings));
        EXPECT_EQ(l.transcripts.get(), expected.transcripts.get());
        // A size mismatch has to stop the test, since the loop indexes both lists.
        ASSERT_EQ(l.reels.size(), expected.reels.size());
        for (qsizetype r = 0; r < l.reels.size(); ++r)
            EXPECT_EQ(l.reels[r].captions.get(), expected.reels[r].captions.get());
        EXPECT_TRUE(l == expected);
    }
    const Lecture &transcribed = lectures[0].title == "full" ? lectures[0] : lectures[1];
    ASSERT_EQ(transcribed.title, "full");
    EXPECT_TRUE(transcribed.isTranscribed);
    EXPECT_EQ(transcribed.transcripts.size(), 2u);
    EXPECT_GT(transcribed.fillerSavings, 0);
    // The second reel starts at 100 s, exactly where word 50 begins, so it has speech to caption.
    EXPECT_EQ(transcribed.reels[1].captions.count(CaptionScript::hindi), 1u);
    EXPECT_EQ(transcribed.sections.size(), 1);
}

TEST(LectureFolderScan, CopiesShareTheReadAndKeepTheirOwnChanges)
{
    QTemporaryDir dir;
    const QString folder = makeLecture(dir.path(), "one");
    sampleTranscript().write(folder);
    sampleReels().write(folder);
    const Lecture scanned = LectureFolders::scan(dir.path()).value(0);
    const Lecture expected = foldedAtOnce(scanned);

    // Copies on several threads ask at once; each sees the whole value.
    std::vector<Lecture> copies(6, scanned);
    // Nothing has asked the scanned lecture for its transcripts or captions yet, so the first
    // requests come from these threads, competing with each other.
    std::vector<std::thread> threads;
    // Sized in advance so that each thread writes only its own element and no lock is needed.
    std::vector<int> paragraphs(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i)
        threads.emplace_back([&, i] {
            paragraphs[i] = int(copies[i].transcripts.at(CaptionScript::hinglish).size());
            (void)copies[i].reels.at(0).captions.size();
        });
    // Joining comes before the results are read, and a thread still joinable when destroyed would
    // end the program.
    for (std::thread &t : threads)
        t.join();
    for (const int n : paragraphs)
        EXPECT_EQ(n, expected.transcripts.at(CaptionScript::hinglish).size());

    // Each kind of part is changed in a copy: cleared, overwritten, or edited inside a reel.
    Lecture changed = scanned;
    changed.transcripts.clear();
    changed.isTranscribed = false;
    changed.fillerSavings = 4;
    // The sample transcript has no English, so this adds a new key, and finding none in the
    // scanned lecture later shows that the edit stayed in the copy.
    changed.reels[0].captions[CaptionScript::english] = "edited";
    EXPECT_TRUE(changed.transcripts.empty());
    EXPECT_FALSE(changed.isTranscribed);
    EXPECT_EQ(changed.fillerSavings, 4);
    EXPECT_TRUE(scanned == expected) << "the scanned lecture keeps its values";
    EXPECT_EQ(scanned.reels[0].captions.count(CaptionScript::english), 0u);
    EXPECT_FALSE(changed == scanned);
}
