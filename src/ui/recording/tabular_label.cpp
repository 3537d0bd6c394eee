/*
 * Measures and draws text whose digits share one width, and wraps that in a one-line label.
 * Measuring and painting walk the text by the same rule, a cell for a digit and the character's
 * own advance otherwise, so the measured width matches what is drawn. The label takes its size
 * hint and its centring from that width.
 */
#include "ui/recording/tabular_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

namespace TabularDigits {

double cellWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// With a cell of 8 and a colon of 3, "1:11" and "0:48" both measure 3 × 8 + 3 = 27.
double width(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double cell = cellWidth(font);
    double total = 0;
    for (const QChar c : text)
        total += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return total;
}

void paint(QPainter &painter, const QString &text, const QFont &font, const QPointF &origin, const QColor &color)
{
    const QFontMetricsF metrics(font);
    const double cell = cellWidth(font);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    double x = origin.x();
    for (const QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // A narrower digit is centred in its cell: an advance of 5 in a cell of 8 starts 1.5
            // further right, and x still moves on by 8.
            painter.drawText(QPointF(x + (cell - advance) / 2, origin.y()), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, origin.y()), QString(c));
            x += advance;
        }
    }
    painter.restore();
}

} // namespace TabularDigits

TabularLabel::TabularLabel(const QString &text, QFont font, ColorToken color, double minimumTextWidth,
                           Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), text_(text), font_(std::move(font)), color_(color), minimumTextWidth_(minimumTextWidth),
      alignment_(alignment)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text_);
}

void TabularLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    // Measured before text_ is overwritten, and rounded up as in sizeHint(). "9:58" to "9:59" only
    // repaints, while "9:59" to "10:00" adds a cell and so asks for a new layout.
    const bool resized = std::ceil(TabularDigits::width(text, font_)) != std::ceil(TabularDigits::width(text_, font_));
    text_ = text;
    setAccessibleName(text_);
    if (resized)
        updateGeometry();
    update();
}

QSize TabularLabel::sizeHint() const
{
    const QFontMetricsF metrics(font_);
    const double w = std::max(minimumTextWidth_, TabularDigits::width(text_, font_));
    return QSize(int(std::ceil(w)), int(std::ceil(metrics.height())));
}

QSize TabularLabel::minimumSizeHint() const
{
    return sizeHint();
}

void TabularLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(font_);
    const double w = TabularDigits::width(text_, font_);
    const double x = alignment_ & Qt::AlignHCenter ? (width() - w) / 2 : 0;
    // drawText takes a baseline: a widget 20 high with a line of 16 and an ascent of 12 gives 2 +
    // 12 = 14.
    const double y = (height() - metrics.height()) / 2 + metrics.ascent();
    TabularDigits::paint(painter, text_, font_, QPointF(x, y), Palette::of(color_));
}

} // namespace qs
