#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

namespace qs {

// The seven mock board drawings, in case order.
enum class BoardSketch { recursionTree, forceDiagram, sqlJoin, triangle, graphCurve, chemistry, blank };

inline constexpr std::array<BoardSketch, 7> kAllBoardSketches = {
    BoardSketch::recursionTree, BoardSketch::forceDiagram, BoardSketch::sqlJoin, BoardSketch::triangle,
    BoardSketch::graphCurve,    BoardSketch::chemistry,    BoardSketch::blank,
};

// The case name ("sqlJoin"); only an exact case name decodes.
QString rawValue(BoardSketch sketch);
std::optional<BoardSketch> boardSketchFromRawValue(const QString &raw);

// The board drawings' own colours, not design tokens.
namespace BoardColors {
inline const QColor paper{0xFD, 0xFC, 0xF8};
inline const QColor grid{0xD9, 0xD3, 0xC7};
inline const QColor marker{0x1E, 0x24, 0x33};
inline const QColor markerRed{0xD7, 0x26, 0x3D};
inline const QColor markerBlue{0x1F, 0x5F, 0xBF};
inline const QColor highlight{0xFF, 0xC8, 0x3D};
} // namespace BoardColors

namespace BoardArt {

// The design space every sketch is drawn in.
inline constexpr double kDesignWidth = 320;
inline constexpr double kDesignHeight = 200;

// The dot grid: max(width / 28, 8) apart, the first dot half a pitch in.
double gridPitch(double width);
// Design space to view: fitted, centred across, placed down by anchorY.
QTransform fit(const QSizeF &view, double anchorY);

// The wobbly open circle: 29 points, the last meeting the first.
QPolygonF handCircle(const QPointF &center, double radius);
// The two ends of a hand arrow's head at b, pointing back along a→b.
std::pair<QPointF, QPointF> arrowHead(const QPointF &a, const QPointF &b);

// The handwriting face: Kalam Bold, with the bundle's Inter behind it for the
// signs Kalam lacks, at `size` design units.
QFont handFont(double size);

// One lettering of a sketch, centred on `at`.
struct SketchText {
    QString text;
    double size;
    QColor color;
    QPointF at;
};
std::vector<SketchText> sketchTexts(BoardSketch sketch);

// Paper, grid and the sketch fitted into rect, the pen last when asked.
void paintBoard(QPainter &painter, const QRectF &rect, BoardSketch sketch, bool showsPen, double anchorY);

// The widened board's sideways shift for a reel crop: −(W × zoom − W) × focus
// with focus clamped to 0…1.
double reelBoardOffset(double width, double zoom, double focus);
// A portrait crop of the sketch, anchored at 0.4, widened by zoom.
void paintReelBoard(QPainter &painter, const QRectF &rect, BoardSketch sketch, double focus, double zoom);

} // namespace BoardArt

namespace BrandArt {
// The eight points of the spark, from the top clockwise: outer radius on even
// points, 0.32 × radius on odd ones.
std::array<QPointF, 8> sparkPoints(const QPointF &center, double radius);
QPainterPath sparkPath(const QPointF &center, double radius);
// The mark in a square of side size at topLeft.
void paintBrandMark(QPainter &painter, const QPointF &topLeft, double size);

// The wordmark's mark side, gap and lettering.
struct WordmarkMetrics {
    double markSize;
    double gap;
    double textSize;
};
WordmarkMetrics wordmarkMetrics(double size);
QFont wordmarkFont(double size);
inline constexpr const char *kProductName = "Quillstead";
} // namespace BrandArt

// A small whiteboard picture of one sketch, filling the widget.
class BoardThumbnail : public QWidget {
    Q_OBJECT
public:
    BoardThumbnail(BoardSketch sketch, bool showsPen, double anchorY, QWidget *parent = nullptr);
    BoardSketch sketch() const { return sketch_; }
    bool showsPen() const { return showsPen_; }
    double anchorY() const { return anchorY_; }
    QSize sizeHint() const override { return QSize(320, 200); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardSketch sketch_;
    bool showsPen_;
    double anchorY_;
};

// A portrait crop of a board for reel previews.
class ReelBoard : public QWidget {
    Q_OBJECT
public:
    ReelBoard(BoardSketch sketch, double focus, double zoom, QWidget *parent = nullptr);
    BoardSketch sketch() const { return sketch_; }
    double focus() const { return focus_; }
    double zoom() const { return zoom_; }
    QSize sizeHint() const override { return QSize(180, 320); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BoardSketch sketch_;
    double focus_;
    double zoom_;
};

// The application's mark, size by size.
class BrandMark : public QWidget {
    Q_OBJECT
public:
    explicit BrandMark(double size, QWidget *parent = nullptr);
    double markSize() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double size_;
};

// The mark, then "Quillstead"; read as its name.
class Wordmark : public QWidget {
    Q_OBJECT
public:
    explicit Wordmark(double size, QWidget *parent = nullptr);
    double markSize() const { return size_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double textWidth() const;
    double size_;
};

} // namespace qs
