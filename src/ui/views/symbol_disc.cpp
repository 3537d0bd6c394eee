/*
 * Paints a fixed-size disc with an ink border and a symbol centred on it, looking its colours up
 * at each paint.
 */
#include "ui/views/symbol_disc.h"

#include "design/shape.h"

#include <QPainter>

namespace qs {

SymbolDisc::SymbolDisc(Symbol symbol, double symbolPoints, int diameter, ColorToken fill, QWidget *parent)
    : QWidget(parent), symbol_(symbol), points_(symbolPoints), diameter_(diameter), fill_(fill)
{
    setFixedSize(diameter, diameter);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolDisc::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, diameter_, diameter_);
    paintInkBordered(painter, circle, Palette::of(fill_), 999, 2, Palette::ink());
    const double side = symbolSide(points_);
    // With a diameter of 48 and a side of 20, the box starts at 14.
    const QRectF box(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side);
    paintSymbol(painter, symbol_, SymbolWeight::medium, box, Palette::ink());
}

} // namespace qs
