/*
 * Draws a pencil tip with three bars whose heights follow an animated blend from 0, idle, to 1,
 * active. setActive flips the flag and starts the animation; its value changes trigger repaints,
 * and paintEvent reads the heights afresh. The bar colour follows the flag at once, while the
 * heights move gradually.
 */
#include "ui/recording/pen_activity.h"

#include "design/color_token.h"
#include "design/motion.h"
#include "design/shape.h"
#include "ui/kit/symbol.h"
#include "ui/recording/recording_texts.h"

#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kSymbolPoints = 13;
constexpr double kSpacing = 3;
constexpr double kBarWidth = 3;
constexpr double kBarSpacing = 2;
constexpr double kFrameHeight = 14;

} // namespace

// The blend starts at its end value, so a new widget does not animate into its first state.
PenActivity::PenActivity(bool active, QWidget *parent) : QWidget(parent), active_(active), blend_(active ? 1 : 0)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(active_ ? RecordingTexts::penWriting : RecordingTexts::penIdle);
    connect(&blend_, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void PenActivity::setActive(bool active)
{
    // Repeating the current state leaves a running animation alone.
    if (active == active_)
        return;
    active_ = active;
    setAccessibleName(active_ ? RecordingTexts::penWriting : RecordingTexts::penIdle);
    blend_.animateTo(active_ ? 1 : 0, Motion::spring());
    update();
}

std::array<double, 3> PenActivity::barHeights() const
{
    std::array<double, 3> heights{};
    const double t = blend_.value();
    for (size_t i = 0; i < heights.size(); ++i)
        heights[i] = kIdleHeight + (kActiveHeights[i] - kIdleHeight) * t;
    return heights;
}

QSize PenActivity::sizeHint() const
{
    const double side = symbolSide(kSymbolPoints);
    // Three bars and the two gaps between them take 13 beside the symbol and its spacing; rounding
    // up keeps the last bar from being cut.
    const double width = side + kSpacing + 3 * kBarWidth + 2 * kBarSpacing;
    return QSize(int(std::ceil(width)), int(std::ceil(std::max(side, kFrameHeight))));
}

void PenActivity::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = symbolSide(kSymbolPoints);
    paintSymbol(painter, Symbol::pencilTip, SymbolWeight::medium, QRectF(0, (height() - side) / 2, side, side),
                Palette::ink());
    // Centres the 14 high frame and takes its lower edge: in a height of 20 that is 17. Bars grow
    // upwards from there, so the 13 high one starts at 4.
    const double frameBottom = (height() + kFrameHeight) / 2;
    const QColor &fill = active_ ? Palette::accent() : Palette::line();
    double x = side + kSpacing;
    for (const double h : barHeights()) {
        const QRectF bar(x, frameBottom - h, kBarWidth, h);
        painter.fillPath(roundedRectPath(bar, kBarWidth / 2, CornerStyle::continuous), fill);
        x += kBarWidth + kBarSpacing;
    }
}

} // namespace qs
