/*
 * Exports short movies through VideoRenderer and checks the result by decoding the file again and
 * reading the frame index out of each picture. The fixture's tests share one source movie, and
 * each builds a RenderPlan that says what to cut, speed up or lay over it. Three ways of drawing
 * are held against each other: the exported file, a single still, and a direct draw into an image
 * or into the encoder's own picture. Other tests cover what an export does to its folder:
 * replacing the target, cancelling, and clearing away leftovers. The last test checks only the
 * arithmetic that bounds memory and threads.
 */
#include "reels/video_composition.h"
#include "reels/video_export.h"

#include "render_test_support.h"
#include "support/test_support.h"

#include <QRegularExpression>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace qs;

using namespace rendertest;

namespace {

// Sets the timeline alone; size, camera, title, captions and pointer stay at the defaults of
// RenderPlan until a test changes them.
RenderPlan planOf(std::vector<EditSegment> segments)
{
    RenderPlan plan;
    plan.timeline = EditTimeline(std::move(segments));
    return plan;
}

// An export works in a hidden file beside its target, so an empty list means that nothing
// unfinished was left behind.
QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\."));
}

// The movie is made once for the whole suite, 120 frames in 4 s, and the tests must only read it.
// Deleting the QTemporaryDir removes the folder with everything the tests exported there, so
// exports by different tests need different names or must not mind being overwritten.
class VideoExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        movie = folder->filePath(QStringLiteral("original.mov"));
        makeMovie(movie, 4.0);
    }
    static void TearDownTestSuite() { delete folder; }
    static inline QTemporaryDir *folder = nullptr;
    static inline QString movie;
};

} // namespace

TEST_F(VideoExport, EachFrameShowsTheSourceFrameAtItsSourceTime)
{
    // The stretches last 1 s, 1 s at double speed and 0.9 s, so 1 + 0.5 + 0.9 = 2.4 s remain.
    const RenderPlan plan = planOf({{0, 1, 1}, {1.5, 2.5, 2}, {3, 3.9, 1}});
    const QString out = folder->filePath(QStringLiteral("edited.mp4"));
    VideoRenderer::exportVideo(movie, plan, out);
    const double duration = plan.timeline.duration();
    const SourceStreams streams = readStreams(out);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, duration, 1.0 / 30 + 1e-3);
    const auto frames = decodeAll(out, int(VideoRenderer::frameCount(duration)));
    for (size_t n = 0; n < frames.size(); ++n) {
        // Output frame 36 is at 1.2 s, 0.2 s into the second stretch; at double speed that is
        // source time 1.9 s, frame 57. The 1e-7 steps past a cut, so frame 30 at 1.0 s expects
        // source frame 45 and not 30. The 1e-6 keeps a product just under a whole number from
        // being floored one too low.
        SCOPED_TRACE(n);
        // At a cut the frame belongs to the stretch that begins there.
        const int expected = int(std::floor(plan.timeline.sourceTime(double(n) / 30 + 1e-7) * 30 + 1e-6));
        EXPECT_NEAR(barcode(frames[n]), expected, 1);
    }
}

