/*
 * Tests screen recording in two ways. Some tests call the recorder directly, checking its errors,
 * its reported area and its start and stop sequence; the Harness tests run the QS_QSDEV program's
 * record command as a separate process and judge its exit code, its printed output and the movie
 * it leaves behind. The finished movie is inspected with ffprobe and ffmpeg rather than with the
 * project's own code. Tests that need an X display skip themselves outside the test environment,
 * and most of them set up a PrivateDisplay before starting anything that draws or records.
 */
#include "capture/capture_catalog.h"
#include "capture/event_log_document.h"
#include "capture/movie_writer.h"
#include "capture/screen_recorder.h"
#include "input_monitor_test_support.h"
#include "support/test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <xcb/randr.h>

#include "platform/xcb.h"

#include <gtest/gtest.h>

using qs::CaptureSource;
using qs::RecordingError;

TEST(ScreenRecorder, SourceIdentifiers)
{
    using K = CaptureSource::Kind;
    // The accepted forms are wider than the plain "kind:number": a doubled colon is tolerated and
    // "screen" is another word for display. Numbers reach up to 4294967295, the largest 32-bit
    // unsigned value.
    const std::vector<std::pair<QString, CaptureSource>> good{
        {"display:1", {K::display, 1}},
        {"window:123", {K::window, 123}},
        {"display::7", {K::display, 7}},
        {"screen:4", {K::display, 4}},
        {"window:4294967295", {K::window, 4294967295u}},
    };
    for (const auto &[id, expected] : good) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(qs::parseCaptureSource(id), expected);
    }
    // 4294967296 is one past the 32-bit limit and must be refused rather than wrap to 0. Signs and
    // spaces are refused too, although many number parsers let them through.
    for (const QString bad : {"display:", "display:abc", "display:1:2", "display:4294967296", "display", "",
                              "window:-1", "window:+5", "window: 5"}) {
        SCOPED_TRACE(bad.toStdString());
        try {
            qs::parseCaptureSource(bad);
            ADD_FAILURE() << "accepted";
        } catch (const RecordingError &e) {
            EXPECT_EQ(e.which(), RecordingError::Case::sourceMissing);
        }
    }
}

TEST(ScreenRecorder, PictureSizes)
{
    struct Case {
        double width, height, scale;
        int pw, ph;
    };
    // The longer side is capped at 2560 and both sides come out even and at least 2. So 2560x1440
    // at scale 2 would be 5120x2880 pixels and is halved, 801x601 drops to 800x600, and 1000x5000
    // shrinks by 2560/5000 = 0.512 to 512x2560. An empty area still gives 2x2.
    for (const Case &c : {Case{2560, 1440, 2, 2560, 1440}, Case{801, 601, 1, 800, 600}, Case{1, 1, 1, 2, 2},
                          Case{1920, 1080, 1, 1920, 1080}, Case{3840, 2160, 1, 2560, 1440},
                          Case{1000, 5000, 1, 512, 2560}, Case{0, 0, 1, 2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "@" << c.scale);
        EXPECT_EQ(qs::pictureSize(c.width, c.height, c.scale), std::make_pair(c.pw, c.ph));
    }
}

TEST(ScreenRecorder, UnderWaylandStartFailsAndCreatesNothing)
{
    const QByteArray old = qgetenv("XDG_SESSION_TYPE");
    // Set before the recorder is created, so the session type is in place whether it is read on
    // creation or on start.
    qputenv("XDG_SESSION_TYPE", "wayland");
    QTemporaryDir dir;
    auto recorder = qs::ScreenRecorder::create();
    try {
        recorder->start({"display:1", std::nullopt, dir.path(), std::nullopt, {}, false});
        ADD_FAILURE() << "started";
    } catch (const RecordingError &e) {
        EXPECT_EQ(e.which(), RecordingError::Case::screenPermission);
        EXPECT_EQ(e.message(), "Quillstead needs Screen Recording permission first.");
    }
    // The environment belongs to the whole test process, so the old value goes back before the
    // remaining checks.
    qputenv("XDG_SESSION_TYPE", old);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    // A start that failed leaves nothing to stop, and stop reports that by throwing.
    EXPECT_THROW(recorder->stop(), qs::MovieWriter::Failure);
}

TEST(ScreenRecorder, MissingSourceOrMicrophoneLeavesNoMovie)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    QTemporaryDir dir;
    struct Case {
        QString source;
        std::optional<QString> mic;
        RecordingError::Case error;
    };
    const QString display = firstDisplay();
    ASSERT_FALSE(display.isEmpty());
    // The last case pairs a real display with an unknown microphone, so the error can't come from
    // the source.
    for (const Case &c : {Case{"display:99999", std::nullopt, RecordingError::Case::sourceMissing},
                          Case{"window:12345678", std::nullopt, RecordingError::Case::sourceMissing},
                          Case{display, QString("no_such_source"), RecordingError::Case::microphoneMissing}}) {
        SCOPED_TRACE(c.source.toStdString());
        auto recorder = qs::ScreenRecorder::create();
        try {
            recorder->start({c.source, c.mic, dir.path(), std::nullopt, {}, false});
            ADD_FAILURE() << "started";
        } catch (const RecordingError &e) {
            EXPECT_EQ(e.which(), c.error);
        }
        // Destroying the recorder first makes the check below cover the state after its cleanup as
        // well.
        recorder.reset();
        EXPECT_FALSE(QFile::exists(dir.filePath("original.mov")));
    }
}

