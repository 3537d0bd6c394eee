/*
 * Runs the qsdev program as a child process and judges it by its exit code, its printed text and
 * the files it leaves. The QsdevRender tests share one lecture folder, built once for the suite
 * around a 4-second movie, and write their results into it under names of their own. Exported
 * movies are read back through ffprobe, so the checks see what ended up in the file. The test that
 * kills an export builds separate folders around a 30-second movie.
 */
#include "render_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace rendertest;

namespace {

// A lecture folder of the reels fixture with a generated 4-second movie.
class QsdevRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Built once before the first test of the suite and deleted after the last, so a test must
        // leave the input files as it found them.
        folder = new QTemporaryDir;
        for (const QString name : {"transcript.json", "events.json"})
            QFile::copy(qstest::fixturePath(QStringLiteral("reels-lecture/") + name), folder->filePath(name));
        QJsonObject meta = QJsonDocument::fromJson(qstest::readFile(qstest::fixturePath("reels-lecture/meta.json"))).object();
        // Replaces the fixture's duration so that the metadata agrees with the movie made below;
        // the other fields stay as they are.
        meta["duration"] = 4.0;
        qstest::writeFile(folder->filePath("meta.json"), QJsonDocument(meta).toJson());
        makeMovie(folder->filePath("original.mov"), 4.0);
    }
    static void TearDownTestSuite() { delete folder; }
    static inline QTemporaryDir *folder = nullptr;
};

struct Probe {
    QJsonObject video;
    QJsonObject audio;
    double duration = 0;
};

// Asks ffprobe for the streams and the container length as JSON. A stream that is not video lands
// in audio, and with several of one kind the last one wins. A missing stream leaves its object
// empty, so the comparisons made with it fail.
Probe probe(const QString &path)
{
    const auto result = qstest::runProgram(
        "ffprobe", {"-v", "error", "-show_entries", "stream=codec_type,codec_name,profile,pix_fmt,width,height,r_frame_rate,avg_frame_rate,color_space",
                    "-show_entries", "format=duration", "-of", "json", path});
    // EXPECT and not ASSERT, since a fatal assertion returns without a value and does not compile
    // in a function that returns a Probe.
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(result.out).object();
    Probe p;
    for (const auto &value : root["streams"].toArray()) {
        const QJsonObject stream = value.toObject();
        (stream["codec_type"].toString() == "video" ? p.video : p.audio) = stream;
    }
    p.duration = root["format"].toObject()["duration"].toString().toDouble();
    return p;
}

// The player's window goes to an X server of its own, so that it never shows up
// in the window lists other tests read from the shared display.
qstest::ProcessResult playOnOwnDisplay(const QStringList &args)
{
    // With -a xvfb-run looks for a free display number, so players running side by side do not
    // collide.
    return qstest::runProgram(QStringLiteral("xvfb-run"),
                              QStringList{"-a", "-s", "-screen 0 1280x800x24", QStringLiteral(QS_QSDEV), "play"} + args,
                              30000);
}

} // namespace

