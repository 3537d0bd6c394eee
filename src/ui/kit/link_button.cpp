/*
 * Draws a text button with its own underline, fading while it is held down. The size hint, the
 * reported baseline and the painting all measure with labelFont(), so a neighbour aligned to
 * firstBaseline() meets the text as drawn.
 */
#include "ui/kit/link_button.h"

#include "design/color_token.h"
#include "design/type_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kPressedOpacity = 0.6;

} // namespace

LinkButton::LinkButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    // Tab reaches the button, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont LinkButton::labelFont() const { return textStyle(TypeStyle::smallSemibold, typeScale(this)); }

QSize LinkButton::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
}

QSize LinkButton::minimumSizeHint() const { return sizeHint(); }

double LinkButton::firstBaseline() const { return QFontMetricsF(labelFont()).ascent(); }

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (isDown())
        painter.setOpacity(kPressedOpacity);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const double baseline = metrics.ascent();
    painter.setFont(font);
    painter.setPen(Palette::ink());
    painter.drawText(QPointF(0, baseline), text());
    const double thickness = std::max(1.0, metrics.lineWidth());
    // The line's top stays at least one thickness below the baseline: an underline position of 0.5
    // and a line width of 0.8 give thickness 1 and an offset of 1.
    const double y = baseline + std::max(metrics.underlinePos(), thickness);
    painter.fillRect(QRectF(0, y, metrics.horizontalAdvance(text()), thickness), Palette::accent());
}

} // namespace qs