namespace {

struct Probe {
    // Codec names in stream order with a space after each, hence the trimmed() in the callers.
    QString codecs;
    double duration = 0;
    // Stays at -99 when no volume could be read, which fails a check for audible sound.
    double meanVolume = -99;
};

Probe probe(const QString &movie)
{
    Probe p;
    // With nw=1 ffprobe prints bare key=value lines without section headers. The offsets 11 and 9
    // below are the lengths of "codec_name=" and "duration=".
    const auto streams = qstest::runProgram("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name",
                                                        "-show_entries", "format=duration", "-of", "default=nw=1", movie});
    for (const QByteArray &line : streams.out.split('\n')) {
        if (line.startsWith("codec_name="))
            p.codecs += QString::fromUtf8(line.mid(11)) + ' ';
        if (line.startsWith("duration="))
            p.duration = line.mid(9).toDouble();
    }
    // The volumedetect filter reports through ffmpeg's log, so the figure is searched for in the
    // error output. A movie without sound has no stream for 0:a, and the default volume remains.
    const auto volume = qstest::runProgram("ffmpeg", {"-hide_banner", "-i", movie, "-map", "0:a", "-af",
                                                       "volumedetect", "-f", "null", "-"});
    const qsizetype at = volume.err.indexOf("mean_volume: ");
    if (at >= 0)
        p.meanVolume = volume.err.mid(at + 13).split(' ').first().toDouble();
    return p;
}

} // namespace

