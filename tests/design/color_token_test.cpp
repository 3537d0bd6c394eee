/*
 * Pins the design colours to known figures, so that changing a colour, its name or the contrast
 * formula shows up as a failing test. The first tests check the contrast and luminance arithmetic,
 * which works on RGBHex values; the later ones check that tokens, raw names, light values and the
 * QColor palette agree with one another. Several tables here run parallel to arrays in the design
 * code and are matched by index, so the order of both sides matters.
 */
#include "design/color_token.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;

TEST(ColorToken, ContrastPairsMeetTheirMinimumsWithTheKnownRatios)
{
    constexpr double expected[] = {17.26, 18.19, 6.78, 7.15, 4.56, 4.81, 6.02,
                                   12.14, 18.78, 3.02, 3.90, 4.11, 4.81};
    // Stops the test on a mismatch, because the loop uses the same index for both arrays.
    ASSERT_EQ(ContrastRequirement::pairs.size(), std::size(expected));
    for (std::size_t i = 0; i < ContrastRequirement::pairs.size(); ++i) {
        const auto &pair = ContrastRequirement::pairs[i];
        SCOPED_TRACE(QStringLiteral("pair %1: %2 on %3")
                         .arg(i + 1)
                         .arg(rawValue(pair.foreground), rawValue(pair.background))
                         .toStdString());
        const double ratio = RGBHex::contrastRatio(light(pair.foreground), light(pair.background));
        EXPECT_NEAR(std::round(ratio * 100) / 100, expected[i], 1e-9);
        // Compares the unrounded ratio, so rounding up can't lift a pair over its minimum.
        EXPECT_GE(ratio, pair.minimum);
    }
    EXPECT_EQ(ContrastRequirement::pairs[4].minimum, ContrastRequirement::text);
    EXPECT_EQ(ContrastRequirement::pairs[9].minimum, ContrastRequirement::graphic);
}

TEST(ColorToken, ContrastRatioIsSymmetricAndBounded)
{
    const RGBHex black{0x000000}, white{0xFFFFFF}, accent{0xFF5A1F};
    // The WCAG ratio is (lighter + 0.05) / (darker + 0.05), which for white on black is 1.05 /
    // 0.05 = 21.
    EXPECT_DOUBLE_EQ(RGBHex::contrastRatio(black, white), 21.0);
    EXPECT_DOUBLE_EQ(RGBHex::contrastRatio(white, black), 21.0);
    EXPECT_DOUBLE_EQ(RGBHex::contrastRatio(accent, accent), 1.0);
    EXPECT_DOUBLE_EQ(RGBHex::contrastRatio(accent, white), RGBHex::contrastRatio(white, accent));
}

TEST(ColorToken, LuminanceThresholdIsTheWcag2Figure)
{
    // 10/255 = 0.0392… lies below 0.03928 (linear); 11/255 above it (power curve).
    const double lowLinear = (10.0 / 255) / 12.92;
    const double highPower = std::pow((11.0 / 255 + 0.055) / 1.055, 2.4);
    // In a grey the three channel weights add up to 1, so the luminance equals the converted
    // channel itself: about 0.00304 here and 0.00335 for 0x0B0B0B.
    EXPECT_NEAR(RGBHex{0x0A0A0A}.relativeLuminance(), lowLinear, 1e-12);
    EXPECT_NEAR(RGBHex{0x0B0B0B}.relativeLuminance(), highPower, 1e-12);
    // A single lit channel exposes its own weight, 0.2126 for red and 0.0722 for blue on the next
    // line.
    EXPECT_NEAR(RGBHex{0x0A0000}.relativeLuminance(), 0.2126 * lowLinear, 1e-12);
    EXPECT_NEAR(RGBHex{0x00000B}.relativeLuminance(), 0.0722 * highPower, 1e-12);
}

TEST(ColorToken, CasesRawValuesAndValues)
{
    const char *names[] = {"background", "surface",   "ink",         "muted",       "line",
                           "accent",     "highlight", "success",     "danger",      "onAccent",
                           "onHighlight", "captionText", "captionOutline"};
    const std::uint32_t values[] = {0xFFF4E3, 0xFFFBF3, 0x15110E, 0x5E544B, 0xE4D9C8, 0xFF5A1F, 0xFFC83D,
                                    0x2E8B57, 0xD7263D, 0x15110E, 0x15110E, 0xFFFFFF, 0x15110E};
    ASSERT_EQ(kAllColorTokens.size(), 13u);
    for (std::size_t i = 0; i < kAllColorTokens.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const ColorToken token = kAllColorTokens[i];
        EXPECT_EQ(rawValue(token), QLatin1String(names[i]));
        EXPECT_EQ(colorTokenFromRawValue(QLatin1String(names[i])), token);
        EXPECT_EQ(light(token), RGBHex{values[i]});
        EXPECT_EQ(Palette::of(token), nsColor(token));
        // Compares addresses: both calls must return a reference to the same stored colour, not
        // equal copies.
        EXPECT_EQ(&color(token), &Palette::of(token));
        // rgb() carries alpha in its top byte, which the mask removes.
        EXPECT_EQ(nsColor(token).rgb() & 0xFFFFFF, values[i]);
    }
    // Lookup is exact: case matters and a trailing space is not trimmed.
    EXPECT_FALSE(colorTokenFromRawValue(QStringLiteral("Ink")));
    EXPECT_FALSE(colorTokenFromRawValue(QString()));
    EXPECT_FALSE(colorTokenFromRawValue(QStringLiteral("ink ")));
}

TEST(ColorToken, PlatformColoursAreOpaqueSrgb)
{
    const QColor white = nsColor(ColorToken::captionText);
    EXPECT_EQ(white, QColor(255, 255, 255));
    EXPECT_EQ(white.alphaF(), 1.0f);
    const QColor accent = nsColor(ColorToken::accent);
    EXPECT_EQ(accent.spec(), QColor::Rgb);
    EXPECT_FLOAT_EQ(accent.redF(), 1.0f);
    // The accent 0xFF5A1F has green 0x5A = 90 and blue 0x1F = 31. The tolerance allows for QColor
    // storing channels as 16-bit integers.
    EXPECT_NEAR(accent.greenF(), 90.0 / 255, 1e-4);
    EXPECT_NEAR(accent.blueF(), 31.0 / 255, 1e-4);
    EXPECT_EQ(accent.alpha(), 255);
    EXPECT_EQ(&Palette::accent(), &Palette::of(ColorToken::accent));
    // Two separate tokens that share the value 0x15110E, so the colours are compared and not their
    // addresses.
    EXPECT_EQ(Palette::ink(), Palette::captionOutline());
}
