/*
 * Exercises the life of lecture folders on disk: creating and naming them, writing and reading
 * meta.json, scanning a library into Lecture values, saving edits back, and locking. The usual
 * path is to build a library in a temporary folder, scan it, change files or the lecture, and then
 * read the files again. Saves are judged by file contents or inode numbers, so that an untouched
 * file can be told from one replaced with the same bytes. Near the end, the qsdev tool is run and
 * its output checked, in part against committed files.
 */
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"
#include "platform/json.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include "print_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/stat.h>

using namespace qs;

namespace {

// The duration of 120 seconds differs from that of the one-second fixture movie, so a repaired
// duration can be recognised.
LectureMeta metaFor(const QString &title, const QDateTime &at, LectureMeta::State state = LectureMeta::State::recorded)
{
    return LectureMeta(QUuid::createUuid(), title, at, 120, state, CaptionScript::hinglish, "Display 1", true,
                       std::nullopt);
}

const QDateTime kDay(QDate(2026, 12, 14), QTime(10, 0), QTimeZone::utc());

// A lecture folder with "meta.json" and, unless told otherwise, an empty "original.mov".
QString makeLecture(const QString &library, const QString &name, const LectureMeta &meta, bool movie = true)
{
    const QString folder = QDir(library).filePath(name);
    QDir().mkpath(folder);
    LectureFolders::write(meta, folder);
    // An empty movie is enough for a finished recording to be listed; one in the recording state
    // needs a movie with a readable duration.
    if (movie)
        qstest::writeFile(QDir(folder).filePath("original.mov"), {});
    return folder;
}

// Gives 0 when stat fails, so two missing files would compare as equal; callers make sure the
// files exist first.
ino_t inodeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList titles(const QList<Lecture> &lectures)
{
    QStringList list;
    for (const Lecture &l : lectures)
        list.append(l.title);
    return list;
}

bool haveFfmpeg() { return !QStandardPaths::findExecutable("ffmpeg").isEmpty(); }

} // namespace

TEST(LectureFolders, CreateNamesByTheMinuteAndCountsOn)
{
    QTemporaryDir dir;
    const QString library = QDir(dir.path()).filePath("not/yet/there");
    // The 59 seconds are cut off, not rounded up to 09-08.
    const QDateTime at = QDateTime(QDate(2026, 3, 4), QTime(9, 7, 59)).toLocalTime();
    EXPECT_EQ(QFileInfo(LectureFolders::create(library, at)).fileName(), "2026-03-04 09-07");
    EXPECT_EQ(QFileInfo(LectureFolders::create(library, at)).fileName(), "2026-03-04 09-07 2");
    // The count goes on past an entry with the name, be it a file or a folder, so the next free
    // number is 4.
    qstest::writeFile(QDir(library).filePath("2026-03-04 09-07 3"), "a plain file counts as taken");
    EXPECT_EQ(QFileInfo(LectureFolders::create(library, at)).fileName(), "2026-03-04 09-07 4");
    EXPECT_TRUE(QDir(QDir(library).filePath("2026-03-04 09-07 4")).isEmpty());

    // A plain file in the middle of the path cannot become a folder, which makes creation fail.
    qstest::writeFile(QDir(dir.path()).filePath("file"), "x");
    EXPECT_THROW(LectureFolders::create(QDir(dir.path()).filePath("file/lib"), at), FileError);
}

TEST(LectureMetaFile, WritesSortedWholeSecondsAndReadsBack)
{
    QTemporaryDir dir;
    // The 750 milliseconds are lost on writing: the file holds 10:00:05, cut down and not rounded
    // to 10:00:06.
    LectureMeta meta = metaFor("Class", QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5, 750), QTimeZone::utc()));
    // Without a name the creator is written without that key, not with a null.
    meta.creator = Creator(std::nullopt, "a@b.c");
    LectureFolders::write(meta, dir.path());
    const QByteArray bytes = qstest::readFile(QDir(dir.path()).filePath("meta.json"));
    EXPECT_TRUE(bytes.contains("\"recordedAt\": \"2026-12-14T10:00:05Z\"")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("pointerHidden"));
    EXPECT_FALSE(bytes.contains("\"name\""));
    EXPECT_LT(bytes.indexOf("\"creator\""), bytes.indexOf("\"duration\""));
    EXPECT_LT(bytes.indexOf("\"title\""), bytes.indexOf("\"version\""));
    const auto back = LectureFolders::meta(dir.path());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->recordedAt, QDateTime(QDate(2026, 12, 14), QTime(10, 0, 5), QTimeZone::utc()));
    // Take over the shortened time, the one expected difference, so that the comparison covers the
    // remaining fields.
    meta.recordedAt = back->recordedAt;
    EXPECT_EQ(*back, meta);

    // NaN cannot be written as JSON; the write throws and the earlier bytes stay in place.
    meta.duration = std::nan("");
    EXPECT_THROW(LectureFolders::write(meta, dir.path()), JsonError);
    EXPECT_EQ(qstest::readFile(QDir(dir.path()).filePath("meta.json")), bytes);
}

