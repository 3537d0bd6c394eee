/*
 * Builds a page of lecture, video, source and reel thumbnails, including their fallbacks. The
 * video ones need a real file, so a short movie is encoded into a temporary folder and its still
 * is kept in a cache. Folder and cache are function-local statics, shared by the page and by the
 * single still that other code can request. The still is prepared before the widgets that use it
 * are constructed.
 */
#include "sheet.h"

#include "reels/video_export.h"
#include "ui/views/thumbnails.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

namespace qsdev {
namespace {

using namespace qs;

// Returns the pointer it was given, so a widget can be created and sized inside a list expression.
QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

// A short screen recording of a board, its still read the way a class's is.
StillCache &sheetStills(const QString &movie)
{
    // Static because the thumbnails are given its address and keep needing it after this function
    // returns.
    static StillCache cache;
    // The movie path is the key, so encoding is skipped once a still is stored. After a failure
    // nothing is stored, and the next call tries again.
    if (cache.contains(movie))
        return cache;
    try {
        ExportEncoder encoder(movie, QSize(640, 360), false);
        QImage frame(640, 360, QImage::Format_RGB32);
        frame.fill(QColor(0x2b, 0x2f, 0x3a));
        QPainter painter(&frame);
        // Leaves equal margins: 40 + 560 + 40 fills the width of 640, and 30 + 300 + 30 the height
        // of 360.
        BoardArt::paintBoard(painter, QRectF(40, 30, 560, 300), BoardSketch::graphCurve, true, 0.5);
        // Ends painting before the encoder reads the image.
        painter.end();
        for (int i = 0; i < 15; ++i)
            encoder.writeVideo(frame);
        // Has to come before the still is loaded, since that reads the same file back.
        encoder.finish();
    } catch (const std::exception &) {
        // An encoding failure leaves the cache without this movie instead of stopping the sheet.
        return cache;
    }
    const QImage still = loadStill(movie);
    if (!still.isNull())
        cache.insert(movie, still);
    return cache;
}

QTemporaryDir &sheetFolder()
{
    // QTemporaryDir deletes its folder when destroyed, so a plain local would take the movie with
    // it on return.
    static QTemporaryDir dir;
    return dir;
}

QString sheetMovie() { return QDir(sheetFolder().path()).filePath(QStringLiteral("class.mp4")); }

std::unique_ptr<QWidget> thumbnailsSheet()
{
    QTemporaryDir &dir = sheetFolder();
    const QString movie = sheetMovie();
    StillCache &stills = sheetStills(movie);

    auto page = std::make_unique<SheetPage>(QStringLiteral("Thumbnails"), 1400);
    page->addSection(QStringLiteral("Lecture thumbnails"));
    QList<QWidget *> topics;
    for (BoardTopic topic : {BoardTopic::recursion, BoardTopic::physics, BoardTopic::sql, BoardTopic::trigonometry,
                             BoardTopic::complexity, BoardTopic::chemistry, BoardTopic::empty})
        topics << sized(new LectureThumbnail(topic, topic == BoardTopic::physics, std::nullopt), 160, 100);
    page->addRow(QStringLiteral("each topic (physics with pen)"), topics);
    // The second thumbnail has a path with no cached still and a loader that returns a null image,
    // which brings up the placeholder. The third puts the wide movie into a tall 120 by 200 box.
    page->addRow(QStringLiteral("movie still, placeholder (missing movie)"),
                 {sized(new VideoThumbnail(movie, nullptr, loadStill, &stills), 320, 200),
                  sized(new VideoThumbnail(QDir(dir.path()).filePath(QStringLiteral("missing.mp4")), nullptr,
                                           [](const QString &) { return QImage(); }, &stills),
                        320, 200),
                  sized(new VideoThumbnail(movie, nullptr, loadStill, &stills), 120, 200)});
    page->addSection(QStringLiteral("Source thumbnails"));
    QList<QWidget *> sources;
    for (const char *id : {"sample:0", "sample:1", "sample:2", "display:1"})
        sources << sized(new SourceThumbnail(CaptureSourceInfo{QString::fromLatin1(id), QString::fromLatin1(id), {},
                                                               false, std::nullopt}),
                         160, 100);
    // Halved, the shot is 160 by 90, so it does not match the shape of its 160 by 100 tile.
    QImage shot(320, 180, QImage::Format_RGB32);
    shot.fill(QColor(0x3a, 0x6e, 0xa5));
    sources << sized(new SourceThumbnail(CaptureSourceInfo{QStringLiteral("display:2"), QStringLiteral("Screen"), {},
                                                           false, shot}),
                     160, 100);
    sources << sized(new SourceThumbnail(std::nullopt), 160, 100);
    page->addRow(QStringLiteral("samples 0–2, other, screenshot, none"), sources);
    page->addSection(QStringLiteral("Reel frames"));
    QList<QWidget *> reels;
    // Covers both ends and the middle of the focus range, in 9:16 frames.
    for (double focus : {0.0, 0.5, 1.0})
        reels << sized(new ReelFrame(BoardTopic::recursion, focus), 135, 240);
    reels << sized(new ReelFrame(BoardTopic::empty, 0.5), 135, 240);
    page->addRow(QStringLiteral("focus 0, 0.5, 1; empty topic"), reels);
    return page;
}

} // namespace

// Sits outside the unnamed namespace so other source files can link to it. The cache argument is
// evaluated before the constructor runs, so encoding has been attempted by then, even if the page
// was never built.
QWidget *sheetMovieStill() { return new VideoThumbnail(sheetMovie(), nullptr, loadStill, &sheetStills(sheetMovie())); }

namespace {

SheetRegistration thumbnails{{QStringLiteral("thumbnails"),
                              QStringLiteral("class, source and reel thumbnails with their fallbacks"),
                              thumbnailsSheet}};

} // namespace
} // namespace qsdev