// Twenty seconds of the test display with speech in the microphone, paused
// from 5 s to 8 s.
TEST(ScreenRecorder, HarnessRecordsADisplayWithSpeechAndAPause)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display and sound server of the test environment";
    // Declared before the processes so that it is destroyed after them: a QProcess still running
    // when an ASSERT leaves the test is killed by its destructor while the display object still
    // exists.
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QTemporaryDir dir;
    const QString speech = dir.filePath("speech.wav");
    ASSERT_EQ(qstest::runProgram("espeak-ng", {"-w", speech, "Fractions are parts of a whole. A half is one of two "
                                                             "equal parts, and a quarter is one of four equal parts. "
                                                             "Today we add fractions with the same denominator."})
                  .exitCode,
              0);
    const QString folder = dir.filePath("lecture");
    QProcess record;
    record.start(QStringLiteral(QS_QSDEV), {"record", "--source", firstDisplay(), "--mic", "qs_mic", "--seconds",
                                            "20", "--pause", "5-8", folder});
    ASSERT_TRUE(record.waitForStarted(10000));
    // The first output is the signal to go on; speech and mouse input sent earlier could fall
    // before the recording.
    ASSERT_TRUE(record.waitForReadyRead(15000)) << record.readAllStandardError().constData();
    QProcess play;
    // Playing into qs_mic_in is what puts the speech on qs_mic, the source being recorded.
    play.start("paplay", {"-d", "qs_mic_in", speech});
    QProcess mouse;
    // One press, two moves of (40, 20) and one release: a drag from (500, 500) to (580, 540),
    // which must be logged as a single stroke. The "--" keeps xdotool from reading the offsets as
    // options.
    mouse.start("xdotool", {"mousemove", "500", "500", "mousedown", "1", "mousemove_relative", "--", "40", "20",
                            "sleep", "0.2", "mousemove_relative", "--", "40", "20", "mouseup", "1"});
    mouse.waitForFinished(10000);
    ASSERT_TRUE(record.waitForFinished(60000));
    play.waitForFinished(10000);
    const QByteArray out = record.readAllStandardOutput();
    ASSERT_EQ(record.exitCode(), 0) << record.readAllStandardError().constData();
    EXPECT_FALSE(out.contains("problem:")) << out.constData();

    const Probe p = probe(folder + "/original.mov");
    EXPECT_EQ(p.codecs.trimmed(), "hevc aac");
    // 20 s of recording less the pause from 5 s to 8 s leaves 17 s.
    EXPECT_NEAR(p.duration, 17, 0.6);
    EXPECT_GT(p.meanVolume, -45) << "the speech should be heard";
    const qs::EventLogDocument document = qs::EventLogDocument::read(folder + "/events.json");
    EXPECT_EQ(document.capture, (qs::EventLogDocument::Capture{1920, 1080}));
    EXPECT_EQ(document.strokes().size(), 1u);
}

// An xterm recorded and killed midway: one "went away" message, and the movie
// recorded until then is kept.
TEST(ScreenRecorder, HarnessReportsAWindowThatGoesAwayOnce)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QProcess xterm;
    // The endless date loop keeps the window's contents changing while it is recorded.
    xterm.start("xterm", {"-geometry", "80x24+10+10", "-e", "sh", "-c", "while :; do date; sleep 0.2; done"});
    ASSERT_TRUE(xterm.waitForStarted(10000));
    QString window;
    QElapsedTimer clock;
    clock.start();
    // The window appears some time after the process starts, so the search is repeated for up to
    // 10 s. If several windows match, the first one is used.
    while (window.isEmpty() && clock.elapsed() < 10000) {
        const auto found = qstest::runProgram("xdotool", {"search", "--sync", "--pid", QString::number(xterm.processId())}, 5000);
        window = QString::fromUtf8(found.out.trimmed().split('\n').first());
    }
    ASSERT_FALSE(window.isEmpty());
    QTemporaryDir dir;
    const QString folder = dir.filePath("lecture");
    QProcess record;
    record.start(QStringLiteral(QS_QSDEV), {"record", "--source", "window:" + window, "--seconds", "10", folder});
    ASSERT_TRUE(record.waitForStarted(10000));
    ASSERT_TRUE(record.waitForReadyRead(15000)) << record.readAllStandardError().constData();
    // Leaves enough recorded time before the kill for the movie to exceed the 1 s checked below.
    QThread::msleep(1500);
    xterm.kill();
    xterm.waitForFinished(5000);
    ASSERT_TRUE(record.waitForFinished(30000));
    const QByteArray out = record.readAllStandardOutput();
    // Losing the source counts as an ordinary end of the recording: the problem is printed, yet
    // the exit code is 0.
    EXPECT_EQ(record.exitCode(), 0) << record.readAllStandardError().constData();
    EXPECT_EQ(out.count("problem: "), 1) << out.constData();
    EXPECT_TRUE(out.contains("problem: The screen or window you were recording went away. The window was closed."))
        << out.constData();
    const Probe p = probe(folder + "/original.mov");
    EXPECT_EQ(p.codecs.trimmed(), "hevc");
    EXPECT_GT(p.duration, 1.0);
    // Ten seconds were asked for, so a movie under 5 s shows that recording ended with the window
    // and did not run on.
    EXPECT_LT(p.duration, 5.0);
}