TEST(LectureMetaFile, RejectsMalformedDocuments)
{
    QTemporaryDir dir;
    LectureMeta meta = metaFor("Class", kDay);
    meta.creator = Creator(QString("Asha"), "a@b.c");
    const QJsonObject good = QJsonDocument::fromJson(meta.encode()).object();
    const QString path = QDir(dir.path()).filePath("meta.json");
    struct Case {
        const char *name;
        const char *key;
        QJsonValue value; // undefined removes the key
        bool reads;
    };
    // The last column tells whether the file must still be accepted. Times need whole seconds and
    // a zone, but the zone may be an offset: 15:30 at +05:30 is 10:00 UTC. The two version numbers
    // lie one above and one below the range of an int. Null is fine for the optional keys, a wrong
    // type is not.
    const Case cases[] = {
        {"unknown state", "state", "paused", false},
        {"unknown script", "script", "Hindi", false},
        {"fractional seconds", "recordedAt", "2026-12-14T10:00:00.5Z", false},
        {"not a date", "recordedAt", "yesterday", false},
        {"date only", "recordedAt", "2026-12-14", false},
        {"offset", "recordedAt", "2026-12-14T15:30:00+05:30", true},
        {"bad id", "id", "6F1C2A4E", false},
        {"lower-case id", "id", "6f1c2a4e-0b7d-4e8a-9c3f-1a2b3c4d5e6f", true},
        {"no source", "source", QJsonValue::Undefined, false},
        {"no inputLogged", "inputLogged", QJsonValue::Undefined, false},
        {"duration text", "duration", "12", false},
        {"no version", "version", QJsonValue::Undefined, false},
        {"version wider than an int", "version", 2147483648.0, false},
        {"version below an int", "version", -2147483649.0, false},
        {"creator without email", "creator", QJsonObject{{"name", "A"}}, false},
        {"creator name number", "creator", QJsonObject{{"email", "a@b.c"}, {"name", 3}}, false},
        {"creator null", "creator", QJsonValue::Null, true},
        {"pointerHidden null", "pointerHidden", QJsonValue::Null, true},
        {"pointerHidden text", "pointerHidden", "yes", false},
        {"extra key", "colour", "red", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject o = good;
        if (c.value.isUndefined())
            o.remove(c.key);
        else
            o[c.key] = c.value;
        qstest::writeFile(path, QJsonDocument(o).toJson());
        EXPECT_EQ(LectureFolders::meta(dir.path()).has_value(), c.reads);
    }
    qstest::writeFile(path, QJsonDocument(good).toJson());
    const auto offset = LectureFolders::meta(dir.path());
    ASSERT_TRUE(offset);
    EXPECT_EQ(offset->creator, meta.creator);
}

TEST(LectureFolderScan, LeavesOutWhatIsNoLecture)
{
    QTemporaryDir dir;
    const QString library = dir.path();
    // A missing library is an empty one, and looking at it must not create it.
    EXPECT_TRUE(LectureFolders::scan(QDir(library).filePath("missing")).isEmpty());
    EXPECT_FALSE(QDir(library).exists("missing"));

    makeLecture(library, "good", metaFor("Good", kDay));
    makeLecture(library, ".hidden", metaFor("Hidden", kDay));
    makeLecture(library, "no movie", metaFor("No movie", kDay), false);
    makeLecture(library, "being recorded", metaFor("Being recorded", kDay));
    QDir(library).mkpath("no meta");
    qstest::writeFile(QDir(library).filePath("no meta/original.mov"), {});
    QDir(library).mkpath("broken");
    qstest::writeFile(QDir(library).filePath("broken/meta.json"), "{\"id\":");
    qstest::writeFile(QDir(library).filePath("broken/original.mov"), {});
    qstest::writeFile(QDir(library).filePath("plain.json"), "{}");

    // The folder being recorded into is given with a trailing slash and still has to match its
    // entry, which has none.
    const auto lectures = LectureFolders::scan(library, QDir(library).filePath("being recorded/"));
    EXPECT_EQ(titles(lectures), QStringList({"Good"}));
    // Both were recorded at the same time; without the exclusion both are listed, in the order of
    // their folder names.
    EXPECT_EQ(titles(LectureFolders::scan(library)), QStringList({"Being recorded", "Good"}));
    const Lecture &good = lectures.first();
    EXPECT_EQ(good.status, LectureStatus::recorded());
    EXPECT_EQ(good.folder, QDir(library).filePath("good"));
    EXPECT_EQ(good.sourceName, "Display 1");
    EXPECT_TRUE(good.inputLogged);
    EXPECT_FALSE(good.isTranscribed);
    EXPECT_EQ(good.notesMode, NotesMode::ai);
}

TEST(LectureFolderScan, NewestFirstAndStableDuplicates)
{
    QTemporaryDir dir;
    const QString library = dir.path();
    const LectureMeta shared = metaFor("First", kDay);
    makeLecture(library, "a", shared);
    // The copy keeps the id of the first, as happens when a folder is duplicated in a file
    // manager.
    LectureMeta copy = shared;
    copy.title = "Copy";
    makeLecture(library, "b", copy);
    makeLecture(library, "c", metaFor("Same day as first", kDay));
    makeLecture(library, "d", metaFor("Newest", kDay.addSecs(60)));
    makeLecture(library, "e", metaFor("Oldest", kDay.addDays(-3)));

    const auto once = LectureFolders::scan(library);
    // Folders a, b and c share one time and come in the order of their folder names; by title,
    // Copy would stand before First.
    EXPECT_EQ(titles(once), QStringList({"Newest", "First", "Copy", "Same day as first", "Oldest"}));
    EXPECT_EQ(once[1].id, shared.id);
    // Of two lectures with one id the first keeps it and the second gets another. That new id must
    // come out the same in a further scan, although it is not stored in the folder.
    EXPECT_NE(once[2].id, shared.id);
    const auto twice = LectureFolders::scan(library);
    EXPECT_EQ(twice[2].id, once[2].id);
    EXPECT_EQ(LectureFolders::meta(QDir(library).filePath("b"))->id, shared.id); // nothing written
}

TEST(LectureFolderScan, FoldsTheDocumentsItCanRead)
{
    QTemporaryDir dir;
    const QString folder = makeLecture(dir.path(), "one", metaFor("One", kDay));
    // Both words end by 2, inside the clip from 0 to 10, and so make its caption. The entry {3,
    // 1.3} gives savings of 1.0.
    const Transcript transcript(
        "m", {{CaptionScript::hinglish, {{"base", 1, 1.5, false}, {"case", 1.6, 2, false}}}}, {{3, 1.3}});
    transcript.write(folder);
    // A damaged document costs its own part alone: sections stay empty while transcript and reels
    // are still taken in.
    qstest::writeFile(QDir(folder).filePath("notes.json"), "{\"damaged\": ");
    const QUuid clipId = QUuid::createUuid();
    ReelsDocument({ReelClip{clipId, "Reel", 0, 10, 9, KeepDecision::kept, "reels/" + uuidText(clipId) + ".jpg"}})
        .write(folder);

    const auto lectures = LectureFolders::scan(dir.path());
    ASSERT_EQ(lectures.size(), 1);
    const Lecture &l = lectures[0];
    EXPECT_TRUE(l.isTranscribed);
    EXPECT_NEAR(l.fillerSavings, 1.0, 1e-9);
    EXPECT_TRUE(l.sections.isEmpty());
    ASSERT_EQ(l.reels.size(), 1);
    EXPECT_EQ(l.reels[0].captions.at(CaptionScript::hinglish), "base case");
    EXPECT_EQ(l.reels[0].picture, QDir(folder).filePath("reels/" + uuidText(clipId) + ".jpg"));
}

TEST(LectureFolderScan, RepairsAnUnfinishedRecordingWithAReadableMovie)
{
    QTemporaryDir dir;
    // makeLecture leaves the movie out here because QFile::copy does not overwrite an existing
    // file.
    const QString folder =
        makeLecture(dir.path(), "unfinished", metaFor("Unfinished", kDay, LectureMeta::State::recording), false);
    ASSERT_TRUE(QFile::copy(qstest::fixturePath("lib-lecture/original.mov"), QDir(folder).filePath("original.mov")));
    const QString zero = makeLecture(dir.path(), "zero", metaFor("Zero", kDay, LectureMeta::State::recording));
    const QString garbage =
        makeLecture(dir.path(), "garbage", metaFor("Garbage", kDay, LectureMeta::State::recording), false);
    qstest::writeFile(QDir(garbage).filePath("original.mov"), QByteArray(4096, 'x'));
    const QByteArray zeroMeta = qstest::readFile(QDir(zero).filePath("meta.json"));

    const auto lectures = LectureFolders::scan(dir.path());
    ASSERT_EQ(titles(lectures), QStringList({"Unfinished"}));
    // About 1 second comes from the movie; the metadata had said 120.
    EXPECT_NEAR(lectures[0].duration, 1.0, 0.1);
    const auto repaired = LectureFolders::meta(folder);
    ASSERT_TRUE(repaired);
    // The repair is written to disk, so the next scan sees a finished recording, with the same
    // duration as the one just listed.
    EXPECT_EQ(repaired->state, LectureMeta::State::recorded);
    EXPECT_EQ(repaired->duration, lectures[0].duration);
    EXPECT_EQ(qstest::readFile(QDir(zero).filePath("meta.json")), zeroMeta);
    EXPECT_EQ(LectureFolders::meta(garbage)->state, LectureMeta::State::recording);
}

TEST(MovieDuration, KilledFragmentedWriterStillHasItsDuration)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir dir;
    const QString movie = dir.filePath("original.mov");
    QProcess writer;
    // -re makes ffmpeg produce at playing speed, and the sources have no end, so it is still
    // writing when it is killed. With 30 frames a second and a key frame at least every 15, a new
    // fragment begins about every half second. empty_moov puts a header without samples in front,
    // so the duration has to come from the fragments.
    writer.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=48000", "-f", "lavfi", "-i",
                            "testsrc=size=160x120:rate=30", "-c:v", "libx264", "-preset", "ultrafast", "-g", "15",
                            "-c:a", "aac", "-movflags", "frag_keyframe+empty_moov", "-flush_packets", "1", "-y",
                            movie});
    ASSERT_TRUE(writer.waitForStarted());
    // Wait for a few fragments, then kill the writer without letting it finish the file.
    for (int i = 0; i < 200 && QFileInfo(movie).size() < 40000; ++i)
        QThread::msleep(50);
    // kill() sends SIGKILL on Unix, which leaves ffmpeg no chance to write an ending.
    writer.kill();
    writer.waitForFinished();
    // The bounds are wide because how much was written depends on the speed of the machine.
    const double seconds = LectureFolders::readableSeconds(movie);
    EXPECT_GT(seconds, 0.4);
    EXPECT_LT(seconds, 6.0);

    // The same writer's complete output cut in half reads as the part that is there.
    const QString whole = dir.filePath("whole.mov");
    // Four seconds of sound in fragments of 500000 microseconds make about eight fragments, so
    // half the bytes hold about half of them and perhaps a piece of one.
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=48000:duration=4", "-c:a", "aac",
                                           "-movflags", "frag_keyframe+empty_moov", "-frag_duration", "500000",
                                           "-y", whole}),
              0);
    EXPECT_NEAR(LectureFolders::readableSeconds(whole), 4.0, 0.1);
    const QByteArray bytes = qstest::readFile(whole);
    const QString cut = dir.filePath("cut.mov");
    qstest::writeFile(cut, bytes.left(bytes.size() / 2));
    const double part = LectureFolders::readableSeconds(cut);
    // Well under 4 seconds but not 0: a torn end must not make the whole file unreadable.
    EXPECT_GT(part, 0.5);
    EXPECT_LT(part, 3.9);
}

