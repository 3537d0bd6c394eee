#pragma once

#include "design/color_token.h"
#include "design/type_style.h"

#include <QPointF>

namespace qs {

// The platform's control sizes, as callers ask for them.
enum class ControlSize { mini, small, regular, large, extraLarge };

// The capsule of a text button: its height, the label's side padding and type.
struct ButtonGeometry {
    double height;
    double padding;
    TypeStyle style;
    friend bool operator==(const ButtonGeometry &, const ButtonGeometry &) = default;
};

// Large 48/24/bodySemibold, small 30/16/smallSemibold; mini, regular and extra
// large take the regular 38/16/smallSemibold.
ButtonGeometry buttonGeometry(ControlSize size);

// The fill of a secondary or icon button: pressed gives line, else hovered
// gives background, else surface.
ColorToken buttonFill(bool pressed, bool hovered);

// Where a primary button's face sits relative to its rest place: 2 up-left
// while hovered, 2 down-right while pressed (pressed wins), still when
// disabled or under reduce motion.
QPointF primaryFaceOffset(bool enabled, bool hovered, bool pressed, bool reduceMotion);

// The gap between a text button's symbol and its title.
inline constexpr double kLabelIconSpacing = 6;
// Half opacity for disabled text buttons.
inline constexpr double kDisabledButtonOpacity = 0.5;

} // namespace qs
