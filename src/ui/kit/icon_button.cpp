/*
 * Paints a symbol centred in a filled circle and limits clicks to that circle. The pressed state
 * of QAbstractButton and the hover flag set by the enter and leave events meet in fill(), which
 * paintEvent asks at each repaint, so no colour is stored. The diameter, fixed at construction,
 * decides the size, the hit area and the symbol's scale.
 */
#include "ui/kit/icon_button.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "ui/kit/button_style.h"

#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kSymbolScale = 0.42;

} // namespace

IconButton::IconButton(Symbol symbol, const QString &label, bool bordered, double diameter, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), bordered_(bordered), diameter_(diameter)
{
    setLabel(label);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setSymbol(Symbol symbol)
{
    symbol_ = symbol;
    // A repaint is enough, since the size depends on the diameter alone.
    update();
}

void IconButton::setLabel(const QString &label)
{
    setAccessibleName(label);
    setToolTip(label);
}

ColorToken IconButton::fill() const { return buttonFill(isDown(), hovered_); }

QSize IconButton::sizeHint() const
{
    // A fractional diameter is rounded up so the circle's edge is not cut off.
    const int side = int(std::ceil(diameter_));
    return QSize(side, side);
}

QSize IconButton::minimumSizeHint() const { return sizeHint(); }

bool IconButton::hitButton(const QPoint &pos) const
{
    const QPointF centre(diameter_ / 2, diameter_ / 2);
    // Tests the pixel's centre. At diameter 32 the corner pixel (0, 0) lies about 21.9 from the
    // middle, beyond the radius of 16, so it does not answer.
    const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - centre;
    return std::hypot(d.x(), d.y()) <= diameter_ / 2;
}

void IconButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Anchored at the top left, as hitButton assumes; move one and the other must follow.
    const QRectF circle(0, 0, diameter_, diameter_);
    paintInkBordered(painter, circle, Palette::of(fill()), metrics::Radius::pill,
                     bordered_ ? metrics::Stroke::border : 0, Palette::ink());
    const double side = symbolSide(diameter_ * kSymbolScale);
    paintSymbol(painter, symbol_, SymbolWeight::medium,
                QRectF(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side), Palette::ink());
}

} // namespace qs
