#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace qs {

// A 24-bit sRGB colour, 0xRRGGBB.
struct RGBHex {
    std::uint32_t value = 0;

    constexpr double red() const { return double((value >> 16) & 0xFF) / 255.0; }
    constexpr double green() const { return double((value >> 8) & 0xFF) / 255.0; }
    constexpr double blue() const { return double(value & 0xFF) / 255.0; }

    // WCAG 2.0 relative luminance (linear threshold 0.03928).
    double relativeLuminance() const;
    // WCAG contrast ratio, 1 to 21, whichever argument is lighter.
    static double contrastRatio(RGBHex a, RGBHex b);

    friend constexpr bool operator==(RGBHex, RGBHex) = default;
};

// The thirteen colours of the light theme, in declaration order.
enum class ColorToken {
    background,
    surface,
    ink,
    muted,
    line,
    accent,
    highlight,
    success,
    danger,
    onAccent,
    onHighlight,
    captionText,
    captionOutline,
};

inline constexpr std::array<ColorToken, 13> kAllColorTokens = {
    ColorToken::background, ColorToken::surface,     ColorToken::ink,         ColorToken::muted,
    ColorToken::line,       ColorToken::accent,      ColorToken::highlight,   ColorToken::success,
    ColorToken::danger,     ColorToken::onAccent,    ColorToken::onHighlight, ColorToken::captionText,
    ColorToken::captionOutline,
};

// The token's case name ("captionText").
QString rawValue(ColorToken token);
// Exact, case-sensitive match of a case name; anything else gives no token.
std::optional<ColorToken> colorTokenFromRawValue(const QString &raw);

// The token's entry of the value table.
RGBHex light(ColorToken token);
// The token as an opaque sRGB colour for drawing code on any thread.
QColor nsColor(ColorToken token);
// The shared view-layer colour of the token (the same as its Palette entry).
const QColor &color(ColorToken token);

// One shared colour per token, made once on first use.
namespace Palette {
const QColor &of(ColorToken token);
const QColor &background();
const QColor &surface();
const QColor &ink();
const QColor &muted();
const QColor &line();
const QColor &accent();
const QColor &highlight();
const QColor &success();
const QColor &danger();
const QColor &onAccent();
const QColor &onHighlight();
const QColor &captionText();
const QColor &captionOutline();
} // namespace Palette

// The contrast the palette's foreground and background pairings must reach.
namespace ContrastRequirement {
inline constexpr double text = 4.5;
inline constexpr double graphic = 3.0;

struct Pair {
    ColorToken foreground;
    ColorToken background;
    double minimum;
};

inline constexpr std::array<Pair, 13> pairs = {{
    {ColorToken::ink, ColorToken::background, text},
    {ColorToken::ink, ColorToken::surface, text},
    {ColorToken::muted, ColorToken::background, text},
    {ColorToken::muted, ColorToken::surface, text},
    {ColorToken::danger, ColorToken::background, text},
    {ColorToken::danger, ColorToken::surface, text},
    {ColorToken::onAccent, ColorToken::accent, text},
    {ColorToken::onHighlight, ColorToken::highlight, text},
    {ColorToken::captionOutline, ColorToken::captionText, text},
    {ColorToken::accent, ColorToken::surface, graphic},
    {ColorToken::success, ColorToken::background, graphic},
    {ColorToken::success, ColorToken::surface, graphic},
    {ColorToken::danger, ColorToken::surface, graphic},
}};
} // namespace ContrastRequirement

} // namespace qs