TEST_F(QsdevRender, ExportsTheFullVideoAndAReelAsH264AndAac)
{
    struct Case {
        QStringList options;
        int width, height;
    };
    // The reel comes out upright, whatever the shape of the full video. Both cases write out.mp4,
    // so the second export also has to replace an existing file.
    const Case cases[] = {{{"--full"}, 320, 240}, {{"--reel", "0.5:3"}, 1080, 1920}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QString out = folder->filePath("out.mp4");
        const auto result = qstest::runQsdev(QStringList{"export", folder->path()} + c.options + QStringList{out});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The first word printed is the length in seconds. Other text turns into 0, which the
        // check against 0.5 catches.
        const double planned = result.out.trimmed().split(' ').front().toDouble();
        EXPECT_GT(planned, 0.5);
        const Probe p = probe(out);
        EXPECT_EQ(p.video["codec_name"].toString(), "h264");
        EXPECT_EQ(p.video["profile"].toString(), "High");
        EXPECT_EQ(p.video["pix_fmt"].toString(), "yuv420p");
        EXPECT_EQ(p.video["color_space"].toString(), "bt709");
        EXPECT_EQ(p.video["avg_frame_rate"].toString(), "30/1");
        EXPECT_EQ(p.video["width"].toInt(), c.width);
        EXPECT_EQ(p.video["height"].toInt(), c.height);
        EXPECT_EQ(p.audio["codec_name"].toString(), "aac");
        // One frame at 30 per second is about 0.033 s; with 0.025 s for the sound the two lengths
        // may differ by about 0.058 s.
        EXPECT_NEAR(p.duration, planned, 1.0 / 30 + 0.025); // the last sound frame may pad
        // The index is at the front.
        const QByteArray bytes = qstest::readFile(out);
        // indexOf gives -1 for a missing box, which would pass the comparison below, so its
        // presence is checked first.
        ASSERT_GE(bytes.indexOf("moov"), 0);
        EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
        // A finished export leaves no hidden working file beside its target. QDir::Hidden is
        // needed to list names that begin with a dot.
        EXPECT_TRUE(QDir(folder->path()).entryList(QStringList{".*.mp4"}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(QsdevRender, PrintsTheLengthWrittenWhenTheMovieIsShorterThanThePlan)
{
    // The reel runs to 9 s of a 4-second movie.
    const QString out = folder->filePath("beyond.mp4");
    const auto result = qstest::runQsdev({"export", folder->path(), "--reel", "2:9", out});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const double printed = result.out.trimmed().split(' ').front().toDouble();
    // From 2 s on the movie has 2 s left, so 2 must be printed and not the 7 s asked for.
    EXPECT_NEAR(printed, 2.0, 1.0 / 30 + 1e-3) << result.out.toStdString();
    EXPECT_NEAR(probe(out).duration, printed, 1.0 / 30 + 0.025);
}

// An export killed mid-way leaves its hidden file; the next export into that
// folder removes it.
TEST(QsdevRenderKilled, TheNextExportRemovesTheHiddenFileOfAKilledOne)
{
    QTemporaryDir lecture;
    for (const QString name : {"transcript.json", "events.json"})
        QFile::copy(qstest::fixturePath(QStringLiteral("reels-lecture/") + name), lecture.filePath(name));
    QJsonObject meta = QJsonDocument::fromJson(qstest::readFile(qstest::fixturePath("reels-lecture/meta.json"))).object();
    // Thirty seconds give the export enough work to be caught while it is still writing.
    meta["duration"] = 30.0;
    qstest::writeFile(lecture.filePath("meta.json"), QJsonDocument(meta).toJson());
    makeMovie(lecture.filePath("original.mov"), 30.0);
    QTemporaryDir place;
    const auto leftovers = [&] { return QDir(place.path()).entryList({".*.mp4"}, QDir::Files | QDir::Hidden); };

    QProcess exporting;
    exporting.start(QStringLiteral(QS_QSDEV), {"export", lecture.path(), "--reel", "0:30", place.filePath("reel.mp4")});
    ASSERT_TRUE(exporting.waitForStarted());
    // Waits for the hidden file to appear, so that the kill lands in the middle of the work and
    // leaves something behind.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !leftovers().isEmpty(); }, 60000));
    exporting.kill();
    ASSERT_TRUE(exporting.waitForFinished());
    // A normal exit would mean that the export finished before the kill, and the rest of the test
    // would prove nothing.
    ASSERT_EQ(exporting.exitStatus(), QProcess::CrashExit);
    const QStringList left = leftovers();
    ASSERT_EQ(left.size(), 1);
    EXPECT_FALSE(QFile::exists(place.filePath("reel.mp4")));
    // Files this young may belong to an export that is only starting.
    QFile file(place.filePath(left.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the time back by a minute makes the file old enough to count as abandoned, without
    // the test having to wait.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    file.close();

    // Another target name in the same folder shows that the clean-up does not depend on the name
    // of the killed export.
    const auto result = qstest::runQsdev({"export", lecture.path(), "--reel", "0:2", place.filePath("short.mp4")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(place.filePath("short.mp4")));
}

TEST_F(QsdevRender, StillOfAReelAtAGivenSize)
{
    const QString out = folder->filePath("still.jpg");
    const auto result = qstest::runQsdev({"still", folder->path(), "--reel", "0.5:3", "--at", "1", "--size", "432x768", out});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QImage(out).size(), QSize(432, 768));
    const auto bad = qstest::runQsdev({"still", folder->path(), "--reel", "0.5:3", "--at", "1", "--size", "big", out});
    EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(QsdevRender, PlayerShowsTheStillAfterASeekAndPlaysWithSound)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    const QString grabbed = folder->filePath("seek.png");
    const QString still = folder->filePath("still.png");
    const auto seek = playOnOwnDisplay({folder->path(), "--full", "--seek", "1.5", "--grab", grabbed});
    ASSERT_EQ(seek.exitCode, 0) << seek.err.toStdString();
    ASSERT_EQ(qstest::runQsdev({"still", folder->path(), "--full", "--at", "1.5", still}).exitCode, 0);
    // The player and the still command must show the same picture at 1.5 s. Both go to one pixel
    // format first, so that like is compared with like.
    EXPECT_LT(difference(QImage(grabbed).convertToFormat(QImage::Format_RGB32), QImage(still).convertToFormat(QImage::Format_RGB32)), 0.5);

    // Ten seconds is longer than the movie, so the player reaches the end by itself and can report
    // it.
    const auto played = playOnOwnDisplay({folder->path(), "--full", "--seconds", "10"});
    ASSERT_EQ(played.exitCode, 0) << played.err.toStdString();
    EXPECT_TRUE(played.out.contains("sound on")) << played.out.toStdString();
    // Time reports climb to the end.
    QList<double> times;
    // A line such as "time 1.5" gives 1.5: the five characters before the number are cut off.
    for (const QByteArray &line : played.out.split('\n'))
        if (line.startsWith("time "))
            times << line.mid(5).toDouble();
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    // is_sorted also accepts equal neighbours, so a clock standing still would pass it; five
    // different times show that it moves.
    EXPECT_GE(QSet<double>(times.begin(), times.end()).size(), 5);
    ASSERT_FALSE(times.isEmpty());
    EXPECT_NEAR(times.back(), 4.0, 0.05);
    EXPECT_TRUE(played.out.contains("ended")) << played.out.toStdString();
}
