#include "capture/event_log_document.h"
#include "library/lecture_folders.h"
#include "library/notes_document.h"
#include "library/reels_document.h"
#include "library/transcript.h"

#include "movie_probe.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qstest;
using e2e::pdfPages;
using e2e::probe;
using e2e::Probe;

namespace {

// The value after "label: " on its own line of the command's output.
QString line(const QString &output, const QString &label)
{
    const auto match =
        QRegularExpression(QStringLiteral("^%1: (.+)$").arg(label), QRegularExpression::MultilineOption).match(output);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// One minute of class taught on its own display and microphone (a private test
// session, so the board and the speech reach no other test), then every file
// of the road: movie, input log, transcript, notes with their pictures and PDF,
// reels with their stills, and the exported folder.
TEST(Class, OneMinuteClassRunsThroughEveryStage)
{
    if (!insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    QTemporaryDir dir;
    const QString library = dir.filePath("Library");
    const QString title = QStringLiteral("Newton's laws: motion");
    const ProcessResult run = runProgram(
        QStringLiteral("bash"),
        {QStringLiteral(QS_SOURCE_DIR "/scripts/test-env"), QStringLiteral(QS_QSDEV), "class", "--seconds", "60",
         "--out", library, "--title", title},
        540000);
    const QString output = QString::fromUtf8(run.out);
    ASSERT_EQ(run.exitCode, 0) << output.toStdString() << run.err.toStdString();

    // Every stage is reported in the order of the road, with its time.
    qsizetype at = 0;
    for (const char *stage : {"scene", "model", "record", "transcript", "notes", "reels", "export"}) {
        SCOPED_TRACE(stage);
        at = output.indexOf(QStringLiteral("stage %1\n").arg(stage), at);
        ASSERT_GE(at, 0) << output.toStdString();
        EXPECT_GE(output.indexOf(QRegularExpression(QStringLiteral("%1 took \\d+\\.\\d s").arg(stage)), at), 0);
    }

    // The library holds the one class, saved as recorded and at least a minute long.
    const QList<qs::Lecture> lectures = qs::LectureFolders::scan(library);
    ASSERT_EQ(lectures.size(), 1) << output.toStdString();
    const QString folder = line(output, "class");
    ASSERT_EQ(lectures.first().folder.value_or(QString()), folder);
    const QDir lecture(folder);
    const auto meta = qs::LectureFolders::meta(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
    EXPECT_EQ(meta->title, title);
    EXPECT_GE(meta->duration, 60.0);
    EXPECT_LT(meta->duration, 63.0);
    EXPECT_TRUE(meta->inputLogged);

    // The movie: HEVC picture of the whole screen and AAC sound, as long as the metadata says.
    const Probe movie = probe(lecture.filePath("original.mov"));
    EXPECT_EQ(movie.streams, (QStringList{"video hevc 1920x1080", "audio aac"}));
    EXPECT_NEAR(movie.seconds, meta->duration, 1.0);
    // The speech played into the virtual microphone is in its sound.
    const ProcessResult sound = runQsdev({"samples", lecture.filePath("original.mov")});
    ASSERT_EQ(sound.exitCode, 0) << sound.err.toStdString();
    const auto peak = QRegularExpression(QStringLiteral("^peak ([0-9.]+)$"), QRegularExpression::MultilineOption)
                          .match(QString::fromUtf8(sound.out));
    ASSERT_TRUE(peak.hasMatch()) << sound.out.toStdString();
    EXPECT_GT(peak.captured(1).toDouble(), 0.05);

    // The input log saw the pen strokes that xdotool drew on the board.
    const qs::EventLogDocument events = qs::EventLogDocument::read(lecture.filePath("events.json"));
    EXPECT_EQ(events.capture.width, 1920);
    EXPECT_EQ(events.capture.height, 1080);
    EXPECT_GE(events.strokes().size(), 10u);

    // The transcript: words in both caption scripts, and the pauses of the speech.
    const auto transcript = qs::Transcript::read(folder);
    ASSERT_TRUE(transcript);
    const auto hinglish = transcript->wordsFor(qs::CaptionScript::hinglish);
    const auto hindi = transcript->wordsFor(qs::CaptionScript::hindi);
    ASSERT_TRUE(hinglish && hindi);
    EXPECT_FALSE(hinglish->isEmpty());
    EXPECT_EQ(hindi->size(), hinglish->size());
    EXPECT_GE(transcript->pauses.size(), 3);

    // The notes: sections with board pictures on disk, and a PDF of the pages they say.
    const auto notes = qs::NotesDocument::read(folder);
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->mode, qs::NotesMode::basic);
    ASSERT_FALSE(notes->sections.isEmpty());
    EXPECT_FALSE(notes->noWritingDetected);
    qsizetype pictures = 0;
    for (const qs::NotesSection &section : notes->sections)
        for (const QString &snapshot : section.snapshots) {
            SCOPED_TRACE(snapshot.toStdString());
            ++pictures;
            EXPECT_TRUE(snapshot.startsWith("snapshots/"));
            EXPECT_FALSE(QImage(lecture.filePath(snapshot)).isNull());
        }
    EXPECT_GE(pictures, 2);
    EXPECT_EQ(pdfPages(lecture.filePath("notes.pdf")), notes->pageCount);

    // The reels of a one-minute class, each with its portrait still.
    const auto reels = qs::ReelsDocument::read(folder);
    ASSERT_TRUE(reels);
    ASSERT_FALSE(reels->clips.isEmpty());
    for (const qs::ReelClip &clip : reels->clips) {
        SCOPED_TRACE(clip.title.toStdString());
        EXPECT_GE(clip.start, 0.0);
        EXPECT_LE(clip.end, meta->duration + 0.01);
        EXPECT_GT(clip.end, clip.start);
        ASSERT_TRUE(clip.picture);
        EXPECT_EQ(QImage(lecture.filePath(*clip.picture)).size(), QSize(432, 768));
    }

    // The exported folder, named after the class: the notes, one movie per reel
    // and the full class with its subtitles.
    const QString exported = line(output, "exported");
    EXPECT_EQ(QFileInfo(exported).fileName(), "Newton's laws  motion");
    const QDir out(exported);
    EXPECT_EQ(readFile(out.filePath("Notes.pdf")), readFile(lecture.filePath("notes.pdf")));
    const QStringList files = out.entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 3 + reels->clips.size()) << files.join(", ").toStdString();
    struct Movie {
        QString prefix;
        QString picture;
    };
    std::vector<Movie> movies{{"Full class.mp4", "video h264 1920x1080"}};
    for (qsizetype i = 0; i < reels->clips.size(); ++i)
        movies.push_back({QStringLiteral("%1 ").arg(i + 1, 2, 10, QChar('0')), "video h264 1080x1920"});
    for (const Movie &m : movies) {
        SCOPED_TRACE(m.prefix.toStdString());
        const auto found = std::find_if(files.begin(), files.end(), [&](const QString &f) {
            return f.startsWith(m.prefix) && f.endsWith(".mp4");
        });
        ASSERT_NE(found, files.end()) << files.join(", ").toStdString();
        const Probe p = probe(out.filePath(*found));
        EXPECT_EQ(p.streams, (QStringList{m.picture, "audio aac"}));
        EXPECT_GT(p.seconds, 1.0);
    }
    const QString srt = QString::fromUtf8(readFile(out.filePath("Full class.srt")));
    EXPECT_TRUE(srt.startsWith("1\n")) << srt.left(200).toStdString();
    EXPECT_TRUE(srt.contains(" --> "));
}

// Outside the test session the command says what it needs and writes nothing.
TEST(Class, WithoutTheTestSessionItSaysWhatIsMissing)
{
    e2e::expectNoDisplayRefusal(QStringLiteral("class"), QStringLiteral("--out"), QStringLiteral("scripts/test-env"));
}
