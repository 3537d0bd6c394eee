/*
 * Checks the pixel size, letter-spacing and face of the text styles, and how a scale factor acts
 * on them. Sizes are rounded to whole pixels, letter-spacing is not. Font::qs gives a font without
 * letter-spacing, and textStyle adds it. Most checks compare names and numbers and need no
 * registered fonts; the test that resolves faces registers them first, because there Qt has to
 * find the actual files. The scale can also be stored on a QObject, where its descendants find it.
 */
#include "design/font_registry.h"
#include "design/type_style.h"

#include <QFontInfo>
#include <QObject>

#include <gtest/gtest.h>

using namespace qs;

// Two products in the table land on a half: 1.25 × 26 = 32.5 and 1.3 × 15 = 19.5. The first is the
// telling one, since rounding to the even neighbour would give 32 instead of 33.
TEST(TypeStyle, ScaleTableRoundsHalvesAwayFromZero)
{
    struct Row {
        TypeStyle style;
        int at085, at1, at125, at13;
    };
    // round(k × size): 0.85×26 = 22.1, 1.25×26 = 32.5 → 33, 1.25×15 = 18.75 → 19, 0.85×15 = 12.75 → 13.
    const Row rows[] = {
        {TypeStyle::display, 48, 56, 70, 73},        {TypeStyle::h1, 31, 36, 45, 47},
        {TypeStyle::h2, 22, 26, 33, 34},             {TypeStyle::h3, 17, 20, 25, 26},
        {TypeStyle::body, 13, 15, 19, 20},           {TypeStyle::bodyMedium, 13, 15, 19, 20},
        {TypeStyle::bodySemibold, 13, 15, 19, 20},   {TypeStyle::small, 11, 13, 16, 17},
        {TypeStyle::smallMedium, 11, 13, 16, 17},    {TypeStyle::smallSemibold, 11, 13, 16, 17},
        {TypeStyle::caption, 10, 12, 15, 16},        {TypeStyle::captionSemibold, 10, 12, 15, 16},
        {TypeStyle::devanagari, 11, 13, 16, 17},
    };
    // A newly added style fails here until it gets a row of its own.
    ASSERT_EQ(std::size(rows), kAllTypeStyles.size());
    for (const Row &row : rows) {
        SCOPED_TRACE(typeStyleName(row.style).toStdString());
        EXPECT_EQ(scaledSize(row.style, 0.85), row.at085);
        EXPECT_EQ(scaledSize(row.style, 1.0), row.at1);
        EXPECT_EQ(scaledSize(row.style, 1.25), row.at125);
        EXPECT_EQ(scaledSize(row.style, 1.3), row.at13);
        // Both ways of building a font have to round as scaledSize does, or the same style would
        // differ in size from place to place.
        for (double k : {0.85, 1.0, 1.25, 1.3}) {
            EXPECT_EQ(Font::qs(row.style, k).pixelSize(), scaledSize(row.style, k));
            EXPECT_EQ(textStyle(row.style, k).pixelSize(), scaledSize(row.style, k));
            EXPECT_EQ(Font::qs(row.style, k).family(), familyName(face(row.style)));
        }
    }
}

// The scale multiplies the letter-spacing itself: h2 at 1.25 gives -0.52 × 1.25 = -0.65. Deriving
// it from the rounded size of 33 would give -0.66 and fail.
TEST(TypeStyle, TrackingScalesWithoutRounding)
{
    struct Row {
        TypeStyle style;
        double scale;
        double tracking;
    };
    const Row rows[] = {
        {TypeStyle::display, 1, -1.68}, {TypeStyle::h1, 1, -0.9},      {TypeStyle::h2, 1, -0.52},
        {TypeStyle::h3, 1, -0.4},       {TypeStyle::display, 1.3, -2.184}, {TypeStyle::caption, 1.3, 0},
        {TypeStyle::h2, 1.25, -0.65},   {TypeStyle::devanagari, 0.85, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(typeStyleName(row.style)).arg(row.scale).toStdString());
        EXPECT_NEAR(tracking(row.style, row.scale), row.tracking, 1e-9);
        const QFont font = textStyle(row.style, row.scale);
        // An untouched QFont reports a spacing of 0 of the percentage type, so for zero the type
        // is not checked.
        if (row.tracking == 0) {
            EXPECT_EQ(font.letterSpacing(), 0);
        } else {
            EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
            // The tolerance is just above 1/64, which is about 0.016.
            EXPECT_NEAR(font.letterSpacing(), row.tracking, 0.02); // QFont keeps 1/64 px
        }
        // Font::qs never carries letter-spacing.
        EXPECT_EQ(Font::qs(row.style, row.scale).letterSpacing(), 0);
    }
}

