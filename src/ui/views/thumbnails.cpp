/*
 * Provides the thumbnails of lectures, capture sources and reels, drawn either from a real picture
 * or from a board sketch. For a movie, VideoThumbnail first asks the StillCache; on a miss it runs
 * the loader on a thread pool and takes the result back on the main thread, where it is cached and
 * painted. A generation counter ties each result to the request that started it. The cache has no
 * lock and is used from load() and loaded(), so it has to stay off the pool threads.
 */
#include "ui/views/thumbnails.h"

#include "design/color_token.h"
#include "ui/kit/face_cache.h"
#include "platform/ffmpeg.h"
#include "reels/video_composition.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QTransform>

#include <exception>

#include <sys/resource.h>
#include <unistd.h>

namespace qs {

namespace {

constexpr int kStillLimit = 800;

// Turns the frame upright before shrinking it, so the limit applies to the final shape: a 1920 by
// 1080 frame turned by 90 degrees ends up 450 by 800. Smaller frames are never enlarged.
// Exceptions are left to loadStill().
QImage readFrame(const QString &movie, double at, double rotation)
{
    VideoFrameReader reader(movie);
    QImage image = toImage(reader.frameAt(at));
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    if (image.width() > kStillLimit || image.height() > kStillLimit)
        image = image.scaled(QSize(kStillLimit, kStillLimit), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

double movieRotation(const QString &movie)
{
    av::InputContext input = av::openInput(movie.toStdString());
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // A file without a video stream counts as not rotated.
    return stream < 0 ? 0 : av::displayRotation(input->streams[stream]);
}

} // namespace

BoardSketch boardSketch(BoardTopic topic)
{
    switch (topic) {
    case BoardTopic::recursion: return BoardSketch::recursionTree;
    case BoardTopic::physics: return BoardSketch::forceDiagram;
    case BoardTopic::sql: return BoardSketch::sqlJoin;
    case BoardTopic::trigonometry: return BoardSketch::triangle;
    case BoardTopic::complexity: return BoardSketch::graphCurve;
    case BoardTopic::chemistry: return BoardSketch::chemistry;
    // Leaves the switch to share the blank result with values outside the enum.
    case BoardTopic::empty: break;
    }
    return BoardSketch::blank;
}

BoardSketch sourceSketch(const std::optional<CaptureSourceInfo> &source)
{
    if (!source)
        return BoardSketch::blank;
    if (source->id == QLatin1String("sample:0"))
        return BoardSketch::recursionTree;
    if (source->id == QLatin1String("sample:1"))
        return BoardSketch::sqlJoin;
    if (source->id == QLatin1String("sample:2"))
        return BoardSketch::triangle;
    return BoardSketch::blank;
}

StillCache::StillCache(qint64 budgetBytes) : budget_(budgetBytes) {}

StillCache &StillCache::shared()
{
    static StillCache cache;
    return cache;
}

std::optional<QImage> StillCache::find(const QString &movie)
{
    const auto it = index_.find(movie);
    if (it == index_.end())
        return std::nullopt;
    // Marks the entry as most recently used. splice() moves the node without invalidating
    // iterators, so index_ needs no update.
    order_.splice(order_.begin(), order_, it.value());
    return order_.front().second;
}

void StillCache::insert(const QString &movie, const QImage &image)
{
    // Drops an older still of the same movie first; otherwise its bytes would stay counted and the
    // list would hold the movie twice.
    remove(movie);
    order_.emplace_front(movie, image);
    index_.insert(movie, order_.begin());
    bytes_ += image.sizeInBytes();
    // Evicts from the least recently used end. With a budget of 100 and stills of 60 (oldest) and
    // 30, adding 50 makes 140; dropping the 60 leaves 80. The newest still stays even if it alone
    // exceeds the budget.
    while (bytes_ > budget_ && order_.size() > 1) {
        bytes_ -= order_.back().second.sizeInBytes();
        index_.remove(order_.back().first);
        order_.pop_back();
    }
}

void StillCache::remove(const QString &movie)
{
    const auto it = index_.find(movie);
    if (it == index_.end())
        return;
    // The size is read through the list node, so this has to come before the node is erased.
    bytes_ -= it.value()->second.sizeInBytes();
    order_.erase(it.value());
    index_.erase(it);
}

// Tries the frame at one second, then the first frame, and returns a null image when neither can
// be read. It doesn't let a std::exception out to the pool thread that runs it.
QImage loadStill(const QString &movie)
{
    double at = 1.0;
    double rotation = 0;
    try {
        const SourceStreams streams = readStreams(movie);
        // A movie that ends at or before one second has no frame to read there, so the first is
        // used.
        if (streams.videoEnd <= 1.0)
            at = 0;
        rotation = movieRotation(movie);
    } catch (const std::exception &) {
        // If the streams or the rotation can't be read, the first frame is still tried, unrotated.
        at = 0;
    }
    try {
        return readFrame(movie, at, rotation);
    } catch (const std::exception &) {
    }
    // When the first attempt was already at 0, repeating it would gain nothing.
    if (at != 0) {
        try {
            return readFrame(movie, 0, rotation);
        } catch (const std::exception &) {
        }
    }
    return {};
}

namespace {

// How much lower than the window's thread stills are read: a decoder's own
// threads inherit it, so reading never takes a core from a frame.
constexpr int kStillNice = 19;

// Linux applies the priority to the single thread whose id is passed. The thread_local flag limits
// the call to one per pool thread, and a thread the pool starts later lowers itself again.
void lowerThisThread()
{
    thread_local bool lowered = false;
    if (!lowered)
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), kStillNice);
    lowered = true;
}

} // namespace

QThreadPool &stillPool()
{
    // Allocated and never deleted, so program exit doesn't wait in the pool's destructor for a
    // running read.
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(2);
        return p;
    }();
    return *pool;
}