TEST(MovieDuration, UnreadableFilesHaveNone)
{
    QTemporaryDir dir;
    // Zero stands for no readable duration, whether the file is missing, empty or no movie; the
    // scan leaves such an unfinished recording out.
    EXPECT_EQ(LectureFolders::readableSeconds(dir.filePath("missing.mov")), 0);
    qstest::writeFile(dir.filePath("empty.mov"), {});
    EXPECT_EQ(LectureFolders::readableSeconds(dir.filePath("empty.mov")), 0);
    qstest::writeFile(dir.filePath("text.mov"), "this is not a movie at all");
    EXPECT_EQ(LectureFolders::readableSeconds(dir.filePath("text.mov")), 0);
    EXPECT_NEAR(LectureFolders::readableSeconds(qstest::fixturePath("lib-lecture/original.mov")), 1.0, 0.1);
}

TEST(LectureFolderSave, WritesOnlyWhatChanged)
{
    QTemporaryDir dir;
    const QString lib = dir.path();
    QDir(lib).mkpath("x");
    const QString folder = QDir(lib).filePath("x");
    for (const QString &name : {QString("meta.json"), QString("notes.json"), QString("reels/reels.json"),
                                QString("transcript.json"), QString("original.mov")}) {
        QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path());
        ASSERT_TRUE(QFile::copy(qstest::fixturePath("lib-lecture/" + name), QDir(folder).filePath(name)));
    }
    // A file that is replaced gets another inode number, so an equal number shows that no
    // replacement took place even where the bytes would be equal.
    const auto inode = [&](const char *name) { return inodeOf(QDir(folder).filePath(name)); };
    // value(0) gives a default Lecture for an empty list, so a failed scan shows up in the next
    // check and not as an access out of range.
    Lecture lecture = LectureFolders::scan(lib).value(0);
    ASSERT_EQ(lecture.reels.size(), 2);
    const ino_t metaBefore = inode("meta.json"), notesBefore = inode("notes.json"),
                reelsBefore = inode("reels/reels.json");

    EXPECT_TRUE(LectureFolders::save(lecture));
    EXPECT_EQ(inode("meta.json"), metaBefore);
    EXPECT_EQ(inode("notes.json"), notesBefore);
    EXPECT_EQ(inode("reels/reels.json"), reelsBefore);

    // The id in memory may differ from the file, as it does for duplicates, so a save keeps the id
    // on disk.
    lecture.id = QUuid::createUuid();
    lecture.title = "Renamed";
    // Edit the second reel before the first is removed, since the removal shifts the indexes.
    lecture.reels[1].decision = KeepDecision::discarded;
    lecture.reels[1].title = "New reel title";
    lecture.reels.removeFirst(); // a clip without a reel stays as it was
    EXPECT_TRUE(LectureFolders::save(lecture));
    EXPECT_NE(inode("meta.json"), metaBefore);
    EXPECT_EQ(inode("notes.json"), notesBefore);
    const auto meta = LectureFolders::meta(folder);
    EXPECT_EQ(meta->title, "Renamed");
    EXPECT_EQ(meta->id.toString(QUuid::WithoutBraces).toUpper(), "6F1C2A4E-0B7D-4E8A-9C3F-1A2B3C4D5E6F");
    const auto reels = ReelsDocument::read(folder);
    // The remaining reel is at index 0, yet clip 1 takes its title, so clips are not matched by
    // position.
    ASSERT_EQ(reels->clips.size(), 2);
    EXPECT_EQ(reels->clips[0].title, "Why the base case matters");
    EXPECT_EQ(reels->clips[1].title, "New reel title");
    EXPECT_EQ(reels->clips[1].decision, KeepDecision::discarded);

    // Empty sections leave the notes document alone, also when it has sections.
    lecture.sections.clear();
    EXPECT_TRUE(LectureFolders::save(lecture));
    EXPECT_EQ(NotesDocument::read(folder)->sections.size(), 2);
    lecture = LectureFolders::scan(lib).value(0);
    lecture.sections[0].keyPoints.append("A new point");
    EXPECT_TRUE(LectureFolders::save(lecture));
    EXPECT_EQ(NotesDocument::read(folder)->sections[0].keyPoints.last(), "A new point");
    // aiSkipped is not part of this edit and has to come through the rewriting of the file.
    EXPECT_EQ(NotesDocument::read(folder)->aiSkipped, "You were offline when AI notes started.");
}

