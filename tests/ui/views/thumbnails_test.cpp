/*
 * Covers the path of a video still from movie file to painted pixel, and the choice of a drawn
 * sketch when there is no picture. A shown view looks in the cache, otherwise runs its loader on a
 * thread pool, and the result comes back to the main thread through the event loop. Tests
 * therefore call `settle` before they look at a view or the cache. Passing a loader, cache and
 * pool of their own lets them count loads, hold one back and choose the colours. Decoding itself
 * is tested on small movies generated with ffmpeg.
 */
#include "design/color_token.h"
#include "support/test_support.h"
#include "ui/views/thumbnails.h"

#include <QCoreApplication>
#include <QDir>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>

using namespace qs;

namespace {

// A movie from ffmpeg's generators: red up to `switchAt` seconds, then green,
// blue added right of the middle; rotate tags the display matrix.
QString makeMovie(const QDir &dir, const QString &name, double seconds, double switchAt, int rotate = 0)
{
    const QString plain = dir.filePath(QStringLiteral("plain-") + name);
    // Commas separate filters in ffmpeg, so those inside the expressions are escaped. At 10 frames
    // a second and a switch at 0.95, the frames from 0 to 0.9 are red and the one at 1.0 is the
    // first green one.
    const QString filter =
        QStringLiteral("color=c=black:s=64x32:r=10:d=%1,format=rgb24,"
                       "geq=r='if(lt(T\\,%2)\\,255\\,0)':g='if(lt(T\\,%2)\\,0\\,255)':b='if(lt(X\\,32)\\,0\\,255)'")
            .arg(seconds)
            .arg(switchAt);
    auto result = qstest::runProgram(QStringLiteral("ffmpeg"),
                                     {"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", filter, "-pix_fmt",
                                      "yuv420p", "-c:v", "libx264", plain});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString path = dir.filePath(name);
    // The second pass copies the video unchanged and sets just the rotation, so the stored frames
    // stay 64 by 32 and a reader has to apply the turn itself.
    result = qstest::runProgram(QStringLiteral("ffmpeg"),
                                {"-nostdin", "-v", "error", "-y", "-i", plain, "-c", "copy", "-metadata:s:v:0",
                                 QStringLiteral("rotate=%1").arg(rotate), path});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    return path;
}

// Four bytes a pixel make the size easy to work out: a side of 50 takes 50 * 50 * 4 = 10,000
// bytes.
QImage image(int side, QColor color = Qt::red)
{
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(color);
    return img;
}

// The order matters: the workers must finish first, because their results are posted to this
// thread and then need the event loop to be delivered. Handling events first could miss a result
// still being made.
void settle(QThreadPool &pool)
{
    pool.waitForDone();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(Thumbnails, TopicsAndSourcesPickTheirSketches)
{
    const std::pair<BoardTopic, BoardSketch> topics[] = {
        {BoardTopic::recursion, BoardSketch::recursionTree}, {BoardTopic::physics, BoardSketch::forceDiagram},
        {BoardTopic::sql, BoardSketch::sqlJoin},             {BoardTopic::trigonometry, BoardSketch::triangle},
        {BoardTopic::complexity, BoardSketch::graphCurve},   {BoardTopic::chemistry, BoardSketch::chemistry},
        {BoardTopic::empty, BoardSketch::blank}};
    for (const auto &[topic, sketch] : topics)
        EXPECT_EQ(boardSketch(topic), sketch) << int(topic);

    // Fills in the id and leaves the rest empty, so the sketch can depend on nothing else.
    const auto source = [](const char *id) { return CaptureSourceInfo{QString::fromLatin1(id), {}, {}, false, {}}; };
    // The id is matched in full and by case: an unlisted sample number, another kind of source and
    // a capital S all fall back to the blank board.
    const std::pair<const char *, BoardSketch> sources[] = {{"sample:0", BoardSketch::recursionTree},
                                                            {"sample:1", BoardSketch::sqlJoin},
                                                            {"sample:2", BoardSketch::triangle},
                                                            {"sample:3", BoardSketch::blank},
                                                            {"display:1", BoardSketch::blank},
                                                            {"Sample:0", BoardSketch::blank}};
    for (const auto &[id, sketch] : sources)
        EXPECT_EQ(sourceSketch(source(id)), sketch) << id;
    EXPECT_EQ(sourceSketch(std::nullopt), BoardSketch::blank);

    // A screenshot wins over the board; an empty one does not count.
    CaptureSourceInfo shot = source("sample:1");
    shot.thumbnail = image(8);
    // No sketch at all means that the screenshot is what gets painted, although this id has a
    // sketch of its own.
    EXPECT_EQ(SourceThumbnail(shot).sketch(), std::nullopt);
    EXPECT_EQ(SourceThumbnail(source("sample:1")).sketch(), BoardSketch::sqlJoin);
    EXPECT_EQ(SourceThumbnail(std::nullopt).sketch(), BoardSketch::blank);
    EXPECT_DOUBLE_EQ(ReelFrame(BoardTopic::sql, 0.25).zoom(), 1.3);
}

TEST(Thumbnails, StillCacheDropsTheLeastRecentlyUsedByBytes)
{
    const qint64 one = image(50).sizeInBytes(); // 10,000 bytes
    // Room for exactly three stills of 10,000 bytes; a full budget is allowed, and the fourth
    // still is what forces one out.
    StillCache cache(3 * one);
    cache.insert("a", image(50));
    cache.insert("b", image(50));
    cache.insert("c", image(50));
    EXPECT_EQ(cache.bytes(), 3 * one);
    // Finding counts as use, so the order from oldest is now b, c, a, and the next insert drops b
    // although a was inserted first.
    ASSERT_TRUE(cache.find("a")); // a is now the most recent
    cache.insert("d", image(50));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(cache.count(), 3);
    // A big still pushes out several; the same key replaces its bytes.
    cache.insert("big", image(100));
    // The big still takes 40,000 bytes, more than the whole budget of 30,000, and stays all the
    // same: the others are dropped, but not the entry just inserted.
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.contains("big"));
    cache.insert("big", image(50));
    // The old 40,000 bytes are taken off before the new 10,000 count; adding them up would leave
    // 50,000 and cause needless evictions later.
    EXPECT_EQ(cache.bytes(), one);
    cache.remove("big");
    // Removing an unknown key must leave the total alone, or it would drift away from what is
    // stored.
    cache.remove("missing");
    EXPECT_EQ(cache.bytes(), 0);
    EXPECT_EQ(StillCache::kDefaultBudget, 96ll * 1024 * 1024);
}

TEST(Thumbnails, StillIsTheFrameAtOneSecondUprightOrTheFirstOfAShortClip)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir d(dir.path());

