#pragma once

#include <QSizeF>

// Fixed measures shared by every screen, in logical pixels. They sit in their
// own namespace because "Stroke" also names the pen strokes of the input log.
namespace qs::metrics {

namespace Space {
inline constexpr double xxs = 4;
inline constexpr double xs = 8;
inline constexpr double sm = 12;
inline constexpr double md = 16;
inline constexpr double lg = 24;
inline constexpr double xl = 32;
inline constexpr double xxl = 48;
} // namespace Space

namespace Radius {
// A corner radius of pill or more draws a capsule at any height.
inline constexpr double pill = 999;
inline constexpr double card = 18;
inline constexpr double panel = 24;
inline constexpr double inner = 12;
} // namespace Radius

namespace Stroke {
inline constexpr double border = 2;
inline constexpr double hairline = 1;
} // namespace Stroke

namespace HardShadow {
inline constexpr double offset = 4;
inline constexpr double hoverLift = 2;
} // namespace HardShadow

namespace Size {
inline constexpr QSizeF onboardingWindow{720, 520};
inline constexpr double menuBarPanelWidth = 320;
inline constexpr double progressBarHeight = 4;
inline constexpr double iconButton = 32;
inline constexpr double recordButtonLarge = 88;
inline constexpr double recordButtonSmall = 56;
} // namespace Size

} // namespace qs::metrics
