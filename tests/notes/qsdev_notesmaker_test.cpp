/*
 * Builds a small lecture folder (movie, transcript, metadata) and runs the qsdev notes command on
 * it in three ways: basic notes, notes written by a test server, and a server that can't be
 * reached. Results are checked through the printed lines, the notes document read back from the
 * folder and, for basic notes, the PDF as pdfinfo sees it. The folder must be complete before the
 * command runs, because its path is the command's one source of lecture data.
 */
#include "board_picture.h"
#include "movies.h"

#include "design/font_registry.h"
#include "library/lecture_meta.h"
#include "library/notes_document.h"
#include "library/transcript.h"
#include "platform/http_client.h"
#include "platform/json.h"
#include "server/test_server.h"

#include <QDir>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

using qstest::runQsdev;
using qstest::TestServer;

namespace {

// A lecture folder whose board shows a large typed title from 2 s on, with
// a transcript and metadata.
void makeLecture(const QString &folder, const QString &title)
{
    const QImage board = notestest::typedBoard(title, {QStringLiteral("light reaction makes oxygen")});
    const QString still = QDir(folder).filePath("board.png");
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void.
    ASSERT_TRUE(board.save(still));
    // A white 12 s movie at 10 frames a second, over which the still is laid from t = 2 on. The
    // board therefore appears in one step and then stays unchanged for 10 s.
    ASSERT_EQ(notestest::ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=1280x720:r=10:d=12", "-i", still,
                                 "-filter_complex", "[0:v][1:v]overlay=enable='gte(t,2)'[out]", "-map", "[out]",
                                 "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                 QDir(folder).filePath("original.mov")}),
              QString());
    // The still was needed for ffmpeg alone; without it the folder holds just the movie and the
    // two files written below.
    QFile::remove(still);

    QList<qs::TranscriptWord> words;
    const QStringList text = QStringLiteral("aaj hum photosynthesis padhenge plants light se food banate hain "
                                            "photosynthesis important hai because plants oxygen dete hain")
                                 .split(' ');
    // The 18 words end at 8.9 s, inside the 12 s movie. That is far too few for a second section,
    // so the tests below expect exactly one.
    for (int i = 0; i < text.size(); ++i)
        words.append({text[i], i * 0.5, i * 0.5 + 0.4, false});
    qs::Transcript("test", {{qs::CaptionScript::hinglish, words}}, {}).write(folder);
    const qs::LectureMeta meta(QUuid::createUuid(), "Plants and light", QDateTime::currentDateTimeUtc().addDays(-1), 12,
                               qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, "display:1", false,
                               qs::Creator(QStringLiteral("Asha Rao"), "t@example.test"));
    qstest::writeFile(QDir(folder).filePath("meta.json"), meta.encode());
}


} // namespace

TEST(QsdevNotesMaker, BasicNotesTakeTheBoardTitleAndWriteAnA4Pdf)
{
    QTemporaryDir dir;
    makeLecture(dir.path(), QStringLiteral("Photosynthesis"));
    const auto result = runQsdev({"notes", dir.path(), "--basic"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString out = QString::fromUtf8(result.out);
    EXPECT_TRUE(out.contains("mode\tbasic\n")) << out.toStdString();
    // The heading comes from the board, not from the lecture title "Plants and light".
    EXPECT_TRUE(out.contains("\tPhotosynthesis\tsnapshots/001.jpg\n")) << out.toStdString();

    EXPECT_TRUE(QFileInfo::exists(dir.filePath("snapshots/001.jpg")));
    // No partly written picture folder may remain after a successful run.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("snapshots.partial")));
    const auto notes = qs::NotesDocument::read(dir.path());
    ASSERT_TRUE(notes.has_value());
    ASSERT_EQ(notes->sections.size(), 1);
    EXPECT_EQ(notes->sections[0].heading, "Photosynthesis");
    // Basic notes were asked for, so there is no skipped AI step to report.
    EXPECT_FALSE(notes->aiSkipped.has_value());

    const auto info = qstest::runProgram("pdfinfo", {dir.filePath("notes.pdf")});
    ASSERT_EQ(info.exitCode, 0);
    const QString pdf = QString::fromUtf8(info.out);
    EXPECT_TRUE(pdf.contains("595 x 842 pts (A4)")) << pdf.toStdString();
    // The page count stored in the notes document must agree with the real PDF, whatever it is;
    // the fixed value 2 is checked separately below.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(notes->pageCount))))
        << pdf.toStdString();
    EXPECT_EQ(notes->pageCount, 2);
}

TEST(QsdevNotesMaker, ServerNotesKeepTheServersHeadings)
{
    TestServer server;
    QTemporaryDir dir;
    makeLecture(dir.path(), QStringLiteral("Photosynthesis"));
    // The heading matches neither the board nor the lecture title, so finding it in the notes
    // proves that the server's text was used.
    const QJsonObject written{{"heading", "Light and life"}, {"keyPoints", QJsonArray{"Plants make food from light."}}};
    server.script({.path = "v1/notes", .status = 200, .json = QJsonObject{{"sections", QJsonArray{written}}}});
    const auto result = runQsdev({"notes", dir.path(), "--server", server.url().toString(), "--session", server.signIn()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(server.requests("v1/notes").size(), 1);
    const auto notes = qs::NotesDocument::read(dir.path());
    ASSERT_TRUE(notes.has_value());
    EXPECT_EQ(notes->mode, qs::NotesMode::ai);
    ASSERT_EQ(notes->sections.size(), 1);
    EXPECT_EQ(notes->sections[0].heading, "Light and life");
    EXPECT_EQ(notes->sections[0].keyPoints, QStringList{"Plants make food from light."});
    // The server's answer names no pictures: the snapshot is added on this side, to the section
    // the server wrote.
    EXPECT_EQ(notes->sections[0].snapshots, QStringList{"snapshots/001.jpg"});
}

TEST(QsdevNotesMaker, UnreachableServerFallsBackAndSaysSo)
{
    QTemporaryDir dir;
    makeLecture(dir.path(), QStringLiteral("Photosynthesis"));
    // A loopback port where no server is expected. The run must still succeed with exit code 0 and
    // give the reason in its output.
    const auto result = runQsdev({"notes", dir.path(), "--server", "http://127.0.0.1:9/", "--session", "s"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(result.out).contains("aiSkipped\tThe Quillstead server can't be reached.\n"))
        << result.out.toStdString();
    // Plain http is accepted for the loopback host above, but for another host name it counts as a
    // wrong command line and ends with 2.
    EXPECT_EQ(runQsdev({"notes", dir.path(), "--server", "http://example.test/", "--session", "s"}).exitCode, 2);
}
