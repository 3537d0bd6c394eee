/*
 * Works out where a control's content and its hard offset shadow go, and paints the shadow. The
 * pressed, hovering, enabled and interactive flags decide the lift, which contentOffset() turns
 * into a diagonal shift; the shadow depends only on the rectangle passed in, the corner radius and
 * the enabled flag.
 */
#include "design/hard_shadow_modifier.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/shape.h"

#include <QPainter>

namespace qs {
namespace {

constexpr double kDisabledShadowOpacity = 0.35;

} // namespace

HardShadowModifier::HardShadowModifier(double cornerRadius, bool interactive, bool isPressed, bool isEnabled)
    : cornerRadius_(cornerRadius), interactive_(interactive), isPressed_(isPressed), isEnabled_(isEnabled)
{
}

double HardShadowModifier::lift(bool reduceMotion) const
{
    if (reduceMotion || !interactive_ || !isEnabled_)
        return 0;
    // Tested before hovering, so a control that is both pressed and hovered sinks instead of
    // rising.
    if (isPressed_)
        return -metrics::HardShadow::hoverLift;
    return hovering_ ? metrics::HardShadow::hoverLift : 0;
}

QPointF HardShadowModifier::contentOffset(bool reduceMotion) const
{
    const double l = lift(reduceMotion);
    // Y grows downwards, so a positive lift moves the content up and left.
    return QPointF(-l, -l);
}

const Animation &HardShadowModifier::animation(bool reduceMotion)
{
    return reduceMotion ? Motion::fade() : Motion::hover();
}

QRectF HardShadowModifier::shadowRect(const QRectF &contentRect) const
{
    return contentRect.translated(metrics::HardShadow::offset, metrics::HardShadow::offset);
}

double HardShadowModifier::shadowOpacity() const { return isEnabled_ ? 1.0 : kDisabledShadowOpacity; }

void HardShadowModifier::paintShadow(QPainter &painter, const QRectF &contentRect) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied so that a fade already set on the painter survives: 0.5 on a disabled control
    // gives 0.175.
    painter.setOpacity(painter.opacity() * shadowOpacity());
    painter.fillPath(roundedRectPath(shadowRect(contentRect), cornerRadius_), Palette::ink());
    painter.restore();
}

} // namespace qs
