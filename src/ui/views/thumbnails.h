#pragma once

#include "capture/capture_catalog.h"
#include "library/lecture.h"
#include "ui/kit/board_art.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <list>
#include <optional>

class QThreadPool;

namespace qs {

// The sketch a board topic is drawn with: the same position in both lists.
BoardSketch boardSketch(BoardTopic topic);
// The drawn board of a capture source without a screenshot: the three sample
// sources have their own, every other one (or none) is blank.
BoardSketch sourceSketch(const std::optional<CaptureSourceInfo> &source);

// Movie stills by movie path, least recently used dropped first once the
// images pass the byte budget. Main thread only.
class StillCache {
public:
    static constexpr qint64 kDefaultBudget = 96ll * 1024 * 1024;

    explicit StillCache(qint64 budgetBytes = kDefaultBudget);
    static StillCache &shared();

    // The still, marked as just used.
    std::optional<QImage> find(const QString &movie);
    bool contains(const QString &movie) const { return index_.contains(movie); }
    // Stores the still, dropping the least recently used ones over budget; the
    // newest stays even when it alone is over.
    void insert(const QString &movie, const QImage &image);
    void remove(const QString &movie);
    qint64 bytes() const { return bytes_; }
    int count() const { return int(index_.size()); }

private:
    using Entry = std::pair<QString, QImage>;
    std::list<Entry> order_; // most recently used first
    QHash<QString, std::list<Entry>::iterator> index_;
    qint64 bytes_ = 0;
    qint64 budget_;
};

// Reads one still of a movie; a null image when none can be read. Runs off
// the main thread.
using StillLoader = std::function<QImage(const QString &movie)>;

// The still longest side 800 at most: the frame at 1 s, or at 0 s when the
// picture ends sooner or that read fails; upright by the display matrix.
QImage loadStill(const QString &movie);
// The pool stills are read on, its threads below the window's priority.
QThreadPool &stillPool();

// A movie's still, loaded off the main thread when shown and cached for the
// process; the line-coloured placeholder until then, and for a movie that
// cannot be read.
class VideoThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit VideoThumbnail(QString movie, QWidget *parent = nullptr, StillLoader loader = loadStill,
                            StillCache *cache = &StillCache::shared(), QThreadPool *pool = &stillPool());

    const QString &movie() const { return movie_; }
    // Another movie: a load under way for the old one is dropped when it ends.
    void setMovie(const QString &movie);
    const std::optional<QImage> &image() const { return image_; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void loaded(const QString &movie, quint64 generation, const QImage &image);

    QString movie_;
    std::optional<QImage> image_;
    QPixmap scaled_; // image_ as painted at the current size
    qint64 scaledFrom_ = 0;
    StillLoader loader_;
    StillCache *cache_;
    QThreadPool *pool_;
    quint64 generation_ = 0;
};

// The picture of a class: its movie's still when it has a movie, else its
// topic's board (centred, the pen as asked).
class LectureThumbnail : public QWidget {
    Q_OBJECT
public:
    LectureThumbnail(BoardTopic topic, bool showsPen, std::optional<QString> movie, QWidget *parent = nullptr,
                     StillLoader loader = loadStill);
    QWidget *content() const { return content_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *content_;
};

// A capture source's screenshot filling the view, else its drawn board.
class SourceThumbnail : public QWidget {
    Q_OBJECT
public:
    explicit SourceThumbnail(std::optional<CaptureSourceInfo> source, QWidget *parent = nullptr);
    // The sketch drawn, or none while the screenshot shows.
    std::optional<BoardSketch> sketch() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<CaptureSourceInfo> source_;
};

// A portrait reel frame of a topic's board, widened 1.3 times.
class ReelFrame : public ReelBoard {
    Q_OBJECT
public:
    static constexpr double kZoom = 1.3;
    ReelFrame(BoardTopic topic, double focus, QWidget *parent = nullptr);
};

} // namespace qs