TEST(LectureFolderSave, NothingWithoutReadableMetadataAndFailuresReported)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("x");
    QDir().mkpath(folder);
    ASSERT_TRUE(QFile::copy(qstest::fixturePath("lib-lecture/notes.json"), QDir(folder).filePath("notes.json")));
    const QByteArray notesBefore = qstest::readFile(QDir(folder).filePath("notes.json"));
    // There is no meta.json yet, so the save refuses as a whole and leaves the notes alone,
    // although the lecture has sections to write.
    Lecture lecture;
    lecture.folder = folder;
    lecture.sections = {NotesSection{QUuid::createUuid(), "H", {}, 0, 1, BoardTopic::empty, {}}};
    EXPECT_FALSE(LectureFolders::save(lecture));
    EXPECT_EQ(qstest::readFile(QDir(folder).filePath("notes.json")), notesBefore);

    // A lecture without a folder has nowhere to be written, which counts as success and not as
    // failure.
    Lecture sample;
    EXPECT_TRUE(LectureFolders::save(sample));

    // A section time that cannot be written: the save says so and the old file stays.
    LectureFolders::write(metaFor("T", kDay), folder);
    lecture.title = "T";
    // With the sections taken from the file, the NaN is the one difference that forces the notes
    // to be written.
    lecture.sections = NotesDocument::read(folder)->sections;
    lecture.sections[0].end = std::nan("");
    EXPECT_FALSE(LectureFolders::save(lecture));
    EXPECT_EQ(qstest::readFile(QDir(folder).filePath("notes.json")), notesBefore);
}