TEST_F(VideoExport, StillEqualsTheExportedFrameAndSizeLeavesBackgroundBars)
{
    struct Case {
        QSize size;
        QRect picture; // where the source lands
    };
    // Portrait: the free height is split 40 % above, 60 % below; wide: equal side bars.
    const Case cases[] = {{QSize(320, 480), QRect(0, 96, 320, 240)}, {QSize(640, 240), QRect(160, 0, 320, 240)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        RenderPlan plan = planOf({{0, 2, 1}});
        plan.size = c.size;
        const QString out = folder->filePath(QStringLiteral("bars.mp4"));
        VideoRenderer::exportVideo(movie, plan, out);
        const auto frames = decodeAll(out, 40);
        for (int n : {0, 17, 39}) {
            SCOPED_TRACE(n);
            const QImage still = VideoRenderer::still(movie, plan, n / 30.0);
            ASSERT_EQ(still.size(), c.size);
            // The mean may differ by up to 3 because the exported frame went through lossy coding
            // and the still did not.
            EXPECT_LT(difference(still, frames[n]), 3.0);
            // Cropping to the picture brings bar 0 back to column 0, where barcode looks for it.
            // The still isn't encoded, so the index must match exactly.
            EXPECT_EQ(barcode(still.copy(c.picture)), n);
            // The encoder's ringing reaches a block past the picture's sharp edges.
            for (const auto &[image, margin] : {std::pair{still, 1}, std::pair{frames[size_t(n)], 16}}) {
                // Every third pixel in each direction is enough to find a bar of the wrong colour
                // and takes a ninth of the checks.
                for (int y = 0; y < c.size.height(); y += 3)
                    for (int x = 0; x < c.size.width(); x += 3) {
                        // Skips the picture and the margin around it; what is left has to be plain
                        // background.
                        if (c.picture.adjusted(-margin, -margin, margin, margin).contains(x, y))
                            continue;
                        ASSERT_TRUE(isBackground(image.pixel(x, y))) << x << "," << y << " " << std::hex << image.pixel(x, y);
                    }
            }
        }
        EXPECT_TRUE(hiddenFiles(folder->path()).isEmpty());
    }
}

TEST_F(VideoExport, TitleCardForTheFirstTwoSecondsAndBadgeOnlyWhenSpedUp)
{
    VideoFrameReader reader(movie);
    // All drawings use this one source frame, and the time passed to draw decides only what is
    // laid over it. Any difference between two drawings therefore comes from the overlays.
    const AVFrame &frame = reader.frameAt(1.0);
    FrameScaler scaler;
    Overlays overlays;
    const QSize size(320, 240);
    auto drawn = [&](const RenderPlan &plan, double t) {
        return VideoRenderer::draw(frame, t, plan, size, overlays, scaler);
    };
    RenderPlan plain = planOf({{0, 4, 1}});
    RenderPlan titled = plain;
    titled.title = QStringLiteral("Recursion");
    RenderPlan blank = plain;
    blank.title = QStringLiteral(" \t ");
    // The title's time is half open: at 1.99 s it still shows, at 2.0 s the image equals the
    // untitled one pixel for pixel.
    EXPECT_GT(difference(drawn(titled, 1.99), drawn(plain, 1.99)), 0.5);
    EXPECT_EQ(drawn(titled, 2.0), drawn(plain, 2.0));
    // A title of nothing but white space draws no card at all, not an empty one.
    EXPECT_EQ(drawn(blank, 0.5), drawn(plain, 0.5));

    const RenderPlan fast = planOf({{0, 4, 2}});
    // An empty timeline has no stretch to take a speed from, and it must draw like normal speed,
    // without a badge.
    const RenderPlan none = planOf({});
    EXPECT_GT(difference(drawn(fast, 1.0), drawn(plain, 1.0)), 0.1);
    EXPECT_EQ(drawn(none, 1.0), drawn(plain, 1.0));
    EXPECT_EQ(VideoRenderer::badgeText(2), QStringLiteral("2x"));
    EXPECT_EQ(VideoRenderer::badgeText(1.5), QStringLiteral("1.5x"));
}

TEST_F(VideoExport, DoubleSpeedHalvesTheDurationAndKeepsThePitch)
{
    const RenderPlan plan = planOf({{0, 4, 2}});
    const QString out = folder->filePath(QStringLiteral("fast.mp4"));
    VideoRenderer::exportVideo(movie, plan, out);
    const SourceStreams streams = readStreams(out);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, 2.0, 1.0 / 30 + 1e-3);
    EXPECT_NEAR(streams.audioEnd - streams.audioStart, 2.0, 0.05);
    // Playing the samples twice as fast would double the tone to 880 Hz. Staying within 8 Hz of
    // 440 shows that the sound was stretched in time instead.
    EXPECT_NEAR(frequency(decodeSound(out)), 440, 8);
}

