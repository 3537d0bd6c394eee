/*
 * Builds a library full of FIFOs and links to /dev/zero and checks that a scan still finishes
 * within a second and lists what is readable. Opening a FIFO for reading blocks while it has no
 * writer, and /dev/zero has no end, so a scan that read them like plain files would hang.
 */
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "support/endless_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qs;
using namespace std::chrono_literals;

namespace {

const QDateTime kDay(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc());

// The minute shifts the recording time, which fixes the order of the scan: a higher minute is
// newer and comes earlier.
QString makeLecture(const QString &library, const QString &name, int minute,
                    LectureMeta::State state = LectureMeta::State::recorded)
{
    const QString folder = QDir(library).filePath(name);
    QDir().mkpath(folder);
    LectureFolders::write(LectureMeta(QUuid::createUuid(), name, kDay.addSecs(60 * minute), 120, state,
                                      CaptionScript::hinglish, "Display 1", false, std::nullopt),
                          folder);
    return folder;
}

} // namespace

// FIFOs and links to /dev/zero under every name the scan reads: each costs only
// its own entry, and the scan lists the rest at once.
TEST(LectureFolderScan, FilesThatNeverEndCostOnlyTheirEntry)
{
    QTemporaryDir dir;
    const QString library = dir.path();
    // FIFO paths are collected so that the time-limited run below gets the list of them.
    QStringList fifos;
    const auto fifo = [&](const QString &path) {
        qstest::makeFifo(path);
        fifos << path;
    };

    qstest::writeFile(QDir(makeLecture(library, "good", 0)).filePath("original.mov"), {});
    for (const char *name : {"fifo meta", "zero meta"}) {
        const QString folder = QDir(library).filePath(name);
        QDir().mkpath(folder);
        qstest::writeFile(QDir(folder).filePath("original.mov"), {});
    }
    fifo(QDir(library).filePath("fifo meta/meta.json"));
    qstest::linkToZero(QDir(library).filePath("zero meta/meta.json"));

    // Unfinished recordings have their movie opened for its duration.
    fifo(QDir(makeLecture(library, "fifo movie", 1, LectureMeta::State::recording)).filePath("original.mov"));
    qstest::linkToZero(
        QDir(makeLecture(library, "zero movie", 2, LectureMeta::State::recording)).filePath("original.mov"));

    // Here the metadata and the movie are fine, so the lecture must be listed, with its
    // transcript, notes and reels left empty.
    const QString documents = makeLecture(library, "endless documents", 3);
    qstest::writeFile(QDir(documents).filePath("original.mov"), {});
    fifo(QDir(documents).filePath(Transcript::fileName));
    qstest::linkToZero(QDir(documents).filePath(NotesDocument::fileName));
    QDir(documents).mkpath("reels");
    fifo(QDir(documents).filePath(ReelsDocument::fileName));

    fifo(QDir(library).filePath("pipe"));
    qstest::linkToZero(QDir(library).filePath("zero"));

    QList<Lecture> lectures;
    // Looking at each lecture belongs inside the timed part, since parts read on first use could
    // block here instead of in scan.
    const auto scanAndLook = [&] {
        lectures = LectureFolders::scan(library);
        for (const Lecture &l : lectures) // the parts read on first use
            EXPECT_FALSE(l.isTranscribed || !l.transcripts.empty() || l.fillerSavings != 0) << l.title.toStdString();
    };
    EXPECT_TRUE(qstest::finishesWithin(1s, scanAndLook, fifos));
    // Two survive, and minute 3 comes before minute 0. The entries with endless metadata or an
    // endless movie are left out.
    ASSERT_EQ(lectures.size(), 2);
    EXPECT_EQ(lectures[0].title, "endless documents");
    EXPECT_TRUE(lectures[0].sections.isEmpty());
    EXPECT_TRUE(lectures[0].reels.isEmpty());
    EXPECT_EQ(lectures[1].title, "good");
    // The unreadable movie gave no duration, so the metadata was not repaired to recorded.
    EXPECT_EQ(LectureFolders::meta(QDir(library).filePath("fifo movie"))->state, LectureMeta::State::recording);
}