namespace {

// A copy of the fixture lecture in a library folder of its own.
struct FixtureLecture {
    // dir must be declared before folder, because members are initialised in that order and folder
    // takes its path from dir. The temporary folder is the library; x is the lecture in it.
    QTemporaryDir dir;
    QString folder = dir.filePath("x");

    FixtureLecture()
    {
        for (const QString &name : {QString("meta.json"), QString("notes.json"), QString("reels/reels.json"),
                                    QString("transcript.json"), QString("original.mov")}) {
            QDir().mkpath(QFileInfo(QDir(folder).filePath(name)).path());
            QFile::copy(qstest::fixturePath("lib-lecture/" + name), QDir(folder).filePath(name));
        }
    }
    Lecture scanned() const { return LectureFolders::scan(dir.path()).value(0); }
    QString file(const QString &name) const { return QDir(folder).filePath(name); }
};

} // namespace

TEST(LectureFolderSave, AnEditThatIsNotWrittenIsReported)
{
    struct Case {
        const char *name;
        // Changes the folder between the scan and the save, as another program could.
        std::function<void(const FixtureLecture &)> meanwhile;
        QString document;
        bool saved;
    };
    const Case cases[] = {
        {"notes.json went away", [](const FixtureLecture &l) { QFile::remove(l.file("notes.json")); }, "notes.json",
         false},
        {"notes.json is damaged", [](const FixtureLecture &l) { qstest::writeFile(l.file("notes.json"), "{ damaged"); },
         "notes.json", false},
        {"the notes were made again",
         [](const FixtureLecture &l) {
             NotesDocument again = *NotesDocument::read(l.folder);
             // New ids make these other sections than the ones scanned, so the edit has nothing
             // left to go to and must not overwrite them.
             for (NotesSection &section : again.sections)
                 section.id = QUuid::createUuid();
             again.write(l.folder);
         },
         "notes.json", false},
        {"reels.json went away", [](const FixtureLecture &l) { QFile::remove(l.file("reels/reels.json")); },
         "reels/reels.json", false},
        {"reels.json is damaged",
         [](const FixtureLecture &l) { qstest::writeFile(l.file("reels/reels.json"), "[]"); }, "reels/reels.json",
         false},
        {"nothing happened", [](const FixtureLecture &) {}, "notes.json", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FixtureLecture l;
        Lecture lecture = l.scanned();
        ASSERT_EQ(lecture.sections.size(), 2);
        ASSERT_EQ(lecture.reels.size(), 2);
        c.meanwhile(l);
        const bool exists = QFileInfo::exists(l.file(c.document));
        const QByteArray before = exists ? qstest::readFile(l.file(c.document)) : QByteArray();
        // Notes and reels are edited in all cases, so the document named in the table does have an
        // edit to lose.
        lecture.sections.removeLast();
        lecture.sections[0].heading = "Edited heading";
        lecture.reels[0].title = "Edited reel";
        EXPECT_EQ(LectureFolders::save(lecture), c.saved);
        if (!c.saved) {
            // A document that went away must not be made again from what the lecture holds.
            EXPECT_EQ(QFileInfo::exists(l.file(c.document)), exists);
            if (exists) {
                EXPECT_EQ(qstest::readFile(l.file(c.document)), before);
            }
        } else {
            EXPECT_EQ(NotesDocument::read(l.folder)->sections, lecture.sections);
            EXPECT_EQ(ReelsDocument::read(l.folder)->clips[0].title, "Edited reel");
        }
    }
}

// Each document of a lecture folder may be a link to a file elsewhere; a save
// replaces the link and leaves that file alone. A linked "reels" folder is not
// written through at all.
TEST(LectureFolderSave, LinkedDocumentsAreReplacedAndTheirTargetsStay)
{
    for (const QString name : {"meta.json", "notes.json", "reels/reels.json", "transcript.json", "reels"}) {
        SCOPED_TRACE(name.toStdString());
        FixtureLecture l;
        QTemporaryDir outside;
        const QString target = outside.filePath(QFileInfo(name).fileName());
        // The document moves out of the lecture folder and a link takes its place, so reading
        // still works through the link.
        ASSERT_TRUE(QDir().rename(l.file(name), target));
        ASSERT_TRUE(QFile::link(target, l.file(name)));
        const QString outsideFile = name == "reels" ? QDir(target).filePath("reels.json") : target;
        const QByteArray before = qstest::readFile(outsideFile);

        Lecture lecture = l.scanned();
        ASSERT_EQ(lecture.reels.size(), 2);
        lecture.title = "Renamed";
        lecture.sections[0].heading = "Edited heading";
        lecture.reels[0].title = "Edited reel";
        const bool saved = LectureFolders::save(lecture);
        // Saving a lecture does not write the transcript, so that document is written directly to
        // try the same rule.
        if (name == "transcript.json")
            Transcript::read(l.folder)->write(l.folder);

        EXPECT_EQ(qstest::readFile(outsideFile), before);
        // A single entry shows that no temporary file was left beside the target.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(name).fileName()});
        // With reels as a link the reels part fails and the link stays, but title and notes are
        // still saved, as the checks after the branch show.
        if (name == "reels") {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(QFileInfo(l.file(name)).isSymLink());
        } else {
            EXPECT_TRUE(saved);
            EXPECT_FALSE(QFileInfo(l.file(name)).isSymLink());
            EXPECT_TRUE(QFileInfo(l.file(name)).isFile());
        }
        EXPECT_EQ(LectureFolders::meta(l.folder)->title, "Renamed");
        EXPECT_EQ(NotesDocument::read(l.folder)->sections[0].heading, "Edited heading");
    }
}

// On a full disk the repair of an unfinished recording cannot be written: the
// class is listed all the same and "meta.json" keeps its bytes, so a later scan
// repairs it again.
TEST(LectureFolderScan, ARepairThatDoesNotFitLeavesTheMetadataAsItWas)
{
    QString whyNot;
    const auto disk = qstest::SmallDisk::mount(whyNot);
    if (!disk)
        GTEST_SKIP() << whyNot.toStdString();
    const QString folder = makeLecture(disk->path(), "x", metaFor("Crashed", kDay, LectureMeta::State::recording), false);
    ASSERT_TRUE(QFile::copy(qstest::fixturePath("lib-lecture/original.mov"), QDir(folder).filePath("original.mov")));
    const QByteArray before = qstest::readFile(QDir(folder).filePath("meta.json"));
    // Fill the disk after the files are in place, so that just the repair lacks room.
    disk->fill();
    // The second pass shows that the first failure left nothing that stops the lecture from being
    // listed again with the movie's duration.
    for (int scan = 0; scan < 2; ++scan) {
        SCOPED_TRACE(scan);
        const QList<Lecture> lectures = LectureFolders::scan(disk->path());
        ASSERT_EQ(lectures.size(), 1);
        EXPECT_NEAR(lectures[0].duration, 1.0, 0.1);
        EXPECT_EQ(qstest::readFile(QDir(folder).filePath("meta.json")), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{"meta.json", "original.mov"}));
    }
}