TEST_F(VideoExport, MissingPictureAndNothingLeftFailWithTheirTexts)
{
    const QString sound = folder->filePath(QStringLiteral("sound.m4a"));
    // A movie with sound only, for the case without a picture.
    makeMovie(sound, 1.0, false, true);
    const QString out = folder->filePath(QStringLiteral("never.mp4"));
    struct Case {
        QString movie;
        RenderPlan plan;
        QString text;
    };
    // The third plan isn't empty, but it starts at 10 s in a movie of 4 s, so nothing is left once
    // it is held to the movie's length. It has to fail with the same text as the empty plan.
    const Case cases[] = {
        {sound, planOf({{0, 1, 1}}), QStringLiteral("This recording has no picture.")},
        {movie, planOf({}), QStringLiteral("There is nothing left to show after the cuts.")},
        {movie, planOf({{10, 12, 1}}), QStringLiteral("There is nothing left to show after the cuts.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Fails when the operation returns normally. An exception of another type isn't caught
        // here and fails the test by itself.
        auto expectText = [&](const std::function<void()> &operation) {
            try {
                operation();
                ADD_FAILURE() << "no error";
            } catch (const RenderError &error) {
                EXPECT_EQ(error.message(), c.text);
            }
        };
        // The three entry points must refuse the same plan with the same text, so a caller can
        // show it whichever one was used.
        expectText([&] { VideoRenderer::prepare(c.movie, c.plan); });
        expectText([&] { VideoRenderer::still(c.movie, c.plan, 0); });
        expectText([&] { VideoRenderer::exportVideo(c.movie, c.plan, out); });
        // A refused export must create neither the target nor a hidden file.
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(hiddenFiles(folder->path()).isEmpty());
    }
    EXPECT_EQ(RenderError::exportFailed({}).message(), QStringLiteral("The video couldn't be saved. "));
}

TEST_F(VideoExport, CancellingKeepsTheOldTargetAndSuccessReplacesIt)
{
    QTemporaryDir place;
    const QString target = place.filePath(QStringLiteral("Full class.mp4"));
    const QByteArray old = "an older export";
    // The target exists beforehand, so the test can tell an untouched file from a replaced one.
    qstest::writeFile(target, old);
    const RenderPlan plan = planOf({{0, 3, 1}});

    CancelSource source;
    std::vector<double> reports;
    // Guards reports in case the export calls back from another thread.
    std::mutex lock;
    EXPECT_THROW(VideoRenderer::exportVideo(movie, plan, target,
                                            [&](double value) {
                                                std::lock_guard guard(lock);
                                                reports.push_back(value);
                                                // Cancels at the very first report, so the export
                                                // stops while it has hardly begun.
                                                source.cancel();
                                            },
                                            source.token()),
                 Cancelled);
    // Cancelling must leave the old bytes in place, which rules out writing straight into the
    // target.
    EXPECT_EQ(qstest::readFile(target), old);
    EXPECT_TRUE(hiddenFiles(place.path()).isEmpty());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0.0);
    // 1.0 means finished, so a cancelled export may not report it.
    EXPECT_NE(reports.back(), 1.0);

    // Cleared, or the first report checked below would be the one from the cancelled run.
    reports.clear();
    VideoRenderer::exportVideo(movie, plan, target, [&](double value) {
        std::lock_guard guard(lock);
        reports.push_back(value);
    });
    EXPECT_NE(qstest::readFile(target), old);
    EXPECT_NEAR(readStreams(target).videoEnd, 3.0, 0.05);
    EXPECT_TRUE(hiddenFiles(place.path()).isEmpty());
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    // Progress may stand still but never goes back, and it runs from exactly 0 to exactly 1.
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST_F(VideoExport, AMovieShorterThanThePlanGivesTheLengthWritten)
{
    // The plan asks for 10 s of a movie that has 4 s.
    const RenderPlan plan = planOf({{0, 10, 1}});
    const QString out = folder->filePath(QStringLiteral("short.mp4"));
    const double written = VideoRenderer::exportVideo(movie, plan, out);
    // The return value is the length really written, about 4 s and not the planned 10 s. It may be
    // one frame off, as the end depends on where the source's last frame lies.
    EXPECT_NEAR(written, 4.0, 1.0 / 30 + 1e-6);
    const SourceStreams streams = readStreams(out);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, written, 1.0 / 30 + 1e-3);
    // This plan lies wholly inside the movie, so the planned 1.5 s comes back without a frame of
    // slack. It writes over the file from above, which has been read by then.
    EXPECT_NEAR(VideoRenderer::exportVideo(movie, planOf({{1, 2.5, 1}}), out), 1.5, 1e-6);
}

TEST_F(VideoExport, LeftoversOfExportsThatWereKilledAreRemovedByTheNextOne)
{
    QTemporaryDir place;
    // Builds a name in the form an export gives its unfinished file: a dot, a UUID and .mp4.
    const auto hidden = [&](const char *uuid) { return place.filePath(QStringLiteral(".%1.mp4").arg(uuid)); };
    // Only this file meets every condition for removal: hidden, named by an upper-case UUID, older
    // than the export now starting, and locked by no one. Each of the other five breaks one
    // condition and has to survive.
    const QString killed = hidden("0F4C2A9E-1B7D-4E8A-9C3F-1A2B3C4D5E6F");
    const QString running = hidden("1F4C2A9E-1B7D-4E8A-9C3F-1A2B3C4D5E6F");
    const QString justMade = hidden("2F4C2A9E-1B7D-4E8A-9C3F-1A2B3C4D5E6F");
    const QString lowerCase = hidden("3f4c2a9e-1b7d-4e8a-9c3f-1a2b3c4d5e6f");
    const QString teachers = place.filePath(QStringLiteral(".draft.mp4"));
    const QString visible = place.filePath(QStringLiteral("4F4C2A9E-1B7D-4E8A-9C3F-1A2B3C4D5E6F.mp4"));
    const QDateTime minuteAgo = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QString &path : {killed, running, justMade, lowerCase, teachers, visible}) {
        qstest::writeFile(path, "partial movie");
        // The age is set after writing, because writing would move the modification time back to
        // now. justMade keeps its fresh time, like the file of an export that has created it but
        // not locked it yet.
        if (path != justMade) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(minuteAgo, QFileDevice::FileModificationTime));
        }
    }
    // Another export still holds its file.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // LOCK_NB makes the test fail at once if the lock can't be had, where it would otherwise wait.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const QString target = place.filePath(QStringLiteral("Full class.mp4"));
    // The export itself does the clearing. The lock is released only after it returns, so running
    // counts as in use the whole time.
    VideoRenderer::exportVideo(movie, planOf({{0, 0.5, 1}}), target);
    ::close(held);
    EXPECT_FALSE(QFile::exists(killed));
    // A wrong removal here would cost a user's own file or break an export still at work.
    for (const QString &path : {running, justMade, lowerCase, teachers, visible})
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFile::exists(target));
}

