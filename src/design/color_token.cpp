/*
 * Keeps the palette in two tables, values and names, read by a token's enum position, and derives
 * luminance, contrast and drawing colours from the values. light() fetches the hex value and
 * nsColor() makes a fresh opaque QColor from it. Palette::of() hands out references into a cache
 * that its first call fills through nsColor(); color() and the named accessors go through that
 * cache.
 */
#include "design/color_token.h"

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

// Indexed by the token's position in declaration order.
constexpr std::array<std::uint32_t, 13> kValues = {
    0xFFF4E3, // background
    0xFFFBF3, // surface
    0x15110E, // ink
    0x5E544B, // muted
    0xE4D9C8, // line
    0xFF5A1F, // accent
    0xFFC83D, // highlight
    0x2E8B57, // success
    0xD7263D, // danger
    0x15110E, // onAccent
    0x15110E, // onHighlight
    0xFFFFFF, // captionText
    0x15110E, // captionOutline
};

// Must keep the order of the enum and of kValues, or a token's name would go with another token's
// colour. A new token also needs an entry in kAllColorTokens, or the lookup by name never finds
// it.
constexpr std::array<const char *, 13> kNames = {
    "background", "surface",     "ink",         "muted",       "line",
    "accent",     "highlight",   "success",     "danger",      "onAccent",
    "onHighlight", "captionText", "captionOutline",
};

double linearised(double c)
{
    // The linear branch serves only values near black: a byte of 10 is 0.0392 and is divided,
    // while 11 is 0.0431 and takes the power.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::size_t indexOf(ColorToken token) { return static_cast<std::size_t>(token); }

} // namespace

double RGBHex::relativeLuminance() const
{
    return 0.2126 * linearised(red()) + 0.7152 * linearised(green()) + 0.0722 * linearised(blue());
}

double RGBHex::contrastRatio(RGBHex a, RGBHex b)
{
    const double la = a.relativeLuminance();
    const double lb = b.relativeLuminance();
    // The 0.05 keeps the divisor above zero for black: white against black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QString rawValue(ColorToken token) { return QString::fromLatin1(kNames.at(indexOf(token))); }

std::optional<ColorToken> colorTokenFromRawValue(const QString &raw)
{
    for (ColorToken token : kAllColorTokens)
        if (raw == QLatin1String(kNames[indexOf(token)]))
            return token;
    return std::nullopt;
}

// at() throws std::out_of_range for a token cast from a number outside the enum.
RGBHex light(ColorToken token) { return RGBHex{kValues.at(indexOf(token))}; }

QColor nsColor(ColorToken token)
{
    const RGBHex hex = light(token);
    return QColor::fromRgbF(float(hex.red()), float(hex.green()), float(hex.blue()), 1.0f);
}

const QColor &color(ColorToken token) { return Palette::of(token); }

namespace Palette {

const QColor &of(ColorToken token)
{
    // Built once; a function-local static is initialised thread-safely.
    static const std::array<QColor, 13> colors = [] {
        std::array<QColor, 13> list;
        for (ColorToken t : kAllColorTokens)
            list[indexOf(t)] = nsColor(t);
        return list;
    }();
    return colors.at(indexOf(token));
}

const QColor &background() { return of(ColorToken::background); }
const QColor &surface() { return of(ColorToken::surface); }
const QColor &ink() { return of(ColorToken::ink); }
const QColor &muted() { return of(ColorToken::muted); }
const QColor &line() { return of(ColorToken::line); }
const QColor &accent() { return of(ColorToken::accent); }
const QColor &highlight() { return of(ColorToken::highlight); }
const QColor &success() { return of(ColorToken::success); }
const QColor &danger() { return of(ColorToken::danger); }
const QColor &onAccent() { return of(ColorToken::onAccent); }
const QColor &onHighlight() { return of(ColorToken::onHighlight); }
const QColor &captionText() { return of(ColorToken::captionText); }
const QColor &captionOutline() { return of(ColorToken::captionOutline); }

} // namespace Palette
} // namespace qs