TEST(LibraryLocation, DefaultExpandAndAbbreviate)
{
    const QString home = QDir::homePath();
    EXPECT_TRUE(LibraryLocation::defaultSetting().startsWith("~/"));
    EXPECT_TRUE(LibraryLocation::defaultSetting().endsWith("/Quillstead"));
    EXPECT_EQ(LibraryLocation::expand("~/Videos/Quillstead"), home + "/Videos/Quillstead");
    EXPECT_EQ(LibraryLocation::expand("~"), QDir::cleanPath(home));
    EXPECT_EQ(LibraryLocation::expand("/srv/classes/"), "/srv/classes");
    // Paths must be absolute or start at the user's own home; ~other would be another user's home
    // and is refused.
    for (const char *bad : {"", "relative/path", "~other/x"})
        EXPECT_FALSE(LibraryLocation::expand(bad)) << bad;
    EXPECT_EQ(LibraryLocation::abbreviate(home + "/Videos/Quillstead"), "~/Videos/Quillstead");
    EXPECT_EQ(LibraryLocation::abbreviate("/srv/classes"), "/srv/classes");
}

TEST(LectureFixture, SubtitlesMatchTheCommittedFile)
{
    const auto result = qstest::runQsdev({"srt", qstest::fixturePath("lib-lecture"), "hinglish"});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(result.out, qstest::readFile(qstest::fixturePath("lib-expected/lecture-hinglish.srt")));
    // Script names are matched with case, so Hindi is refused with exit code 2.
    const auto bad = qstest::runQsdev({"srt", qstest::fixturePath("lib-lecture"), "Hindi"});
    EXPECT_EQ(bad.exitCode, 2);
}