TEST(ScreenRecorder, DisplaysOfTheCatalogueCanBeRecorded)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    const std::vector<qs::CaptureSourceInfo> sources = qs::CaptureCatalog::sources(std::nullopt, 0);
    ASSERT_FALSE(sources.empty());
    // The entry recorded below must be a display, since the area is compared with the full
    // 1920x1080 screen.
    ASSERT_FALSE(sources.front().isWindow);
    QTemporaryDir dir;
    auto recorder = qs::ScreenRecorder::create();
    recorder->start({sources.front().id, std::nullopt, dir.path(), std::nullopt, {}, false});
    EXPECT_EQ(recorder->area(), QRectF(0, 0, 1920, 1080));
    EXPECT_EQ(recorder->pixelWidth(), 1920);
    EXPECT_EQ(recorder->pixelHeight(), 1080);
    QThread::msleep(300);
    const auto [duration, timeline] = recorder->stop();
    // Lower than the 300 ms slept, to allow for the time until the first frame.
    EXPECT_GT(duration, 0.2);
    EXPECT_TRUE(timeline.hasStarted());
    EXPECT_TRUE(QFile::exists(dir.filePath("original.mov")));
    // The first stop ended the recording, so a second one has nothing to finish and throws.
    EXPECT_THROW(recorder->stop(), qs::MovieWriter::Failure);
}

namespace {

// Starts an xterm on the current display and gives its window number.
QString startXterm(QProcess &xterm)
{
    xterm.start("xterm", {"-geometry", "80x24+10+10", "-e", "sh", "-c", "while :; do date; sleep 0.2; done"});
    // Callers must check for an empty result; it means that xterm did not start or that no window
    // was found.
    if (!xterm.waitForStarted(10000))
        return {};
    const auto found =
        qstest::runProgram("xdotool", {"search", "--sync", "--pid", QString::number(xterm.processId())}, 10000);
    return QString::fromUtf8(found.out.trimmed().split('\n').first());
}

} // namespace

TEST(ScreenRecorder, ARecordedWindowIsFollowedAsItMoves)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QProcess xterm;
    const QString window = startXterm(xterm);
    ASSERT_FALSE(window.isEmpty());
    QTemporaryDir dir;
    auto recorder = qs::ScreenRecorder::create();
    recorder->start({"window:" + window, std::nullopt, dir.path(), std::nullopt, {}, false});
    EXPECT_EQ(recorder->windowID(), window.toUInt());
    const QRectF before = recorder->area();
    // The inside of the window, just within its border.
    EXPECT_NEAR(before.x(), 10, 2);
    // xterm was placed at +10+10; the tolerance of 2 leaves room for its border.
    EXPECT_NEAR(before.y(), 10, 2);
    EXPECT_EQ(recorder->pixelWidth() % 2, 0);
    // With --sync xdotool waits for the window to move, so the bounds read next are the new ones.
    ASSERT_EQ(qstest::runProgram("xdotool", {"windowmove", "--sync", window, "700", "300"}).exitCode, 0);
    const std::optional<QRectF> moved = recorder->currentWindowBounds();
    ASSERT_TRUE(moved);
    // The shift is exact although the position was not: the border adds the same offset before and
    // after, so it cancels out. That leaves 700 - 10 = 690 and 300 - 10 = 290.
    EXPECT_EQ(moved->topLeft() - before.topLeft(), QPointF(690, 290));
    EXPECT_EQ(moved->size(), before.size());
    QThread::msleep(300);
    recorder->stop();
    xterm.kill();
    xterm.waitForFinished(5000);
}

