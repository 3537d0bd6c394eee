#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>

class QPainter;
class QPalette;

namespace qs {

// Corners of a rounded rectangle: circular (a capsule once the radius reaches
// half the height) or continuous, the smoother curve used below Radius::pill.
enum class CornerStyle { circular, continuous };

// The shape rule: circular from a radius of 999 (Radius::pill) up, else continuous.
CornerStyle cornerStyle(double cornerRadius);

// A rounded rectangle of that radius and corner style; the radius is limited
// to half the shorter side.
QPainterPath roundedRectPath(const QRectF &rect, double cornerRadius, CornerStyle style);
// The same, with the corner style chosen by the shape rule.
QPainterPath roundedRectPath(const QRectF &rect, double cornerRadius);

// A shape filled with `fill` behind the view and stroked inside its edge over
// it: butt caps, mitred joins (limit 10), the line never spills outside rect.
void paintInkBorderedFill(QPainter &painter, const QRectF &rect, const QColor &fill, double cornerRadius);
void paintInkBorderedStroke(QPainter &painter, const QRectF &rect, double cornerRadius, double lineWidth,
                            const QColor &stroke);
// Both at once, for views with nothing between the fill and the border.
void paintInkBordered(QPainter &painter, const QRectF &rect, const QColor &fill, double cornerRadius,
                      double lineWidth, const QColor &stroke);

// The accent ring of a focused view: 5 points outside the view on every side,
// radius cornerRadius + 4 with the corner style of cornerRadius, stroked
// inside its edge 2 points wide.
struct FocusRingGeometry {
    QRectF rect;
    double cornerRadius;
    CornerStyle style;
    double lineWidth;
};
FocusRingGeometry focusRingGeometry(const QRectF &viewRect, double cornerRadius);
// Draws the ring when focused; nothing otherwise.
void paintFocusRing(QPainter &painter, const QRectF &viewRect, bool focused, double cornerRadius);

// The window background colour over the whole rect.
void paintWindowBackground(QPainter &painter, const QRectF &rect);
// The same colour as a palette's window colour, for windows Qt paints itself.
void applyWindowBackground(QPalette &palette);

} // namespace qs