TEST(LectureFixture, RoundTripReproducesEveryDocument)
{
    QTemporaryDir dir;
    const auto result = qstest::runQsdev({"roundtrip", qstest::fixturePath("lib-lecture"), dir.path()});
    ASSERT_EQ(result.exitCode, 0) << result.err.constData();
    for (const char *name : {"meta.json", "transcript.json", "notes.json", "reels/reels.json", "events.json"}) {
        SCOPED_TRACE(name);
        const QByteArray original = qstest::readFile(qstest::fixturePath(QString("lib-lecture/") + name));
        EXPECT_FALSE(original.isEmpty());
        EXPECT_EQ(qstest::readFile(QDir(dir.path()).filePath(name)), original);
        // The transcript and the events are stored on one line, the others indented over several,
        // and the round trip has to keep both forms.
        const bool compact = QString(name) == "transcript.json" || QString(name) == "events.json";
        EXPECT_EQ(original.contains('\n'), !compact);
    }
}

TEST(LectureFixture, ScanPrintsTheSameIdsTwice)
{
    QTemporaryDir dir;
    // A copy, because a scan may repair what it reads.
    ASSERT_EQ(QProcess::execute("cp", {"-r", qstest::fixturePath("lib-library"), dir.filePath("lib")}), 0);
    const auto first = qstest::runQsdev({"scan", dir.filePath("lib")});
    // A second process shares no memory with the first, so equal output means that ids given to
    // duplicates follow from what is on disk.
    const auto second = qstest::runQsdev({"scan", dir.filePath("lib")});
    ASSERT_EQ(first.exitCode, 0) << first.err.constData();
    EXPECT_EQ(first.out, second.out);
    const QStringList lines = QString::fromUtf8(first.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].contains("SQL joins, newest"));
    EXPECT_TRUE(lines[1].contains("Recursion: the base case\t1:03\ttranscribed\t2 sections\t2 reels"));
    EXPECT_TRUE(lines[2].startsWith("6F1C2A4E-0B7D-4E8A-9C3F-1A2B3C4D5E6F\tCopied class"));
    EXPECT_EQ(lines[3], "3 lectures");
}

