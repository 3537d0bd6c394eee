/*
 * Checks how a movie turns into grey frames and board pictures: first the reading in half-second
 * ticks, then the whole extraction with its files, progress, cancellation and memory budget. The
 * movies are generated with ffmpeg into temporary folders, so each test knows what is on screen at
 * which second. Extraction writes numbered JPEGs into a named subfolder of a given parent and
 * returns entries whose paths are relative to that parent. A run that finds nothing or is
 * cancelled must leave no subfolder behind.
 */
#include "movies.h"
#include "notes/board_snapshots.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace qs;
using notestest::ffmpeg;

namespace {

// Keeps a copy of each frame handed to the callback, so that count and contents can be checked
// once the reading is over. Errors thrown by forEachTick pass through to the test.
std::vector<GrayFrame> ticks(const QString &movie)
{
    std::vector<GrayFrame> frames;
    BoardSnapshots::forEachTick(movie, [&](const GrayFrame &f) { frames.push_back(f); }, {});
    return frames;
}

// Makes a movie of one flat colour. ASSERT can't be used in a function that returns a value, so a
// failed ffmpeg run is recorded with EXPECT and the path is returned all the same.
QString colourMovie(const QTemporaryDir &dir, const QString &name, const QString &colour, const QString &size,
                    double seconds, int fps = 10)
{
    const QString path = dir.filePath(name);
    const QString error = ffmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=%1:s=%2:r=%3:d=%4").arg(colour, size).arg(fps).arg(seconds),
                                  "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return path;
}

} // namespace

TEST(BoardSnapshots, GreyFrameHeightKeepsTheAspectAndIsEven)
{
    // Grey frames are 320 wide, so 1440 × 900 gives 900 · 320 / 1440 = 200. 1000 × 1 would give
    // 0.32, but the height is at least 2. 1000 × 1001 gives 320.32 and becomes 320, while the odd
    // 241 goes up to 242.
    const struct {
        int width, height, frame;
    } cases[] = {{1920, 1080, 180}, {1440, 900, 200}, {1000, 1, 2}, {1280, 720, 180}, {1000, 1001, 320},
                 {320, 241, 242}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.width).arg(c.height).toStdString());
        EXPECT_EQ(BoardSnapshots::frameHeight(c.width, c.height), c.frame);
    }
}

TEST(BoardSnapshots, TicksEveryHalfSecondCarryVideoRangeLuma)
{
    QTemporaryDir dir;
    const auto white = ticks(colourMovie(dir, "white.mp4", "white", "1920x1080", 2.2));
    ASSERT_EQ(white.size(), 5u) << "ticks at 0, 0.5, 1, 1.5 and 2 s";
    EXPECT_EQ(white[0].width, 320);
    EXPECT_EQ(white[0].height, 180);
    // Pixel 5000 is column 200 of row 15 (15 · 320 = 4800), well inside the picture. White is 235
    // and not 255 because the luma stays in video range; the margin of 2 allows for loss in
    // encoding.
    EXPECT_NEAR(white[2].pixels[5000], 235, 2);
    const auto black = ticks(colourMovie(dir, "black.mp4", "black", "1440x900", 1.0));
    // Exactly one second gives ticks at 0 and 0.5 s only: none falls on the end itself.
    ASSERT_EQ(black.size(), 2u);
    EXPECT_EQ(black[0].height, 200);
    EXPECT_NEAR(black[1].pixels[100], 16, 2);
}