TEST_F(VideoExport, MovieWithoutSoundGivesAVideoWithoutSound)
{
    const QString silent = folder->filePath(QStringLiteral("silent.mov"));
    makeMovie(silent, 1.0, true, false);
    const QString out = folder->filePath(QStringLiteral("silent.mp4"));
    // 0.5 s at normal speed and 0.4 s at double speed give 0.5 + 0.2 = 0.7 s. The cut and the
    // change of speed make sure that a missing sound track is handled there too.
    VideoRenderer::exportVideo(silent, planOf({{0, 0.5, 1}, {0.6, 1, 2}}), out);
    const SourceStreams streams = readStreams(out);
    EXPECT_FALSE(streams.hasAudio);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, 0.7, 1.0 / 30 + 1e-3);
}

TEST_F(VideoExport, PictureWiderThanItsBlocksIsDrawnToItsLastColumn)
{
    // 324 pixels: the last four fall outside the eight-pixel blocks of conversion.
    const QString wide = folder->filePath(QStringLiteral("wide.mov"));
    // makeMovie leaves the columns right of the ten bars gray, so columns 320 to 323 have a known
    // colour.
    makeMovie(wide, 0.5, true, false, 324);
    const RenderPlan plan = planOf({{0, 0.5, 1}});
    const QString out = folder->filePath(QStringLiteral("wide.mp4"));
    VideoRenderer::exportVideo(wide, plan, out);
    const QImage still = VideoRenderer::still(wide, plan, 0.2);
    // Frame 6 is at 6 / 30 = 0.2 s, the time of the still.
    const QImage exported = decodeAll(out, 7)[6];
    for (const QImage &image : {still, exported}) {
        ASSERT_EQ(image.size(), QSize(324, 240));
        // The top, middle and bottom rows are checked, each in all four of the last columns.
        for (int y : {0, 120, 239})
            for (int x = 320; x < 324; ++x)
                EXPECT_NEAR(qGray(image.pixel(x, y)), qGray(QColor(Qt::gray).rgb()), 6) << x << "," << y;
    }
}