// Nothing is read here; loading starts with the first show. The cache and the pool are kept as
// plain pointers and have to outlive the widget.
VideoThumbnail::VideoThumbnail(QString movie, QWidget *parent, StillLoader loader, StillCache *cache, QThreadPool *pool)
    : QWidget(parent), movie_(std::move(movie)), loader_(std::move(loader)), cache_(cache), pool_(pool)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void VideoThumbnail::setMovie(const QString &movie)
{
    if (movie == movie_)
        return;
    movie_ = movie;
    image_.reset();
    // Makes a read still running for the previous movie stale, even if this widget is hidden and
    // starts no new one.
    ++generation_;
    update();
    if (isVisible())
        load();
}

void VideoThumbnail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A still that is already there is kept across hiding and showing, while a failed read leaves
    // image_ empty and is tried again at the next show.
    if (!image_)
        load();
}

void VideoThumbnail::load()
{
    const quint64 generation = ++generation_;
    if (auto cached = cache_->find(movie_)) {
        image_ = std::move(cached);
        update();
        return;
    }
    QPointer<VideoThumbnail> self(this);
    // The task gets copies because it runs on a pool thread, where the widget must not be touched;
    // self is only tested and used back on the main thread.
    const QString movie = movie_;
    pool_->start([self, movie, generation, loader = loader_] {
        lowerThisThread();
        const QImage image = loader(movie);
        // Back on the main thread, where the view may be gone or moved on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, movie, generation, image] {
                if (self)
                    self->loaded(movie, generation, image);
            },
            Qt::QueuedConnection);
    });
}

void VideoThumbnail::loaded(const QString &movie, quint64 generation, const QImage &image)
{
    // Drops a result overtaken by a newer load() or setMovie(), so a slow read can't replace the
    // picture of the current movie.
    if (generation != generation_ || movie != movie_)
        return;
    if (image.isNull()) {
        cache_->remove(movie);
        image_.reset();
    } else {
        cache_->insert(movie, image);
        image_ = image;
    }
    update();
}

void VideoThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!image_ || image_->isNull()) {
        painter.fillRect(rect(), Palette::line());
        return;
    }
    // Scaled to fill, centred and cropped; kept for the next frames where a
    // copy lands pixel for pixel.
    const auto draw = [this](QPainter &into) {
        // A 1600 by 900 still in a 400 by 400 widget grows to about 711 by 400 and starts at x =
        // -155.6, so both sides are cropped equally.
        const QSizeF target = QSizeF(image_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF placed(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target);
        into.setRenderHint(QPainter::SmoothPixmapTransform);
        into.setClipRect(rect());
        into.drawImage(placed, *image_);
    };
    // Without an exact ratio the still is scaled straight into the painter on each paint, and the
    // kept copy is left alone.
    const std::optional<double> ratio = exactCopyScale(painter);
    if (!ratio) {
        draw(painter);
        return;
    }
    // The copy is redone when the still, the pixel ratio or the widget's size in device pixels has
    // changed.
    if (scaled_.isNull() || scaledFrom_ != image_->cacheKey() || scaled_.devicePixelRatio() != *ratio
        || scaled_.size() != (QSizeF(size()) * *ratio).toSize()) {
        scaled_ = QPixmap((QSizeF(size()) * *ratio).toSize());
        // Set before painting, so that draw() can go on working in the widget's logical
        // coordinates.
        scaled_.setDevicePixelRatio(*ratio);
        scaled_.fill(Qt::transparent);
        QPainter into(&scaled_);
        draw(into);
        scaledFrom_ = image_->cacheKey();
    }
    painter.drawPixmap(0, 0, scaled_);
}

LectureThumbnail::LectureThumbnail(BoardTopic topic, bool showsPen, std::optional<QString> movie, QWidget *parent,
                                   StillLoader loader)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (movie)
        content_ = new VideoThumbnail(*movie, this, std::move(loader));
    else
        content_ = new BoardThumbnail(boardSketch(topic), showsPen, 0.5, this);
}

void LectureThumbnail::resizeEvent(QResizeEvent *event)
{
    // No layout manages the child, so it is fitted by hand at each resize.
    content_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

SourceThumbnail::SourceThumbnail(std::optional<CaptureSourceInfo> source, QWidget *parent)
    : QWidget(parent), source_(std::move(source))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// An empty result means that a usable thumbnail exists; paintEvent() relies on this when it
// dereferences source_ and its thumbnail.
std::optional<BoardSketch> SourceThumbnail::sketch() const
{
    if (source_ && source_->thumbnail && !source_->thumbnail->isNull())
        return std::nullopt;
    return sourceSketch(source_);
}

void SourceThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (const auto drawn = sketch()) {
        BoardArt::paintBoard(painter, rect(), *drawn, false, 0.5);
        return;
    }
    // Scaled to fill; the caller clips.
    const QImage &image = *source_->thumbnail;
    const QSizeF target = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF((width() - target.width()) / 2, (height() - target.height()) / 2), target), image);
}

ReelFrame::ReelFrame(BoardTopic topic, double focus, QWidget *parent)
    : ReelBoard(boardSketch(topic), focus, kZoom, parent)
{
}

} // namespace qs