TEST(BoardSnapshots, TicksAfterTheLastImageRepeatItUpToTheDuration)
{
    // One second of grey picture in a three-second movie (the sound runs on).
    QTemporaryDir dir;
    const QString path = dir.filePath("short-video.mp4");
    const QString error = ffmpeg({"-f", "lavfi", "-i", "color=c=gray:s=320x240:r=10:d=1", "-f", "lavfi", "-i",
                                  "anullsrc=r=48000:cl=mono", "-t", "3", "-c:v", "libx264", "-preset", "ultrafast",
                                  "-c:a", "aac", path});
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto frames = ticks(path);
    // Three seconds give ticks from 0 to 2.5 s. The last image starts at 0.9 s, so the four ticks
    // from 1 s on have no image of their own.
    ASSERT_EQ(frames.size(), 6u);
    for (const auto &f : frames)
        EXPECT_EQ(f, frames.front());
    EXPECT_EQ(frames[0].height, 240);
}

TEST(BoardSnapshots, MoviesWithoutAReadablePicture)
{
    QTemporaryDir dir;
    const QString audio = dir.filePath("sound.m4a");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=d=2", "-c:a", "aac", audio}).isEmpty());
    try {
        ticks(audio);
        FAIL() << "expected noVideo";
    } catch (const SnapshotError &e) {
        EXPECT_EQ(e.kind(), SnapshotError::Kind::noVideo);
        EXPECT_EQ(e.message(), "This recording has no picture to take board snapshots from.");
    }

    // A video track whose every picture is damaged can't be read; that is
    // not a class without writing.
    const QString damaged = dir.filePath("damaged.mov");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "testsrc=s=320x240:r=10:d=2", "-c:v", "mjpeg", damaged}).isEmpty());
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    const qsizetype mdat = data.indexOf("mdat");
    ASSERT_GT(mdat, 0);
    const qsizetype moov = data.indexOf("moov");
    // In a QuickTime file a box's four-byte size stands before its four-letter type. The media
    // data therefore begins 4 bytes after the start of "mdat" and ends 4 bytes before "moov", or
    // at the end of the file when moov comes first. Overwriting just this range keeps the index
    // intact: the video track is still listed, but its pictures can't be decoded.
    const qsizetype stop = moov > mdat ? moov - 4 : data.size();
    for (qsizetype i = mdat + 4; i < stop; ++i)
        data[i] = char(0x5A);
    // readAll left the position at the end. The data has kept its length, so writing from 0
    // replaces the whole file.
    file.seek(0);
    file.write(data);
    file.close();
    try {
        ticks(damaged);
        FAIL() << "expected unreadable";
    } catch (const SnapshotError &e) {
        EXPECT_EQ(e.kind(), SnapshotError::Kind::unreadable);
        EXPECT_EQ(e.message(), "The video couldn't be read.");
    }

    const QString text = dir.filePath("notes.mov");
    qstest::writeFile(text, "not a movie at all");
    EXPECT_THROW(ticks(text), QsError);
}

TEST(BoardSnapshots, PicturesAreNamedInOrderAndAtMost1600Pixels)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    // In 17 s, bars appear at 2.2 and 12.2 s; the next would come at 22.2 s. That makes two
    // pictures, as the blank board before the first bar gives none.
    ASSERT_TRUE(notestest::boardMovie(movie, "1920x1080", 17, 5, false).isEmpty());
    std::vector<double> reported;
    const auto snapshots = BoardSnapshots::extract(movie, {}, dir.path(), "snapshots.partial",
                                                   [&](double f) { reported.push_back(f); });
    ASSERT_EQ(snapshots.size(), 2u);
    EXPECT_EQ(snapshots[0].time, 5.5);
    EXPECT_EQ(snapshots[1].time, 15.5);
    EXPECT_EQ(snapshots[0].file, "snapshots.partial/001.jpg");
    EXPECT_EQ(snapshots[1].file, "snapshots.partial/002.jpg");
    EXPECT_EQ(snapshots[0].frame.width, 320);
    for (const auto &s : snapshots) {
        QImage image(dir.filePath(s.file));
        ASSERT_FALSE(image.isNull()) << s.file.toStdString();
        // 1920 × 1080 is scaled to the greatest width of 1600, and 1080 · 1600 / 1920 = 900 keeps
        // the aspect.
        EXPECT_EQ(image.size(), QSize(1600, 900));
    }
    // The second picture shows two bars, the first one.
    const QImage first(dir.filePath(snapshots[0].file));
    const QImage second(dir.filePath(snapshots[1].file));
    // boardMovie puts bar k at y = w/8 + k · w/16 with a height of w/40. At a width of 1600 the
    // second bar covers rows 300 to 339 and the first 200 to 239, so row 305 is inside the second
    // alone.
    const int secondBar = 1600 / 8 + 1600 / 16 + 5;
    EXPECT_GT(qGray(first.pixel(800, secondBar)), 200);
    EXPECT_LT(qGray(second.pixel(800, secondBar)), 50);

    ASSERT_FALSE(reported.empty());
    // The last value reported stays below 0.9 although the run succeeded, so a caller must take
    // the return, not a progress of 1, as the end.
    EXPECT_LT(reported.back(), 0.9);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(QDir(dir.filePath("snapshots.partial")).entryList(QDir::Files).size(), 2);
}

