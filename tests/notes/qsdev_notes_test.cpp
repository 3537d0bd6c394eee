/*
 * Runs the qsdev command line on generated input and checks exit codes, printed lines and the JPEG
 * files left behind. The movie tests build an MP4, pass it to the snapshots command and compare
 * the time and path of each picture. The transcript test writes two clearly different topics to
 * disk, then feeds that one file to the sections and basic-notes commands. Each test has its own
 * temporary folder, so no files are shared between tests.
 */
#include "movies.h"

#include "capture/event_log_document.h"
#include "library/transcript.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qstest::runQsdev;

namespace {

// Output lines as one text, so a mismatch prints readably.
std::string lines(const QByteArray &out)
{
    // Blank lines and the final newline are dropped here, so comparisons check the order and text
    // of the filled lines and say nothing about empty ones.
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n')).toStdString();
}

std::string lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')).toStdString();
}

} // namespace

TEST(QsdevNotes, SnapshotsOfABoardMovieWithAndWithoutAMovingSquare)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.mp4");
    const QString square = dir.filePath("square.mp4");
    ASSERT_EQ(notestest::boardMovie(plain, "1280x720", 40, 10, false), QString());
    ASSERT_EQ(notestest::boardMovie(square, "1280x720", 40, 10, true), QString());

    const QStringList expected{"5.5\t%1/snapshots/001.jpg", "15.5\t%1/snapshots/002.jpg",
                               "25.5\t%1/snapshots/003.jpg", "35.5\t%1/snapshots/004.jpg"};
    // Both movies must give the same four times: the moving square may neither hold a picture back
    // nor add one.
    for (const QString &movie : {plain, square}) {
        SCOPED_TRACE(movie.toStdString());
        const QString out = QDir(dir.path()).filePath(QFileInfo(movie).baseName());
        const auto result = runQsdev({"snapshots", movie, out});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QStringList want;
        for (const QString &line : expected)
            want << line.arg(out);
        EXPECT_EQ(lines(result.out), lines(want));
        // Picture k shows the first k bars (bar j at y = 160 + 80 j, 32 high).
        for (int k = 1; k <= 4; ++k) {
            SCOPED_TRACE(k);
            const QImage picture(QStringLiteral("%1/snapshots/%2.jpg").arg(out).arg(k, 3, 10, QLatin1Char('0')));
            // A picture that failed to load has size 0 x 0; stopping here keeps the pixel reads
            // below inside the image.
            ASSERT_EQ(picture.size(), QSize(1280, 720));
            // Samples the middle of a bar. For k = 2, y = 256 must be dark (bar 1 is drawn) and y
            // = 336 still light (bar 2 is not). The wide limits leave room for lossy video and
            // JPEG.
            EXPECT_LT(qGray(picture.pixel(500, 160 + 80 * (k - 1) + 16)), 60);
            if (k < 4) {
                EXPECT_GT(qGray(picture.pixel(500, 160 + 80 * k + 16)), 200);
            }
        }
    }
}

TEST(QsdevNotes, SnapshotsWaitForThePenToRest)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_EQ(notestest::boardMovie(movie, "640x360", 11, 10, false), QString());

    // The pen writes from 3 s to 4 s: the first picture waits until 7.5 s.
    using qs::InputEvent;
    qs::EventLogDocument log({640, 360}, {});
    InputEvent down;
    down.t = 3.0;
    down.type = InputEvent::Kind::down;
    InputEvent up = down;
    up.t = 4.0;
    up.type = InputEvent::Kind::up;
    log.events = {down, up};
    const QString events = dir.filePath("events.json");
    log.write(events);

    const auto result = runQsdev({"snapshots", movie, events, dir.filePath("out")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The picture comes 3.5 s after the pen lifts at 4.0 s.
    EXPECT_EQ(lines(result.out), lines(QStringList{QStringLiteral("7.5\t%1/snapshots/001.jpg").arg(dir.filePath("out"))}));

    // Exit code 1 is expected for a movie that doesn't exist, 2 for a command line without the
    // output folder.
    const auto bad = runQsdev({"snapshots", dir.filePath("missing.mov"), dir.filePath("out")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(runQsdev({"snapshots", movie}).exitCode, 2);
}

namespace {

// A class of two topics, 360 s each: a sentence every 30 s, words 0.5 s apart.
QString writeTwoTopicTranscript(const QTemporaryDir &dir)
{
    const QStringList biology{"Mitochondria release energy from glucose molecules.",
                              "Glucose breaks down during cellular respiration.",
                              "Respiration needs oxygen inside the mitochondria."};
    const QStringList civics{"Parliament makes laws for every citizen.", "Elections choose the members of parliament.",
                             "The constitution limits what parliament can do."};
    QList<qs::TranscriptWord> words;
    // Sentence 12 starts at 12 × 30 = 360 s and is the first on civics; sentence 23, the last,
    // starts at 690 s.
    for (int s = 0; s < 24; ++s) {
        const QString sentence = (s < 12 ? biology : civics).at(s % 3);
        double t = s * 30.0;
        for (const QString &w : sentence.split(' ')) {
            words.append({w, t, t + 0.4, false});
            t += 0.5;
        }
    }
    qs::Transcript transcript(QStringLiteral("test-model"), {{qs::CaptionScript::hinglish, words}}, {});
    transcript.write(dir.path());
    return dir.filePath(QStringLiteral("transcript.json"));
}

} // namespace

TEST(QsdevNotes, SectionsAndBasicNotesOfATranscript)
{
    QTemporaryDir dir;
    const QString transcript = writeTwoTopicTranscript(dir);

    // The last word ends at 693.4 s, so the 720.0 printed below comes from --duration.
    const auto sections = runQsdev({"sections", transcript, "--duration", "720"});
    ASSERT_EQ(sections.exitCode, 0) << sections.err.toStdString();
    // Twelve biology sentences of 6 words make 72; civics has 4 rounds of 6 + 6 + 7 words, which
    // make 76. The preview stops after eight words.
    EXPECT_EQ(lines(sections.out),
              "1\t0.0\t360.0\t72 words\tMitochondria release energy from glucose molecules. Glucose breaks\n"
              "2\t360.0\t720.0\t76 words\tParliament makes laws for every citizen. Elections choose");

    const auto notes = runQsdev({"basic-notes", transcript});
    ASSERT_EQ(notes.exitCode, 0) << notes.err.toStdString();
    const std::string text = notes.out.toStdString();
    // These three words occur 8 times each in the first topic and its other words 4 times; the
    // heading has them in order of first appearance.
    EXPECT_NE(text.find("## Mitochondria, glucose, respiration (0.0–360.0)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("## Parliament"), std::string::npos) << text;
    EXPECT_NE(text.find("- Mitochondria release energy from glucose molecules\n"), std::string::npos) << text;

    EXPECT_EQ(runQsdev({"sections", transcript, "--duration"}).exitCode, 2);
    EXPECT_EQ(runQsdev({"sections", transcript, "--script", "latin"}).exitCode, 2);
    EXPECT_EQ(runQsdev({"basic-notes", dir.filePath("missing.json")}).exitCode, 1);
}
