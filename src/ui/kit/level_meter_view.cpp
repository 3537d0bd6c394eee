/*
 * Shows a level as a row of bars and speaks it as a percentage. setLevel() stores the level,
 * renews the spoken value and asks for a repaint, in which paintEvent() gets each bar's colour
 * from barColor(). The bar count is fixed at construction, and with it the widget's size.
 */
#include "ui/kit/level_meter_view.h"

#include "design/shape.h"
#include "ui/kit/accessibility.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

constexpr double kHeight = 12;
constexpr double kBarWidth = 5;
constexpr double kSpacing = 2;
constexpr double kRadius = 1.5;
constexpr double kDangerFrom = 0.82;

} // namespace

LevelMeterView::LevelMeterView(double level, int bars, QWidget *parent) : QWidget(parent), level_(level), bars_(std::max(bars, 0))
{
    setAccessibleRole(this, AccessibleRole::progress);
    setAccessibleName(QStringLiteral("Microphone level"));
    setAccessibleValue(this, spokenValue(level_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ColorToken LevelMeterView::barColor(int index, int bars, double level)
{
    if (bars <= 0 || !std::isfinite(level))
        return ColorToken::line;
    // With 10 bars at level 0.85, indices 0 to 8 light in success; index 9 (0.9) is the only one
    // that can light in danger.
    const double f = double(index) / double(bars);
    if (f < level)
        return f > kDangerFrom ? ColorToken::danger : ColorToken::success;
    return ColorToken::line;
}

QString LevelMeterView::spokenValue(double level)
{
    // The check comes before the cast below, since NaN or infinity has no integer value.
    const double percent = std::isfinite(level) ? std::trunc(level * 100) : 0;
    return QStringLiteral("%1 percent").arg(qint64(percent));
}

void LevelMeterView::setLevel(double level)
{
    if (level == level_)
        return;
    level_ = level;
    setAccessibleValue(this, spokenValue(level_));
    update();
}

QSize LevelMeterView::sizeHint() const
{
    // Ten bars take 50 + 18 = 68; without the test, no bars would give -2.
    const double width = bars_ > 0 ? bars_ * kBarWidth + (bars_ - 1) * kSpacing : 0;
    return QSize(int(std::ceil(width)), int(kHeight));
}

QSize LevelMeterView::minimumSizeHint() const { return sizeHint(); }

void LevelMeterView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double top = (height() - kHeight) / 2;
    for (int i = 0; i < bars_; ++i) {
        const QRectF bar(i * (kBarWidth + kSpacing), top, kBarWidth, kHeight);
        painter.fillPath(roundedRectPath(bar, kRadius, CornerStyle::continuous), Palette::of(barColor(i, bars_, level_)));
    }
}

} // namespace qs