TEST(BoardSnapshots, NoPickRemovesTheSubfolder)
{
    QTemporaryDir dir;
    const QString movie = colourMovie(dir, "still.mp4", "white", "640x360", 5);
    QDir(dir.path()).mkpath("work");
    qstest::writeFile(dir.filePath("work/old.jpg"), "old");
    // A board that stays white gives an empty list, not an error, and the old file goes together
    // with the subfolder. The empty progress callback is allowed.
    EXPECT_TRUE(BoardSnapshots::extract(movie, {}, dir.path(), "work", {}).empty());
    EXPECT_FALSE(QDir(dir.filePath("work")).exists());
}

// A link in the work folder's place goes itself; the folder it points to is
// neither emptied nor written into.
TEST(BoardSnapshots, ALinkedWorkFolderIsReplacedAndItsTargetStays)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_TRUE(notestest::boardMovie(movie, "640x360", 8, 5, false).isEmpty());
    qstest::writeFile(outside.filePath("precious.jpg"), "precious");
    ASSERT_TRUE(QFile::link(outside.path(), dir.filePath("snapshots.partial")));
    const auto snapshots = BoardSnapshots::extract(movie, {}, dir.path(), "snapshots.partial", {});
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_FALSE(QFileInfo(dir.filePath("snapshots.partial")).isSymLink());
    EXPECT_FALSE(QImage(dir.filePath(snapshots[0].file)).isNull());
    // Hidden entries are listed too, so that a stray temporary file in the link's target would
    // also show.
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"precious.jpg"});
    EXPECT_EQ(qstest::readFile(outside.filePath("precious.jpg")), "precious");
}