    // The switch at 0.95 lies just before one second, so green proves that the still was taken at
    // 1.0 and not a frame earlier.
    const QImage long_ = loadStill(makeMovie(d, "long.mp4", 2, 0.95));
    ASSERT_FALSE(long_.isNull());
    EXPECT_EQ(long_.size(), QSize(64, 32));
    // x = 10 is in the half without blue. The thresholds of 200 and 60 leave room for the loss
    // from video compression.
    EXPECT_GT(qGreen(long_.pixel(10, 16)), 200); // the picture after the switch
    EXPECT_LT(qRed(long_.pixel(10, 16)), 60);

    // This clip ends before one second. It is red until 0.25 and green afterwards, so red tells
    // the first frame from the last.
    const QImage short_ = loadStill(makeMovie(d, "short.mp4", 0.5, 0.25));
    ASSERT_FALSE(short_.isNull());
    EXPECT_GT(qRed(short_.pixel(10, 16)), 200); // frame 0, not the last one
    EXPECT_LT(qGreen(short_.pixel(10, 16)), 60);

    // Upright as players show it: the right half of the picture on top.
    const QImage turned = loadStill(makeMovie(d, "turned.mp4", 2, 0.95, 90));
    ASSERT_EQ(turned.size(), QSize(32, 64));
    EXPECT_GT(qBlue(turned.pixel(16, 5)), 200);
    EXPECT_LT(qBlue(turned.pixel(16, 58)), 60);