// The X server dies during a recording: one message, and the movie so far is kept.
TEST(ScreenRecorder, HarnessReportsALostDisplayServerOnceAndKeepsTheMovie)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QTemporaryDir dir;
    const QString folder = dir.filePath("lecture");
    QProcess record;
    record.start(QStringLiteral(QS_QSDEV), {"record", "--source", firstDisplay(), "--seconds", "10", folder});
    ASSERT_TRUE(record.waitForStarted(10000));
    ASSERT_TRUE(record.waitForReadyRead(15000)) << record.readAllStandardError().constData();
    QThread::msleep(1500);
    // Takes the server away under the running recorder, which must still finish the movie file
    // without it.
    display.kill();
    ASSERT_TRUE(record.waitForFinished(30000));
    const QByteArray out = record.readAllStandardOutput();
    EXPECT_EQ(record.exitCode(), 0) << record.readAllStandardError().constData();
    // Losing the server also takes the recorded display with it, yet this must be reported as one
    // problem, not several.
    EXPECT_EQ(out.count("problem: "), 1) << out.constData();
    EXPECT_TRUE(out.contains("went away. The connection to the display server was lost.")) << out.constData();
    const Probe p = probe(folder + "/original.mov");
    EXPECT_EQ(p.codecs.trimmed(), "hevc");
    EXPECT_GT(p.duration, 1.0);
    EXPECT_LT(p.duration, 5.0);
}

namespace {

// The brightest luma value of a 48×48 square around (x, y) in the movie's middle frame.
int brightestAround(const QString &movie, int x, int y)
{
    // The crop starts 8 pixels left of and above the point, so for (960, 540) it covers x 952 to
    // 999 and y 532 to 579. An arrow pointer extends right and down from its hot spot, and this
    // keeps it inside the square.
    const auto frame = qstest::runProgram(
        "ffmpeg", {"-v", "error", "-ss", "0.5", "-i", movie, "-frames:v", "1", "-vf",
                   QStringLiteral("crop=48:48:%1:%2,format=gray").arg(x - 8).arg(y - 8), "-f", "rawvideo", "-"});
    int brightest = -1;
    // char may be signed, in which case a luma of 200 would read as -56 without the cast.
    for (char c : frame.out)
        brightest = std::max(brightest, int(static_cast<unsigned char>(c)));
    // Gray output has one byte per pixel, so a complete square is 2304 bytes. Other sizes mean
    // that no usable frame was decoded, and -1 keeps that apart from a black picture, which gives
    // 0 or more.
    return frame.out.size() == 48 * 48 ? brightest : -1;
}

} // namespace

// On a black screen the drawn pointer is the only bright thing; asked to hide
// it (with input being logged), the picture stays black.
TEST(ScreenRecorder, HarnessDrawsThePointerUnlessAskedToHideIt)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    // The centre of the 1920x1080 display. The movie has the same size, so the same coordinates
    // find the pointer in the picture.
    ASSERT_EQ(qstest::runProgram("xdotool", {"mousemove", "960", "540"}).exitCode, 0);
    QTemporaryDir dir;
    for (const bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hidden" : "drawn");
        const QString folder = dir.filePath(hide ? "hidden" : "drawn");
        QStringList args{"record", "--source", firstDisplay(), "--seconds", "1.5", folder};
        if (hide)
            args << "--hide-pointer";
        const auto run = qstest::runQsdev(args, 30000);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        EXPECT_TRUE(run.out.contains(hide ? "pointer hidden yes" : "pointer hidden no")) << run.out.constData();
        const int brightest = brightestAround(folder + "/original.mov", 960, 540);
        // Without this check a failed extraction (-1) would pass as a black picture in the hidden
        // case.
        ASSERT_GE(brightest, 0);
        if (hide) {
            EXPECT_LT(brightest, 40);
        } else {
            EXPECT_GT(brightest, 150);
        }
    }
}
