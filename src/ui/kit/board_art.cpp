/*
 * Paints mock whiteboards and the product's mark from fixed coordinates scaled to the size asked
 * for. A board goes through paintBoard: paper and dots in view units, then strokes, lettering and
 * an optional pen in the 320 × 200 design space that fit maps onto the rectangle. The reel crop is
 * the same painter given a rectangle wider than its clip. The widgets at the end hold their
 * parameters and call these painters from paintEvent, so equal parameters and sizes give the same
 * picture.
 */
#include "ui/kit/board_art.h"

#include "design/color_token.h"
#include "design/font_registry.h"
#include "design/shape.h"
#include "design/type_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qs {

namespace {

// rawValue indexes this table by the enum's value, so the names must stay in the order of
// BoardSketch: forceDiagram is 1 and reads the second entry.
constexpr std::array<const char *, 7> kSketchNames = {"recursionTree", "forceDiagram", "sqlJoin", "triangle",
                                                      "graphCurve",    "chemistry",    "blank"};

QPen markerPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    return pen;
}

void strokeCircle(QPainter &p, const QPointF &center, double radius, const QColor &color, double width)
{
    p.setPen(markerPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(BoardArt::handCircle(center, radius));
}

// The shaft is a quadratic curve whose control point lies (2, −2) off the midpoint, which bends
// its middle by (1, −1). The head follows the straight line from a to b, and each barb starts
// again from b so the two meet at the tip.
void handArrow(QPainter &p, const QPointF &a, const QPointF &b, const QColor &color, double width)
{
    QPainterPath path(a);
    path.quadTo((a + b) / 2 + QPointF(2, -2), b);
    const auto [left, right] = BoardArt::arrowHead(a, b);
    path.moveTo(b);
    path.lineTo(left);
    path.moveTo(b);
    path.lineTo(right);
    p.setPen(markerPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// QPainter draws from the left end of the baseline, while at marks the centre. With ascent 16 and
// descent 4 the baseline sits 6 below the centre, and the text spans 10 either side.
void drawText(QPainter &p, const BoardArt::SketchText &text)
{
    const QFont font = BoardArt::handFont(text.size);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text.text);
    p.setFont(font);
    p.setPen(text.color);
    p.drawText(QPointF(text.at.x() - width / 2, text.at.y() + (metrics.ascent() - metrics.descent()) / 2), text.text);
}

void drawStrokes(QPainter &p, BoardSketch sketch)
{
    using namespace BoardColors;
    switch (sketch) {
    case BoardSketch::recursionTree: {
        double previous = 26;
        double from = 38;
        // Each arrow stops 14 above the next label's centre and the following one starts 4 below
        // it, leaving room for the lettering: 38 to 60, 78 to 104, then 122 to 148.
        for (double y : {74.0, 118.0, 162.0}) {
            handArrow(p, QPointF(160, from), QPointF(160, y - 14), marker, 3);
            previous = y;
            from = previous + 4;
        }
        strokeCircle(p, QPointF(160, 162), 30, markerRed, 2.5);
        break;
    }
    case BoardSketch::forceDiagram: {
        QPainterPath path = roundedRectPath(QRectF(125, 80, 70, 50), 3, CornerStyle::continuous);
        path.moveTo(40, 130);
        path.lineTo(280, 130);
        p.setPen(markerPen(marker, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        handArrow(p, QPointF(195, 105), QPointF(270, 105), markerRed, 3);
        handArrow(p, QPointF(160, 130), QPointF(160, 182), markerBlue, 3);
        handArrow(p, QPointF(125, 105), QPointF(62, 105), marker, 3);
        break;
    }
    case BoardSketch::sqlJoin: {
        strokeCircle(p, QPointF(130, 100), 52, markerBlue, 3);
        strokeCircle(p, QPointF(192, 100), 52, markerRed, 3);
        QColor overlap = BoardColors::highlight;
        overlap.setAlphaF(0.55f);
        p.setPen(Qt::NoPen);
        p.setBrush(overlap);
        // The circles overlap from x 140 to 182 and cross near y 58 and 142, so this ellipse from
        // 145 to 177 fills the shared lens without following its edges exactly.
        p.drawEllipse(QRectF(145, 58, 32, 84));
        break;
    }
    case BoardSketch::triangle: {
        p.setBrush(Qt::NoBrush);
        p.setPen(markerPen(marker, 3));
        p.drawPolygon(QPolygonF({QPointF(70, 160), QPointF(230, 160), QPointF(230, 50)}));
        p.setPen(markerPen(marker, 2));
        p.drawRect(QRectF(216, 146, 14, 14));
        // −34° to 0 on screen (y down): the short arc between hypotenuse and base.
        const QRectF box(70 - 30, 160 - 30, 60, 60);
        QPainterPath arc;
        // Qt measures arc angles anticlockwise from three o'clock, so a sweep of −34 from 34 ends
        // on the base. The hypotenuse rises 110 over 160, about 34.5°, which the 34 follows.
        // Without arcMoveTo a line would run in from (0, 0).
        arc.arcMoveTo(box, 34);
        arc.arcTo(box, 34, -34);
        p.setPen(markerPen(markerRed, 3));
        p.drawPath(arc);
        break;
    }
    case BoardSketch::graphCurve: {
        QPainterPath axes(QPointF(40, 170));
        axes.lineTo(290, 170);
        axes.moveTo(50, 180);
        axes.lineTo(50, 24);
        p.setBrush(Qt::NoBrush);
        p.setPen(markerPen(marker, 2.5));
        p.drawPath(axes);
        QPainterPath curve(QPointF(52, 166));
        curve.cubicTo(QPointF(170, 166), QPointF(220, 120), QPointF(280, 36));
        p.setPen(markerPen(markerBlue, 3));
        p.drawPath(curve);
        break;
    }
    case BoardSketch::chemistry:
        strokeCircle(p, QPointF(110, 120), 22, markerRed, 3);
        strokeCircle(p, QPointF(160, 120), 30, markerBlue, 3);
        strokeCircle(p, QPointF(210, 120), 22, markerRed, 3);
        break;
    case BoardSketch::blank: break;
    }
}

void drawPen(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(BoardColors::marker);
    p.drawPolygon(QPolygonF({QPointF(268, 150), QPointF(300, 118), QPointF(308, 126), QPointF(276, 158)}));
    p.setBrush(BoardColors::markerRed);
    p.drawPolygon(QPolygonF({QPointF(268, 150), QPointF(262, 164), QPointF(276, 158)}));
}

} // namespace

QString rawValue(BoardSketch sketch) { return QString::fromLatin1(kSketchNames[std::size_t(sketch)]); }

// Searches through rawValue, so encoding and decoding share one table. Letter case counts:
// "SqlJoin" gives nullopt.
std::optional<BoardSketch> boardSketchFromRawValue(const QString &raw)
{
    for (BoardSketch sketch : kAllBoardSketches)
        if (raw == rawValue(sketch))
            return sketch;
    return std::nullopt;
}

namespace BoardArt {

// The floor of 8 takes over below a width of 224. It also keeps the pitch above zero, without
// which paintBoard's loops would not advance for a zero width.
double gridPitch(double width) { return std::max(width / 28, 8.0); }

// The smaller ratio wins so the whole design area fits. A 640 × 600 view gives scale 2 and 200
// spare units of height, and anchorY 0.4 puts 80 of them above the sketch. The translation comes
// before the scale so that it counts in view units.
QTransform fit(const QSizeF &view, double anchorY)
{
    const double s = std::min(view.width() / kDesignWidth, view.height() / kDesignHeight);
    QTransform transform;
    transform.translate((view.width() - kDesignWidth * s) / 2, anchorY * (view.height() - kDesignHeight * s));
    transform.scale(s, s);
    return transform;
}

QPolygonF handCircle(const QPointF &center, double radius)
{
    QPolygonF points;
    points << QPointF(center.x() + radius, center.y());
    // The sine completes three waves, pushing the radius in and out by up to 1.2 units. It is zero
    // at both ends of the turn, which is why point 28 lands back on the start.
    for (int i = 1; i <= 28; ++i) {
        const double theta = double(i) / 28 * 2 * std::numbers::pi;
        const double r = radius + 1.2 * std::sin(3 * theta);
        points << QPointF(center.x() + r * std::cos(theta), center.y() + r * std::sin(theta));
    }
    return points;
}

// Each end lies 10 units back from b, turned 0.45 radians (about 26°) off the shaft. For a at (0,
// 0) and b at (100, 0) they are near (91, 4.4) and (91, −4.4). atan2 keeps vertical shafts
// working, where a slope would divide by zero.
std::pair<QPointF, QPointF> arrowHead(const QPointF &a, const QPointF &b)
{
    const double alpha = std::atan2(b.y() - a.y(), b.x() - a.x());
    return {b - 10 * QPointF(std::cos(alpha - 0.45), std::sin(alpha - 0.45)),
            b - 10 * QPointF(std::cos(alpha + 0.45), std::sin(alpha + 0.45))};
}

QFont handFont(double size)
{
    QFont font;
    font.setFamilies({QString::fromLatin1(kHandwritingFamily), familyName(FontFace::interSemiBold)});
    font.setWeight(QFont::Bold);
    // Pixel sizes are whole numbers above zero, hence the rounding and the floor of 1. Scaling to
    // the view is left to the painter's transform.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

std::vector<SketchText> sketchTexts(BoardSketch sketch)
{
    using namespace BoardColors;
    // fromUtf8 is needed because some lettering, such as θ and the subscript digits, lies outside
    // Latin-1.
    const auto t = [](const char *text, double size, const QColor &color, double x, double y) {
        return SketchText{QString::fromUtf8(text), size, color, QPointF(x, y)};
    };
    switch (sketch) {
    case BoardSketch::recursionTree:
        return {t("fact(4)", 17, marker, 160, 26),         t("fact(3)", 16, marker, 160, 74),
                t("fact(2)", 16, marker, 160, 118),        t("fact(1)", 16, marker, 160, 162),
                t("base case!", 15, markerRed, 252, 162),  t("4 × 3 × 2 × 1", 14, markerBlue, 62, 96),
                t("= 24", 16, markerBlue, 62, 118)};
    case BoardSketch::forceDiagram:
        return {t("m", 20, marker, 160, 105), t("F", 17, markerRed, 262, 88), t("mg", 15, markerBlue, 182, 176),
                t("f", 17, marker, 70, 88), t("F = ma", 22, marker, 160, 34)};
    case BoardSketch::sqlJoin:
        return {t("users", 15, markerBlue, 104, 100), t("orders", 15, markerRed, 222, 100),
                t("INNER JOIN", 17, marker, 161, 178), t("ON u.id = o.user_id", 13, marker, 161, 24)};
    case BoardSketch::triangle:
        return {t("θ", 16, markerRed, 112, 150),   t("base", 14, marker, 150, 178),
                t("perp", 14, marker, 258, 106),   t("hyp", 14, marker, 134, 92),
                t("sin θ = P / H", 15, markerBlue, 76, 32)};
    case BoardSketch::graphCurve:
        return {t("O(2ⁿ)", 15, markerRed, 254, 58), t("n", 14, marker, 284, 186), t("time", 13, marker, 30, 30)};
    case BoardSketch::chemistry:
        return {t("2H₂ + O₂ → 2H₂O", 20, marker, 160, 40), t("H", 16, markerRed, 110, 120),
                t("O", 18, markerBlue, 160, 120),           t("H", 16, markerRed, 210, 120),
                t("104.5°", 14, marker, 160, 176)};
    case BoardSketch::blank: break;
    }
    return {};
}

void paintBoard(QPainter &painter, const QRectF &rect, BoardSketch sketch, bool showsPen, double anchorY)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Paper and dots are drawn before the transform changes, so they cover the whole rectangle,
    // also beside the fitted sketch, and the dots keep their 0.6 radius at any board size.
    painter.fillRect(rect, BoardColors::paper);

    const double pitch = gridPitch(rect.width());
    painter.setPen(Qt::NoPen);
    painter.setBrush(BoardColors::grid);
    for (double y = pitch / 2; y < rect.height(); y += pitch)
        for (double x = pitch / 2; x < rect.width(); x += pitch)
            painter.drawEllipse(QPointF(rect.left() + x, rect.top() + y), 0.6, 0.6);

    painter.translate(rect.topLeft());
    // true combines the fit with the transform already set; replacing it would drop the caller's
    // transform and the move to rect's corner.
    painter.setTransform(fit(rect.size(), anchorY), true);
    drawStrokes(painter, sketch);
    for (const SketchText &text : sketchTexts(sketch))
        drawText(painter, text);
    if (showsPen)
        drawPen(painter);
    painter.restore();
}

double reelBoardOffset(double width, double zoom, double focus)
{
    // clamp does not catch NaN, so a focus that isn't finite counts as 0. For width 180 and zoom
    // 2, focus 0.5 gives −90 and focus 1 gives −180.
    const double f = std::isfinite(focus) ? std::clamp(focus, 0.0, 1.0) : 0.0;
    return -(width * zoom - width) * f;
}

void paintReelBoard(QPainter &painter, const QRectF &rect, BoardSketch sketch, double focus, double zoom)
{
    painter.save();
    // Intersecting keeps a clip the caller has already set.
    painter.setClipRect(rect, Qt::IntersectClip);
    const double wide = rect.width() * zoom;
    const double centred = rect.left() + (rect.width() - wide) / 2;
    // A centred frame of the widened width, moved so focus 0 shows its left edge.
    const double left = centred + (wide - rect.width()) / 2 + reelBoardOffset(rect.width(), zoom, focus);
    // With rect 180 × 320 and zoom 2 the board is 360 × 320. Focus 1 puts its left edge 180 before
    // rect's, so the right edges meet. The sketch scales by 1.125 to 225 high, and 0.4 of the 95
    // spare lies above it.
    paintBoard(painter, QRectF(left, rect.top(), wide, rect.height()), sketch, false, 0.4);
    painter.restore();
}

} // namespace BoardArt

namespace BrandArt {

std::array<QPointF, 8> sparkPoints(const QPointF &center, double radius)
{
    std::array<QPointF, 8> points;
    // Screen y grows downward, so −90° is the top. With radius 100 around the origin, point 0 is
    // (0, −100) and point 1 is about (22.6, −22.6).
    for (int k = 0; k < 8; ++k) {
        const double angle = (-90.0 + 45.0 * k) * std::numbers::pi / 180;
        const double r = k % 2 == 0 ? radius : 0.32 * radius;
        points[std::size_t(k)] = center + QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    return points;
}

QPainterPath sparkPath(const QPointF &center, double radius)
{
    const auto points = sparkPoints(center, radius);
    QPainterPath path(points[0]);
    for (std::size_t k = 1; k < points.size(); ++k)
        path.lineTo(points[k]);
    path.closeSubpath();
    return path;
}

void paintBrandMark(QPainter &painter, const QPointF &topLeft, double size)
{
    const double u = size / 100;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    const QPainterPath board = roundedRectPath(QRectF(10 * u, 22 * u, 72 * u, 62 * u), 14 * u, CornerStyle::continuous);
    painter.fillPath(board.translated(4 * u, 4 * u), Palette::ink());
    painter.fillPath(board, Palette::accent());
    // Mitre joins up to ten times the half width, so the spark's points stay sharp.
    QPen boardPen(Palette::ink(), 5 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    boardPen.setMiterLimit(10);
    painter.strokePath(board, boardPen);

    QPainterPath writing(QPointF(24 * u, 62 * u));
    writing.cubicTo(QPointF(36 * u, 48 * u), QPointF(46 * u, 70 * u), QPointF(62 * u, 50 * u));
    painter.strokePath(writing, QPen(Palette::onAccent(), 6 * u, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));

    const QPainterPath spark = sparkPath(QPointF(80 * u, 22 * u), 18 * u);
    painter.fillPath(spark, Palette::highlight());
    QPen sparkPen(Palette::ink(), 4 * u, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    sparkPen.setMiterLimit(10);
    painter.strokePath(spark, sparkPen);
    painter.restore();
}

// A size of 20 gives a mark of 28, a gap of 7 and lettering at 20.
WordmarkMetrics wordmarkMetrics(double size) { return {size * 1.4, size * 0.35, size}; }

QFont wordmarkFont(double size)
{
    QFont font = Font::qs(FontFace::bricolageExtraBold, size);
    // Tightens each letter by 3% of the size, −0.6 at 20. sizeHint and paintEvent both take their
    // font here, so the measured width matches the drawn one.
    font.setLetterSpacing(QFont::AbsoluteSpacing, size * -0.03);
    return font;
}

} // namespace BrandArt

BoardThumbnail::BoardThumbnail(BoardSketch sketch, bool showsPen, double anchorY, QWidget *parent)
    : QWidget(parent), sketch_(sketch), showsPen_(showsPen), anchorY_(anchorY)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BoardThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BoardArt::paintBoard(painter, rect(), sketch_, showsPen_, anchorY_);
}

ReelBoard::ReelBoard(BoardSketch sketch, double focus, double zoom, QWidget *parent)
    : QWidget(parent), sketch_(sketch), focus_(focus), zoom_(zoom)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ReelBoard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BoardArt::paintReelBoard(painter, rect(), sketch_, focus_, zoom_);
}

BrandMark::BrandMark(double size, QWidget *parent) : QWidget(parent), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BrandMark::sizeHint() const
{
    // Rounded up so a fractional size isn't cut off: 22.5 asks for 23.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void BrandMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    BrandArt::paintBrandMark(painter, QPointF(0, 0), size_);
}

Wordmark::Wordmark(double size, QWidget *parent) : QWidget(parent), size_(size)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The lettering is painted, so assistive technology has no text to read without this name.
    setAccessibleName(QString::fromLatin1(BrandArt::kProductName));
}

double Wordmark::textWidth() const
{
    return QFontMetricsF(BrandArt::wordmarkFont(size_)).horizontalAdvance(QString::fromLatin1(BrandArt::kProductName));
}

QSize Wordmark::sizeHint() const
{
    const auto m = BrandArt::wordmarkMetrics(size_);
    const QFontMetricsF metrics(BrandArt::wordmarkFont(size_));
    return QSize(int(std::ceil(m.markSize + m.gap + textWidth())),
                 int(std::ceil(std::max(m.markSize, metrics.height()))));
}

void Wordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const auto m = BrandArt::wordmarkMetrics(size_);
    const double middle = height() / 2.0;
    BrandArt::paintBrandMark(painter, QPointF(0, middle - m.markSize / 2), m.markSize);
    const QFont font = BrandArt::wordmarkFont(size_);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Palette::ink());
    painter.drawText(QPointF(m.markSize + m.gap, middle + (metrics.ascent() - metrics.descent()) / 2),
                     QString::fromLatin1(BrandArt::kProductName));
}

} // namespace qs