TEST(LectureFixture, CreateTwiceInOneMinute)
{
    QTemporaryDir dir;
    QStringList names;
    // A pair of calls can straddle a minute; three attempts make a failure for that reason very
    // unlikely.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const auto a = qstest::runQsdev({"create", dir.filePath("lib")});
        const auto b = qstest::runQsdev({"create", dir.filePath("lib")});
        ASSERT_EQ(a.exitCode, 0) << a.err.constData();
        const QString first = QString::fromUtf8(a.out).trimmed();
        const QString second = QString::fromUtf8(b.out).trimmed();
        // The second name carries on from the first, so the first must be a bare date and minute.
        if (second == first + " 2") {
            EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}$").match(first).hasMatch());
            return;
        }
        // The minute turned between the two; try again in a fresh library.
        QDir(dir.filePath("lib")).removeRecursively();
    }
    FAIL() << "the two folders never fell in one minute";
}

TEST(LectureFolderSave, WaitsForTheFolderLock)
{
    QTemporaryDir dir;
    const QString folder = makeLecture(dir.path(), "x", metaFor("Before", kDay));
    Lecture lecture = LectureFolders::scan(dir.path()).value(0);
    lecture.title = "After";
    std::atomic<bool> saved{false};
    // Declared outside the block so that the thread can be joined after the lock is gone; joining
    // while the lock is held would wait for ever.
    std::thread saver;
    {
        // The trailing slash must lead to the same lock as the path without it, which the lecture
        // being saved holds.
        const auto held = LectureFolders::lockFolder(folder + "/");
        saver = std::thread([&] {
            LectureFolders::save(lecture);
            saved = true;
        });
        // Gives the thread time to finish if it ignored the lock. The checks here are EXPECT ones
        // because an ASSERT would return while the thread is still joinable, which ends the
        // process.
        QThread::msleep(100);
        EXPECT_FALSE(saved.load());
        EXPECT_EQ(LectureFolders::meta(folder)->title, "Before");
    }
    saver.join();
    EXPECT_TRUE(saved.load());
    EXPECT_EQ(LectureFolders::meta(folder)->title, "After");
}