TEST(BoardSnapshots, CancellationThrowsAndWritesNothing)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_TRUE(notestest::boardMovie(movie, "640x360", 8, 5, false).isEmpty());
    // Cancelled before the call, so the run must stop before it leaves a subfolder.
    CancelSource source;
    source.cancel();
    EXPECT_THROW(BoardSnapshots::extract(movie, {}, dir.path(), "snapshots.partial", {}, source.token()), Cancelled);
    EXPECT_FALSE(QDir(dir.filePath("snapshots.partial")).exists());

    // Cancelled during the second pass.
    CancelSource later;
    EXPECT_THROW(BoardSnapshots::extract(movie, {}, dir.path(), "snapshots.partial",
                                         [&](double f) {
                                             // Cancelling from inside the progress callback ties
                                             // the moment to the run's own progress, not to a
                                             // timer that depends on the machine's speed.
                                             if (f >= 0.45)
                                                 later.cancel();
                                         },
                                         later.token()),
                 Cancelled);
    EXPECT_FALSE(QDir(dir.filePath("snapshots.partial")).exists());

    // Cancelled once pictures were written while the picks were still being found.
    const QString longer = dir.filePath("longer.mp4");
    ASSERT_TRUE(notestest::boardMovie(longer, "640x360", 47, 10, true).isEmpty());
    CancelSource written;
    bool sawPicture = false;
    EXPECT_THROW(BoardSnapshots::extract(longer, {}, dir.path(), "snapshots.partial",
                                         [&](double f) {
                                             // Progress below 0.8 is too early for this case, and
                                             // a call that comes after the cancel must not wait
                                             // again.
                                             if (f < 0.8 || written.token().isCancelled())
                                                 return;
                                             QDir pictures(dir.filePath("snapshots.partial"));
                                             // Holds the callback for up to 500 · 10 ms = 5 s
                                             // until a first JPEG is in the folder, so that the
                                             // cancel falls when there are files to clean up.
                                             // sawPicture, checked below, proves that this really
                                             // happened.
                                             for (int i = 0; i < 500 && !sawPicture; ++i) {
                                                 sawPicture = !pictures.entryList({"*.jpg"}, QDir::Files).isEmpty();
                                                 QThread::msleep(10);
                                             }
                                             written.cancel();
                                         },
                                         written.token()),
                 Cancelled);
    EXPECT_TRUE(sawPicture);
    EXPECT_FALSE(QDir(dir.filePath("snapshots.partial")).exists());
}

TEST(BoardSnapshots, AWorkFolderThatCantBeMadeFailsTheExtraction)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_TRUE(notestest::boardMovie(movie, "640x360", 27, 5, false).isEmpty());
    qstest::writeFile(dir.filePath("plain"), "a file, not a folder");
    // The parent is a plain file, so no subfolder can be made in it. The error must reach the
    // caller, and the file must keep its contents.
    EXPECT_THROW(BoardSnapshots::extract(movie, {}, dir.filePath("plain"), "snapshots.partial", {}), FileError);
    EXPECT_EQ(qstest::readFile(dir.filePath("plain")), "a file, not a folder");
}

// Reading the movie once gives the very pictures that reading it twice gives:
// the same moments, grey frames and picture files, also with a region the mask ignores.
TEST(BoardSnapshots, OneReadingGivesThePicturesOfTwo)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath("board.mp4");
    ASSERT_TRUE(notestest::boardMovie(movie, "640x360", 47, 10, true).isEmpty());
    QDir(dir.path()).mkpath("once");
    QDir(dir.path()).mkpath("twice");
    std::vector<double> reported;
    const auto once = BoardSnapshots::extract(movie, {}, dir.filePath("once"), "snapshots",
                                              [&](double f) { reported.push_back(f); });
    // The last argument is the budget for frames kept from the first reading. Nothing fits in 0,
    // so this run reads the movie a second time for its pictures.
    const auto twice = BoardSnapshots::extract(movie, {}, dir.filePath("twice"), "snapshots", {}, {}, 0);
    ASSERT_GE(once.size(), 3u);
    // Both runs use the same subfolder name under different parents, so the relative paths match
    // too and whole entries can be compared.
    EXPECT_TRUE(once == twice);
    for (const auto &s : once) {
        QFile a(QDir(dir.filePath("once")).filePath(s.file)), b(QDir(dir.filePath("twice")).filePath(s.file));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly)) << s.file.toStdString();
        EXPECT_TRUE(a.readAll() == b.readAll()) << s.file.toStdString();
    }
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GT(reported.back(), 0.45);
    EXPECT_LT(reported.back(), 0.9);

    // A budget the frames do not fit in reads the movie again, with the same result.
    const auto tight = BoardSnapshots::extract(movie, {}, dir.filePath("once"), "tight", {}, {}, 4096);
    // This run writes to "tight" and not "snapshots", so its file paths differ and only times and
    // grey frames are compared.
    ASSERT_EQ(tight.size(), once.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(tight[i].time, once[i].time);
        EXPECT_TRUE(tight[i].frame == once[i].frame);
    }
}