TEST_F(VideoExport, CameraBeyondThePictureRepeatsItsEdgeAndCaptionSitsLow)
{
    VideoFrameReader reader(movie);
    const AVFrame &frame = reader.frameAt(1.0); // frame 30: bars 1-4 white, bar 0 black
    FrameScaler scaler;
    Overlays overlays;
    RenderPlan plan = planOf({{0, 4, 1}});
    // Half the view lies left of the picture.
    plan.camera = CameraPath(CameraPath::View{0.0, 0.5, 0.5, 0.5}, {}, 0.6);
    const QImage wide = VideoRenderer::draw(frame, 1.0, plan, QSize(320, 240), overlays, scaler);
    // These columns fall on source columns -80, -60 and -5, all outside the picture, so each
    // repeats column 0, which is black in frame 30.
    for (int x : {0, 40, 150}) {
        SCOPED_TRACE(x);
        EXPECT_LT(qGray(wide.pixel(x, 120)), 40); // the black first bar, stretched outwards
    }
    // Column 250 shows source column 45, inside bar 1, which runs from 32 to 63.
    EXPECT_GT(qGray(wide.pixel(250, 120)), 200); // bar 1, scaled by two

    RenderPlan captioned = planOf({{0, 4, 1}});
    // The word is spoken from 0.5 s to 1.5 s, so it shows at the 1.0 s drawn below.
    captioned.captions = CaptionTrack({TranscriptWord{QStringLiteral("hello"), 0.5, 1.5, false}});
    const QSize size(640, 360);
    const QImage plain = VideoRenderer::draw(frame, 1.0, planOf({{0, 4, 1}}), size, overlays, scaler);
    const QImage withCaption = VideoRenderer::draw(frame, 1.0, captioned, size, overlays, scaler);
    // Starts as an inverted range that any differing pixel corrects. If no caption is drawn,
    // bottom stays below top and the assertion after the loop fails.
    int top = size.height(), bottom = -1;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (plain.pixel(x, y) != withCaption.pixel(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(bottom, top);
    // Centred 0.1 · H above the bottom edge.
    EXPECT_NEAR((top + bottom) / 2.0, size.height() - 0.1 * size.height(), 4);
}

TEST_F(VideoExport, PointerArrowHangsFromThePointerAtItsSmallestSize)
{
    VideoFrameReader reader(movie);
    const AVFrame &frame = reader.frameAt(1.0);
    FrameScaler scaler;
    Overlays overlays;
    std::vector<InputEvent> events;
    // Moves from 0.4 to 0.6 of the width in 2 s, which puts the pointer near the middle at 1.0 s.
    for (int k = 0; k <= 20; ++k) {
        InputEvent move;
        move.t = k * 0.1;
        move.x = 0.4 + 0.01 * k;
        move.y = 0.5;
        move.source = InputEvent::Source::mouse;
        events.push_back(move);
    }
    RenderPlan plan = planOf({{0, 4, 1}});
    plan.pointer = PointerPath(events);
    // Asks the path for the position instead of working it out from the events, so the check holds
    // even if the path smooths the movement.
    const auto position = plan.pointer->position(1.0);
    ASSERT_TRUE(position);
    const QImage plain = VideoRenderer::draw(frame, 1.0, planOf({{0, 4, 1}}), QSize(320, 240), overlays, scaler);
    const QImage pointed = VideoRenderer::draw(frame, 1.0, plan, QSize(320, 240), overlays, scaler);
    // Grows into the box around all changed pixels. It starts as a null rectangle, and uniting
    // that with another gives the other one.
    QRect changed;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (plain.pixel(x, y) != pointed.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    // The box's top left corner lies on the pointer, so the arrow's tip marks the spot and its
    // body extends right and down.
    EXPECT_NEAR(changed.left(), 320 * position->x, 2);
    EXPECT_NEAR(changed.top(), 240 * position->y, 2);
    EXPECT_LE(changed.height(), 10); // 8 source pixels: 2.5 % of 320 rounds to 8
    EXPECT_GE(changed.height(), 6);
}

TEST_F(VideoExport, ExportedFramesMatchTheStillsWithOverlaysAndOffsetPictures)
{
    std::vector<InputEvent> events;
    // Events cover the whole 4 s of the movie, from 0.2 to 0.8 of its width.
    for (int k = 0; k <= 40; ++k) {
        InputEvent move;
        move.t = k * 0.1;
        move.x = 0.2 + 0.015 * k;
        move.y = 0.4;
        move.source = InputEvent::Source::mouse;
        events.push_back(move);
    }
    struct Case {
        const char *name;
        QSize size;
        CameraPath camera;
    };
    // The tall size puts the picture's top edge on row 103; the last camera
    // reaches beyond the picture's left edge.
    const Case cases[] = {
        {"wide", QSize(320, 240), CameraPath::whole()},
        {"tall, odd offset", QSize(320, 498), CameraPath::whole()},
        {"beyond the edge", QSize(320, 240), CameraPath(CameraPath::View{0.2, 0.5, 0.6, 0.6}, {}, 0.6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 1.5 s and 1.1 s at double speed give 2.05 s, which is more than the 54 frames decoded
        // below.
        RenderPlan plan = planOf({{0, 1.5, 1}, {1.5, 2.6, 2}});
        plan.size = c.size;
        plan.camera = c.camera;
        plan.title = QStringLiteral("Recursion");
        plan.pointer = PointerPath(events);
        plan.captions = CaptionTrack({TranscriptWord{QStringLiteral("hello"), 0.2, 0.8, false},
                                      TranscriptWord{QStringLiteral("there"), 0.8, 2.4, false}});
        // The same picture, size and camera without overlays, needed to find where the overlays
        // lie.
        RenderPlan bare = plan;
        bare.title.reset();
        bare.pointer.reset();
        bare.captions.reset();
        bare.timeline = EditTimeline({{0, 4, 1}}); // no badge
        const QString out = folder->filePath(QStringLiteral("overlays.mp4"));
        VideoRenderer::exportVideo(movie, plan, out);
        const auto frames = decodeAll(out, 54);
        const VideoRenderer::Prepared prepared = VideoRenderer::prepare(movie, plan);
        VideoFrameReader reader(movie);
        FrameScaler scaler;
        Overlays overlays;
        // Frame 20: caption, title and pointer; 52: caption, title and badge.
        for (int n : {20, 52}) {
            SCOPED_TRACE(n);
            const QImage still = VideoRenderer::still(movie, plan, n / 30.0);
            // bare has a timeline of its own, so the source time has to come from the prepared
            // plan. Otherwise frame 52 would be drawn from another source frame and the whole
            // picture would differ.
            const QImage plain = VideoRenderer::draw(reader.frameAt(prepared.sourceTime(n / 30.0)), n / 30.0, bare,
                                                     c.size, overlays, scaler);
            EXPECT_LT(difference(still, frames[size_t(n)]), 3.0);
            // Where the overlays lie, colours included.
            QRect changed;
            for (int y = 0; y < still.height(); ++y)
                for (int x = 0; x < still.width(); ++x)
                    if (still.pixel(x, y) != plain.pixel(x, y))
                        changed |= QRect(x, y, 1, 1);
            // Without a sizeable area of overlays the comparison after this would prove little.
            ASSERT_GT(changed.width() * changed.height(), 400);
            // Compares the overlays' box by itself, since over the whole image a wrong colour in a
            // small caption would vanish in the mean. The limit is looser because sharp text loses
            // more in coding.
            EXPECT_LT(difference(still.copy(changed), frames[size_t(n)].copy(changed)), 6.0);
        }
    }
}

TEST_F(VideoExport, DrawingIntoTheEncodersPictureMatchesTheFrameDrawing)
{
    VideoFrameReader reader(movie);
    const AVFrame &frame = reader.frameAt(1.0);
    FrameScaler scaler;
    Overlays overlays;
    struct Case {
        QSize size;
        CameraPath camera = CameraPath::whole();
    };
    // Side bars on an odd column, top and bottom bars, an unscaled picture off the
    // corner, and a camera that sees nothing of the picture under a caption.
    const Case cases[] = {{QSize(400, 200)}, {QSize(402, 200)}, {QSize(200, 400)}, {QSize(330, 250)},
                          {QSize(320, 240), CameraPath(CameraPath::View{-2, 0.5, 0.5, 0.5}, {}, 0.6)}};
    for (const Case &c : cases) {
        const QSize size = c.size;
        SCOPED_TRACE(size.width());
        RenderPlan plan = planOf({{0, 4, 1}});
        plan.camera = c.camera;
        plan.captions = CaptionTrack({TranscriptWord{QStringLiteral("hello"), 0.5, 1.5, false}});
        plan.captionScale = 4;
        // Serves only to supply a picture in the encoder's format; no frame is written to it.
        ExportEncoder encoder(folder->filePath(QStringLiteral("unused.mp4")), size, false);
        av::Frame picture = encoder.blankPicture();
        // Stale bytes stand in for an earlier frame, so a region that drawPicture fails to cover
        // shows up as a wrong colour in the checks below.
        std::memset(picture->buf[0]->data, 7, picture->buf[0]->size); // what the picture held before
        ASSERT_TRUE(VideoRenderer::drawPicture(frame, 1.0, plan, size, overlays, scaler, *picture));
        // Tells the conversion to RGB how to read the samples. The matrix and range have to be the
        // ones that yuv below computes with.
        picture->colorspace = AVCOL_SPC_BT709;
        picture->color_range = AVCOL_RANGE_MPEG;
        const QImage drawn = toImage(*picture);
        const QImage expected = VideoRenderer::draw(frame, 1.0, plan, size, overlays, scaler);
        EXPECT_LT(difference(drawn, expected), 2.0);
        RenderPlan bare = plan;
        bare.captions.reset();
        const QImage uncaptioned = VideoRenderer::draw(frame, 1.0, bare, size, overlays, scaler);
        // The caption's box comes from two image drawings, so it doesn't depend on the encoder's
        // picture under test.
        QRect caption;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (expected.pixel(x, y) != uncaptioned.pixel(x, y))
                    caption |= QRect(x, y, 1, 1);
        ASSERT_FALSE(caption.isEmpty());
        // Over the caption: each luma sample is the drawn pixel's, each colour
        // sample the mean of its four pixels', in BT.709 studio range.
        auto yuv = [](QRgb c) {
            const double r = qRed(c), g = qGreen(c), b = qBlue(c);
            return std::array<double, 3>{16 + 0.18259 * r + 0.61423 * g + 0.06201 * b,
                                         128 - 0.10064 * r - 0.33857 * g + 0.43922 * b,
                                         128 + 0.43922 * r - 0.39894 * g - 0.04027 * b};
        };
        // Rows are addressed through linesize, as they may be padded beyond the picture's width.
        for (int y = caption.top(); y <= caption.bottom(); ++y)
            for (int x = caption.left(); x <= caption.right(); ++x)
                ASSERT_NEAR(picture->data[0][y * picture->linesize[0] + x], yuv(expected.pixel(x, y))[0], 3)
                    << x << "," << y;
        // Takes only colour samples whose four pixels all lie in the caption's box. For rows 101
        // to 110 cy runs from 51 to 54, which covers rows 102 to 109; rows 101 and 110 share their
        // samples with rows outside.
        for (int cy = (caption.top() + 1) / 2; cy <= (caption.bottom() - 1) / 2; ++cy)
            for (int cx = (caption.left() + 1) / 2; cx <= (caption.right() - 1) / 2; ++cx)
                for (int k : {1, 2}) {
                    double mean = 0;
                    for (int dy : {0, 1})
                        for (int dx : {0, 1})
                            mean += yuv(expected.pixel(2 * cx + dx, 2 * cy + dy))[size_t(k)] / 4;
                    ASSERT_NEAR(picture->data[k][cy * picture->linesize[k] + cx], mean, 3) << cx << "," << cy;
                }
        // A pixel beside the picture may share its colour sample with the picture's edge.
        auto clear = [&](int x, int y) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (expected.valid(x + dx, y + dy) && !isBackground(expected.pixel(x + dx, y + dy)))
                        return false;
            return true;
        };
        // The bars must be background in the encoder's picture too, whatever it held before.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (clear(x, y))
                    ASSERT_TRUE(isBackground(drawn.pixel(x, y))) << x << "," << y << " " << std::hex << drawn.pixel(x, y);
    }
}

// The pictures an export holds follow a byte budget: 1080p keeps every stage's
// usual count, 4K holds fewer and has x264 split pictures between its threads.
TEST(FrameBudget, PicturesInFlightAreBoundedByBytes)
{
    using namespace VideoRenderer::FrameBudget;
    const QSize hd(1920, 1080), qhd(2560, 1440), uhd(3840, 2160), fuhd(7680, 4320);
    EXPECT_EQ(composeWindow(hd), 8);
    EXPECT_EQ(composeWindow(uhd), 4);
    EXPECT_EQ(composeWindow(fuhd), 3);
    // Holds the window's pictures within composeBytes, except where three pictures alone exceed
    // it. Three is the least the window goes down to, as the largest size shows.
    for (const QSize size : {hd, qhd, uhd, fuhd})
        EXPECT_LE(composeWindow(size) * pictureBytes(size), std::max(composeBytes, 3 * pictureBytes(size)));

    EXPECT_GE(decoderThreads(uhd), 1);
    // Each decoder thread is counted as holding two pictures.
    EXPECT_LE(decoderThreads(uhd) * 2 * pictureBytes(uhd), decoderBytes);
    // Even at this size one thread remains.
    EXPECT_EQ(decoderThreads(fuhd), 1);
    const int hdThreads = decoderThreads(hd);
    // A result of 0 names no count to multiply, so it is accepted beside any count that fits the
    // budget.
    EXPECT_TRUE(hdThreads == 0 || hdThreads * 2 * pictureBytes(hd) <= decoderBytes);

    struct Case {
        QSize size;
        int processors;
        EncoderThreads expected;
    };
    // At HD and 2560 by 1440, 8 processors leave the count at 0, while 32 bring an explicit 27 at
    // HD. The two largest sizes set the flag instead and keep the count at 0, even with 2
    // processors.
    const Case cases[] = {
        {hd, 8, {0, false}},   {qhd, 8, {0, false}},  {hd, 32, {27, false}},
        {uhd, 8, {0, true}},   {uhd, 2, {0, true}},   {fuhd, 8, {0, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height() << " on " << c.processors);
        EXPECT_EQ(encoderThreads(c.size, c.processors), c.expected);
    }
}
