/*
 * Builds rounded-rectangle paths and paints fills, borders, focus rings and the window background
 * with them. The fill, border and ring painters all get their outline from roundedRectPath(),
 * which limits the radius and picks between plain, continuous and circular corners. Lines are
 * drawn on a path inset by half their width, so their outer edge lands on the given rectangle. The
 * shape painters save and restore the painter, so their hints, pens and brushes do not leak to the
 * caller.
 */
#include "design/shape.h"

#include "design/color_token.h"
#include "design/metrics.h"

#include <QPainter>
#include <QPalette>
#include <QPen>

#include <algorithm>

namespace qs {
namespace {

// A continuous corner reaches this many radii along each edge.
constexpr double kContinuousReach = 1.52866;
// The width of the focus ring and its distance outside the view.
constexpr double kFocusRingWidth = 2;
constexpr double kFocusRingOutset = 5;
constexpr double kFocusRingRadiusGrowth = 4;

// The continuous corner as three cubic segments per corner, symmetric about
// the corner's diagonal. Coefficients are in radii from the corner point.
void addContinuousRect(QPainterPath &path, const QRectF &r, double radius)
{
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    const double k = radius;
    auto P = [](double x, double y) { return QPointF(x, y); };

    // The outline runs clockwise from the left end of the top edge. The caller must keep
    // kContinuousReach * radius within half the shorter side, or the two corners on an edge would
    // overlap.
    path.moveTo(P(x0 + kContinuousReach * k, y0));
    // top edge, top-right corner
    path.lineTo(P(x1 - kContinuousReach * k, y0));
    // The first cubic eases off the straight edge, the second crosses the corner's diagonal, and
    // the third mirrors the first with x and y exchanged. The other corners reuse the same
    // coefficients with signs flipped, so a changed number must change in all of them.
    path.cubicTo(P(x1 - 1.08849 * k, y0), P(x1 - 0.86840 * k, y0), P(x1 - 0.66993 * k, y0 + 0.06552 * k));
    path.cubicTo(P(x1 - 0.37282 * k, y0 + 0.19451 * k), P(x1 - 0.19451 * k, y0 + 0.37282 * k),
                 P(x1 - 0.06552 * k, y0 + 0.66993 * k));
    path.cubicTo(P(x1, y0 + 0.86840 * k), P(x1, y0 + 1.08849 * k), P(x1, y0 + kContinuousReach * k));
    // right edge, bottom-right corner
    path.lineTo(P(x1, y1 - kContinuousReach * k));
    path.cubicTo(P(x1, y1 - 1.08849 * k), P(x1, y1 - 0.86840 * k), P(x1 - 0.06552 * k, y1 - 0.66993 * k));
    path.cubicTo(P(x1 - 0.19451 * k, y1 - 0.37282 * k), P(x1 - 0.37282 * k, y1 - 0.19451 * k),
                 P(x1 - 0.66993 * k, y1 - 0.06552 * k));
    path.cubicTo(P(x1 - 0.86840 * k, y1), P(x1 - 1.08849 * k, y1), P(x1 - kContinuousReach * k, y1));
    // bottom edge, bottom-left corner
    path.lineTo(P(x0 + kContinuousReach * k, y1));
    path.cubicTo(P(x0 + 1.08849 * k, y1), P(x0 + 0.86840 * k, y1), P(x0 + 0.66993 * k, y1 - 0.06552 * k));
    path.cubicTo(P(x0 + 0.37282 * k, y1 - 0.19451 * k), P(x0 + 0.19451 * k, y1 - 0.37282 * k),
                 P(x0 + 0.06552 * k, y1 - 0.66993 * k));
    path.cubicTo(P(x0, y1 - 0.86840 * k), P(x0, y1 - 1.08849 * k), P(x0, y1 - kContinuousReach * k));
    // left edge, top-left corner
    path.lineTo(P(x0, y0 + kContinuousReach * k));
    path.cubicTo(P(x0, y0 + 1.08849 * k), P(x0, y0 + 0.86840 * k), P(x0 + 0.06552 * k, y0 + 0.66993 * k));
    path.cubicTo(P(x0 + 0.19451 * k, y0 + 0.37282 * k), P(x0 + 0.37282 * k, y0 + 0.19451 * k),
                 P(x0 + 0.66993 * k, y0 + 0.06552 * k));
    path.cubicTo(P(x0 + 0.86840 * k, y0), P(x0 + 1.08849 * k, y0), P(x0 + kContinuousReach * k, y0));
    path.closeSubpath();
}

QRectF insetRect(const QRectF &rect, double by)
{
    QRectF r = rect.adjusted(by, by, -by, -by);
    // Insetting by more than half a side gives a negative size, which roundedRectPath() would
    // normalise into a flipped rectangle. A width of 10 inset by 6 gives −2, which becomes 0 here.
    if (r.width() < 0)
        r.setWidth(0);
    if (r.height() < 0)
        r.setHeight(0);
    return r;
}

QPen borderPen(const QColor &color, double width)
{
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

} // namespace

CornerStyle cornerStyle(double cornerRadius)
{
    // Callers that shrink a radius must take the style from the full one: 999 less half of a
    // 2-wide line is 998, which this rule would call continuous.
    return cornerRadius >= metrics::Radius::pill ? CornerStyle::circular : CornerStyle::continuous;
}

QPainterPath roundedRectPath(const QRectF &rect, double cornerRadius, CornerStyle style)
{
    QPainterPath path;
    // Normalising makes both sides non-negative, so the upper bound given to std::clamp is never
    // below its lower bound of 0.
    const QRectF r = rect.normalized();
    const double half = std::min(r.width(), r.height()) / 2;
    // A radius of 999 on a 140 × 40 rectangle becomes 20, which makes a capsule.
    const double radius = std::clamp(cornerRadius, 0.0, half);
    if (radius <= 0) {
        path.addRect(r);
    } else if (style == CornerStyle::continuous && radius * kContinuousReach <= half) {
        // Radius 18 on a 150 × 56 card reaches about 27.5 along each edge and fits within the half
        // side of 28. At a height of 54 it would no longer fit, and the corners would be circular.
        addContinuousRect(path, r, radius);
    } else {
        // Circular corners; a continuous corner too large for its side becomes
        // circular so that the requested roundness is kept.
        path.addRoundedRect(r, radius, radius);
    }
    return path;
}

QPainterPath roundedRectPath(const QRectF &rect, double cornerRadius)
{
    return roundedRectPath(rect, cornerRadius, cornerStyle(cornerRadius));
}

void paintInkBorderedFill(QPainter &painter, const QRectF &rect, const QColor &fill, double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(rect, cornerRadius), fill);
    painter.restore();
}

void paintInkBorderedStroke(QPainter &painter, const QRectF &rect, double cornerRadius, double lineWidth,
                            const QColor &stroke)
{
    // Qt draws a pen of width 0 as a one-pixel cosmetic line, so a border without width has to
    // return early to stay invisible.
    if (lineWidth <= 0)
        return;
    // Stroke the shape inset by half the line, keeping the corner style of the
    // full shape (an inset capsule stays a capsule).
    const double half = lineWidth / 2;
    // A 2-wide line on a 150 × 56 rectangle of radius 18 follows a 148 × 54 path of radius 17, and
    // so covers the outermost 2 points.
    const QPainterPath path = roundedRectPath(insetRect(rect, half), std::max(0.0, cornerRadius - half),
                                              cornerStyle(cornerRadius));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(borderPen(stroke, lineWidth));
    painter.drawPath(path);
    painter.restore();
}

void paintInkBordered(QPainter &painter, const QRectF &rect, const QColor &fill, double cornerRadius,
                      double lineWidth, const QColor &stroke)
{
    // The fill goes first because the border lies over its outer edge. A view with content between
    // the two calls the fill and stroke functions itself, in this order.
    paintInkBorderedFill(painter, rect, fill, cornerRadius);
    paintInkBorderedStroke(painter, rect, cornerRadius, lineWidth, stroke);
}

FocusRingGeometry focusRingGeometry(const QRectF &viewRect, double cornerRadius)
{
    // The radius may exceed what the rectangle allows, since it is limited only when the path is
    // built. A 140 × 40 capsule of radius 999 gives a 150 × 50 ring of radius 1003, still
    // circular.
    return FocusRingGeometry{
        viewRect.adjusted(-kFocusRingOutset, -kFocusRingOutset, kFocusRingOutset, kFocusRingOutset),
        cornerRadius + kFocusRingRadiusGrowth, cornerStyle(cornerRadius), kFocusRingWidth};
}

void paintFocusRing(QPainter &painter, const QRectF &viewRect, bool focused, double cornerRadius)
{
    if (!focused)
        return;
    const FocusRingGeometry ring = focusRingGeometry(viewRect, cornerRadius);
    const double half = ring.lineWidth / 2;
    // The line covers the band from 3 to 5 points outside the view, leaving a gap of 3 points
    // between the view and its ring.
    const QPainterPath path =
        roundedRectPath(insetRect(ring.rect, half), std::max(0.0, ring.cornerRadius - half), ring.style);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(borderPen(Palette::accent(), ring.lineWidth));
    painter.drawPath(path);
    painter.restore();
}

void paintWindowBackground(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, Palette::background());
}

void applyWindowBackground(QPalette &palette)
{
    // QPalette::All sets the active, inactive and disabled groups together, so the colour stays
    // the same when the window loses focus.
    palette.setColor(QPalette::All, QPalette::Window, Palette::background());
}

} // namespace qs