// Pins the order of both lists as well as the names; the font registration messages follow the
// order of the faces.
TEST(TypeStyle, CasesAndFaces)
{
    const char *styles[] = {"display", "h1", "h2", "h3", "body", "bodyMedium", "bodySemibold",
                            "small", "smallMedium", "smallSemibold", "caption", "captionSemibold", "devanagari"};
    ASSERT_EQ(kAllTypeStyles.size(), std::size(styles));
    for (std::size_t i = 0; i < kAllTypeStyles.size(); ++i)
        EXPECT_EQ(typeStyleName(kAllTypeStyles[i]), QLatin1String(styles[i]));

    const char *faces[] = {"BricolageGrotesque-ExtraBold", "BricolageGrotesque-Bold", "Inter-Regular",
                           "Inter-Medium", "Inter-SemiBold", "NotoSansDevanagari-SemiBold"};
    ASSERT_EQ(kAllFontFaces.size(), std::size(faces));
    for (std::size_t i = 0; i < kAllFontFaces.size(); ++i) {
        SCOPED_TRACE(faces[i]);
        EXPECT_EQ(rawValue(kAllFontFaces[i]), QLatin1String(faces[i]));
        // The name has to lead back to the same face, so the two conversions stay in step.
        EXPECT_EQ(fontFaceFromRawValue(QLatin1String(faces[i])), kAllFontFaces[i]);
    }
    // The lookup is case-sensitive, and a plausible name that is not in the list gives nothing.
    EXPECT_FALSE(fontFaceFromRawValue(QStringLiteral("inter-regular")));
    EXPECT_FALSE(fontFaceFromRawValue(QStringLiteral("Inter-Bold")));
    EXPECT_EQ(face(TypeStyle::h2), FontFace::bricolageBold);
    EXPECT_EQ(face(TypeStyle::devanagari), FontFace::devanagariSemiBold);
}

TEST(TypeStyle, EveryFaceResolvesToItsOwnFileOnceRegistered)
{
    ASSERT_TRUE(FontRegistry::registerAll().isEmpty());
    for (FontFace f : kAllFontFaces) {
        SCOPED_TRACE(rawValue(f).toStdString());
        for (double px : {12.0, 56.0}) {
            const QFont font = Font::qs(f, px);
            EXPECT_EQ(font.pixelSize(), int(px));
            // Faces of one family share the family name, so the PostScript name is compared to
            // tell which file was really chosen.
            EXPECT_EQ(resolvedPostScriptName(font), rawValue(f));
            // QFontInfo describes the font Qt matched, not the one requested, so this shows that
            // the size was really available.
            EXPECT_EQ(QFontInfo(font).pixelSize(), int(px));
        }
    }
    EXPECT_EQ(Font::qs(FontFace::interMedium, 12.5).pixelSize(), 13);

    const auto named = Font::byPostScriptName(QStringLiteral("BricolageGrotesque-ExtraBold"), 64);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->pixelSize(), 64);
    EXPECT_EQ(resolvedPostScriptName(*named), QStringLiteral("BricolageGrotesque-ExtraBold"));
    // An unknown name gives an empty result, where Qt by itself would substitute a font.
    EXPECT_FALSE(Font::byPostScriptName(QStringLiteral("Helvetica-Bold"), 64));
}

TEST(TypeStyle, TypeScaleIsInheritedFromTheNearestAncestor)
{
    // The stack object owns the panel, which owns the label, so both are deleted with it.
    QObject window;
    auto *panel = new QObject(&window);
    auto *label = new QObject(panel);
    EXPECT_EQ(typeScale(label), kDefaultTypeScale);
    setTypeScale(&window, 1.25);
    EXPECT_EQ(typeScale(label), 1.25);
    // The nearer value hides the window's 1.25 from the label, while the window keeps its own.
    setTypeScale(panel, 0.85);
    EXPECT_EQ(typeScale(label), 0.85);
    EXPECT_EQ(typeScale(&window), 1.25);
    EXPECT_EQ(typeScale(nullptr), kDefaultTypeScale);
}
