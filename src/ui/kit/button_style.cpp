/*
 * Maps a button's size and state to its height, padding, type, fill and face offset, keeping no
 * state between calls.
 */
#include "ui/kit/button_style.h"

#include "design/hard_shadow_modifier.h"
#include "design/metrics.h"

namespace qs {

ButtonGeometry buttonGeometry(ControlSize size)
{
    switch (size) {
    case ControlSize::large: return {48, 24, TypeStyle::bodySemibold};
    case ControlSize::small: return {30, 16, TypeStyle::smallSemibold};
    case ControlSize::mini:
    case ControlSize::regular:
    case ControlSize::extraLarge: break;
    }
    return {38, 16, TypeStyle::smallSemibold};
}

ColorToken buttonFill(bool pressed, bool hovered)
{
    // Pressed is tested first because a pressed button is usually hovered too.
    if (pressed)
        return ColorToken::line;
    return hovered ? ColorToken::background : ColorToken::surface;
}

QPointF primaryFaceOffset(bool enabled, bool hovered, bool pressed, bool reduceMotion)
{
    // A temporary modifier supplies the offset, so the rule isn't repeated here.
    HardShadowModifier shadow(metrics::Radius::pill, true, pressed, enabled);
    shadow.setHovering(hovered);
    return shadow.contentOffset(reduceMotion);
}

} // namespace qs
