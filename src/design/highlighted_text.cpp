/*
 * Draws a line of text over a rounded highlight band. size() and paint() take the same box from
 * the type step's font metrics, so a layout made from size() matches what is painted. paint()
 * derives the band from that box and fills it before the text, so the ink lies on top.
 */
#include "design/highlighted_text.h"

#include "design/color_token.h"
#include "design/shape.h"

#include <QFontMetricsF>
#include <QPainter>

namespace qs {
namespace {

constexpr double kBandRadius = 3;
constexpr double kBandOverhang = 3;
constexpr double kBandBottomInset = 0.08;

} // namespace

QRectF BandShape::rect(const QRectF &in) const
{
    const double height = fraction * in.height();
    // With fraction 0.4 and a box 30 high, the band is 12 high and ends 2.4 above the box's
    // bottom, spanning 15.6 to 27.6.
    const double bottom = in.bottom() - kBandBottomInset * in.height();
    return QRectF(in.left() - kBandOverhang, bottom - height, in.width() + 2 * kBandOverhang, height);
}

QPainterPath BandShape::path(const QRectF &in) const
{
    return roundedRectPath(rect(in), kBandRadius, CornerStyle::continuous);
}

HighlightedText::HighlightedText(QString text, TypeStyle style, double band)
    : text_(std::move(text)), style_(style), band_(band)
{
}

QSizeF HighlightedText::size(double typeScale) const
{
    const QFontMetricsF metrics(textStyle(style_, typeScale));
    return QSizeF(metrics.horizontalAdvance(text_), metrics.height());
}

void HighlightedText::paint(QPainter &painter, const QPointF &topLeft, double typeScale) const
{
    const QFont font = textStyle(style_, typeScale);
    const QFontMetricsF metrics(font);
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text_), metrics.height()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(BandShape{band_}.path(box), Palette::highlight());
    painter.setFont(font);
    painter.setPen(Palette::ink());
    // drawText takes the baseline, so the ascent moves it down from the box's top.
    painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), text_);
    painter.restore();
}

} // namespace qs
