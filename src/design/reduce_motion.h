#pragma once

#include <optional>

namespace qs {

// Whether animations should be calmed, for the whole process. A switch set by
// tests and screenshots wins; otherwise the desktop's setting is followed
// (GNOME's "enable-animations" turned off means reduce motion), and where that
// cannot be read, reduce motion is off. Any thread may ask.
bool reduceMotion();

// Forces reduce motion on or off for this process; nullopt follows the desktop again.
void setReduceMotionOverride(std::optional<bool> on);

// The desktop's own setting, or nullopt when it cannot be read here.
std::optional<bool> desktopReduceMotion();

} // namespace qs