    EXPECT_TRUE(loadStill(d.filePath("missing.mp4")).isNull());
    // A file that exists but holds no video takes a different path from a missing one; both must
    // end in a null image.
    QFile junk(d.filePath("junk.mp4"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a movie");
    junk.close();
    EXPECT_TRUE(loadStill(junk.fileName()).isNull());
}

TEST(Thumbnails, FailedLoadLeavesThePlaceholderAndNoEntry)
{
    QThreadPool pool;
    StillCache cache;
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath("missing.mp4");
    VideoThumbnail view(missing, nullptr, loadStill, &cache, &pool);
    view.resize(160, 100);
    // Showing starts the load while the cache is still empty. With the entry below already in
    // place, the view would take it and never call the loader.
    view.show();
    // Another view's entry for the same movie goes too when this load fails.
    cache.insert(missing, image(4));
    settle(pool);
    EXPECT_FALSE(view.image());
    EXPECT_FALSE(cache.contains(missing));
    // The middle of the 160 by 100 view has the plain placeholder colour, so nothing of a failed
    // still was painted.
    EXPECT_EQ(view.grab().toImage().pixelColor(80, 50).rgb(), Palette::line().rgb());
}

TEST(Thumbnails, CachedMovieIsNotDecodedAgain)
{
    QThreadPool pool;
    StillCache cache;
    // Atomic because the loader raises it on a pool thread while the test reads it on the main
    // thread.
    std::atomic<int> loads = 0;
    const StillLoader counting = [&loads](const QString &) {
        ++loads;
        return image(20, Qt::blue);
    };
    VideoThumbnail first("/movies/a.mov", nullptr, counting, &cache, &pool);
    first.show();
    settle(pool);
    ASSERT_TRUE(first.image());
    EXPECT_TRUE(cache.contains("/movies/a.mov"));
    // Created after the first view's still is in the cache, so it must get its picture from there
    // and the count stays at 1.
    VideoThumbnail second("/movies/a.mov", nullptr, counting, &cache, &pool);
    second.show();
    settle(pool);
    EXPECT_EQ(loads.load(), 1);
    ASSERT_TRUE(second.image());
    EXPECT_EQ(second.image()->pixelColor(0, 0), QColor(Qt::blue));
    // Hidden views load nothing.
    VideoThumbnail hidden("/movies/b.mov", nullptr, counting, &cache, &pool);
    settle(pool);
    EXPECT_EQ(loads.load(), 1);
}

TEST(Thumbnails, ChangedMovieDropsTheStaleResult)
{
    QThreadPool pool;
    StillCache cache;
    // Starts with no permits, so loading the old movie blocks until the test releases it, which
    // fixes the order of events without sleeping.
    QSemaphore release;
    const StillLoader loader = [&release](const QString &movie) {
        if (movie == QLatin1String("/old.mov")) {
            release.acquire();
            return image(10, Qt::red);
        }
        return image(10, Qt::green);
    };
    auto view = std::make_unique<VideoThumbnail>("/old.mov", nullptr, loader, &cache, &pool);
    view->show();
    // Changes the movie while the old load cannot have finished, so its result is bound to arrive
    // for a view that has moved on.
    view->setMovie("/new.mov");
    // Must come before `settle`, which waits for the whole pool and would hang on a loader still
    // blocked.
    release.release();
    settle(pool);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelColor(0, 0), QColor(Qt::green));
    // The late still is kept out of the cache as well as out of the view.
    EXPECT_FALSE(cache.contains("/old.mov"));

    // A view gone before its still arrives takes nothing.
    view->setMovie("/old.mov");
    // Destroys the view while its load is held back, so the result has no receiver when it comes.
    // The pool and the semaphore outlive the load because `settle` waits for it.
    view.reset();
    release.release();
    settle(pool);
    EXPECT_FALSE(cache.contains("/old.mov"));
}

TEST(Thumbnails, LectureThumbnailIgnoresTopicAndPenWithAMovie)
{
    LectureThumbnail board(BoardTopic::sql, true, std::nullopt);
    // The cast tells which kind of child was built: a drawn board without a movie, a video still
    // with one.
    auto *drawn = qobject_cast<BoardThumbnail *>(board.content());
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->sketch(), BoardSketch::sqlJoin);
    EXPECT_TRUE(drawn->showsPen());
    EXPECT_DOUBLE_EQ(drawn->anchorY(), 0.5);
    // Same topic and pen as above, so the movie alone makes the difference. The loader returns a
    // null image, which keeps the made-up path from being opened.
    LectureThumbnail movie(BoardTopic::sql, true, QStringLiteral("/movies/class.mov"), nullptr,
                           [](const QString &) { return QImage(); });
    auto *still = qobject_cast<VideoThumbnail *>(movie.content());
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->movie(), QStringLiteral("/movies/class.mov"));
}

// What a painted view shows follows its still, size and pixel ratio; the last
// painting is never shown again for a new one.
TEST(Thumbnails, PaintedStillFollowsTheStillTheSizeAndThePixelRatio)
{
    QThreadPool pool;
    StillCache cache;
    const StillLoader loader = [](const QString &movie) {
        // Red left half, the movie's colour right: the crop shows which part is kept.
        QImage still(40, 20, QImage::Format_RGB32);
        still.fill(movie == QLatin1String("/a.mov") ? Qt::blue : Qt::green);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                still.setPixelColor(x, y, Qt::red);
        return still;
    };
    VideoThumbnail view("/a.mov", nullptr, loader, &cache, &pool);
    // Lets the view count as shown, which starts the load, without putting a window on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(40, 20);
    view.show();
    settle(pool);
    // Paints the view into a pixmap with `ratio` device pixels per point and reads one point back.
    // At ratio 2 a 20 by 20 view fills 40 by 40 pixels, and point (18, 10) is read at pixel (36,
    // 20).
    const auto at = [&](qreal ratio, QPointF point) {
        QPixmap shot(QSize(view.size() * ratio));
        shot.setDevicePixelRatio(ratio);
        view.render(&shot);
        return shot.toImage().pixelColor((point * ratio).toPoint());
    };
    EXPECT_EQ(at(1, {30, 10}), QColor(Qt::blue));
    EXPECT_EQ(at(1, {5, 10}), QColor(Qt::red));

    view.setMovie("/b.mov");
    settle(pool);
    // The size and ratio are the same as before, so a painting remembered by those two alone would
    // still be blue here.
    EXPECT_EQ(at(1, {30, 10}), QColor(Qt::green));

    // Square: the middle of the still fills it, red then green.
    view.resize(20, 20);
    // The still is 40 by 20, so the square keeps its columns 10 to 29. View column 2 shows column
    // 12, which is red, and column 18 shows column 28, which is green; a crop from the left edge
    // would be red at both.
    EXPECT_EQ(at(1, {2, 10}), QColor(Qt::red));
    EXPECT_EQ(at(1, {18, 10}), QColor(Qt::green));
    // The ratio alone changes here, so a painting made for ratio 1 must not be taken over.
    EXPECT_EQ(at(2, {18, 10}), QColor(Qt::green));
}
