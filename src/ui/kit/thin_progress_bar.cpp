/*
 * Paints a progress value as a rounded fill over a rounded track and gives the same value to
 * assistive technology as a percentage. The raw value is stored as given; the limits are applied
 * when the fill is measured, and the spoken text is rebuilt when the value changes.
 */
#include "ui/kit/thin_progress_bar.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "ui/kit/accessibility.h"

#include <QPainter>

#include <cmath>

namespace qs {

ThinProgressBar::ThinProgressBar(double value, QColor tint, double height, QWidget *parent)
    : QWidget(parent), value_(value), tint_(std::move(tint)), height_(height)
{
    setAccessibleRole(this, AccessibleRole::progress);
    setAccessibleValue(this, spokenValue(value_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::ceil(height_)));
}

double ThinProgressBar::fillWidth(double width, double height, double value)
{
    // This test has to precede the clamp, which would pass NaN through. Infinity counts as 0 too,
    // not as a full bar.
    double fraction = std::isfinite(value) ? value : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // With width 200 and height 4, a value of 0.01 gives 2 and is raised to 4, while 0.5 gives
    // 100.
    return std::max(width * fraction, height);
}

QString ThinProgressBar::spokenValue(double value)
{
    // Rounded but not clamped: 0.126 reads 13 percent, and 1.5 reads 150 percent while the bar is
    // drawn full.
    const double percent = std::isfinite(value) ? std::round(value * 100) : 0;
    return QStringLiteral("%1 percent").arg(qint64(percent));
}

void ThinProgressBar::setValue(double value)
{
    if (value == value_)
        return;
    value_ = value;
    setAccessibleValue(this, spokenValue(value_));
    update();
}

void ThinProgressBar::setTint(const QColor &tint)
{
    tint_ = tint;
    update();
}

QSize ThinProgressBar::sizeHint() const { return QSize(120, int(std::ceil(height_))); }
QSize ThinProgressBar::minimumSizeHint() const { return QSize(int(std::ceil(height_)), int(std::ceil(height_))); }

void ThinProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    // The track goes first so that the fill covers its leading part. Both use half the height as
    // radius, so a fill at its least width has no straight edge.
    painter.fillPath(roundedRectPath(QRectF(0, 0, w, height_), height_ / 2, CornerStyle::continuous), Palette::line());
    painter.fillPath(roundedRectPath(QRectF(0, 0, fillWidth(w, height_, value_), height_), height_ / 2,
                                     CornerStyle::continuous),
                     tint_);
}

} // namespace qs
