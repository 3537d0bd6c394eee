/*
 * Checks the preview renderer, which pads its content, centres it on the background and can write
 * it as a PNG, along with the shaping of Devanagari text and two qsdev commands. The content comes
 * from a function that returns a size and a paint function, so a test can pass a plain black box
 * in place of the theme sheet. The last test runs the separate program and judges its files and
 * output.
 */
#include "design/color_token.h"
#include "design/font_registry.h"
#include "design/theme_preview.h"
#include "design/type_style.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTemporaryDir>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace qs;

TEST(ThemePreview, PadsAndCentresContentOnTheBackground)
{
    const ThemePreview preview(10, [] {
        return PreviewContent{QSizeF(20, 10), [](QPainter &p) { p.fillRect(QRectF(0, 0, 20, 10), Qt::black); }};
    });
    const QImage small = preview.render();
    // The padding counts on both sides: 20 + 2 × 10 = 40 and 10 + 2 × 10 = 30.
    EXPECT_EQ(small.size(), QSize(40, 30));
    EXPECT_EQ(small.pixelColor(0, 0), Palette::background());
    EXPECT_EQ(small.pixelColor(10, 10), QColor(Qt::black));
    EXPECT_EQ(small.pixelColor(9, 10), Palette::background());

    const QImage framed = preview.render(QSizeF(100, 50));
    EXPECT_EQ(framed.size(), QSize(100, 50));
    // In a frame the box starts at (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20, so (60, 30) is the
    // first pixel past its lower right corner.
    EXPECT_EQ(framed.pixelColor(40, 20), QColor(Qt::black));
    EXPECT_EQ(framed.pixelColor(39, 20), Palette::background());
    EXPECT_EQ(framed.pixelColor(60, 30), Palette::background());

    // No frame size is given, so the padded 40 × 30 is used and doubled by the scale.
    const QImage sharp = preview.render({}, 2);
    EXPECT_EQ(sharp.size(), QSize(80, 60));
}

TEST(ThemePreview, WritingToAnUnwritablePlaceFailsCleanly)
{
    QTemporaryDir dir;
    const ThemePreview preview(4, themeSheet);
    // The parent folders do not exist, so writing fails whatever rights the user has.
    const QString path = dir.filePath(QStringLiteral("missing/folder/out.png"));
    EXPECT_THROW(preview.writePng(path), FileError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ThemePreview, DevanagariStepIsShapedWithItsOwnFace)
{
    // Registration comes first; without it Qt would quietly substitute another font for the style.
    ASSERT_TRUE(FontRegistry::registerAll().isEmpty());
    const QFont font = textStyle(TypeStyle::devanagari);
    ASSERT_EQ(resolvedPostScriptName(font), QStringLiteral("NotoSansDevanagari-SemiBold"));
    // "त्रि": four code points (ta, virama, ra, vowel sign i) shape into fewer glyphs,
    // with the vowel sign moved in front, and none of them is the missing glyph.
    const QString text = QStringLiteral("त्रि");
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A single run means that one font served the whole text; a fallback for some characters would
    // split it.
    ASSERT_EQ(runs.size(), 1);
    const QList<quint32> glyphs = runs[0].glyphIndexes();
    EXPECT_LT(glyphs.size(), text.size());
    for (quint32 g : glyphs)
        EXPECT_NE(g, 0u);
    EXPECT_EQ(runs[0].rawFont().familyName(), QStringLiteral("Noto Sans Devanagari"));
}

TEST(ThemePreview, QsdevWritesThePreviewAndListsTheFonts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.png"));
    const auto preview = qstest::runQsdev({QStringLiteral("theme-preview"), path});
    ASSERT_EQ(preview.exitCode, 0) << preview.err.constData();
    QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 1000);
    EXPECT_GT(image.height(), 1000);
    // The corner belongs to the padding, so it shows the background.
    EXPECT_EQ(image.pixelColor(0, 0), Palette::background());

    const auto fonts = qstest::runQsdev({QStringLiteral("fonts")});
    ASSERT_EQ(fonts.exitCode, 0) << fonts.out.constData() << fonts.err.constData();
    EXPECT_TRUE(fonts.out.contains("registered faces: 6\n"));
    EXPECT_TRUE(fonts.out.contains("messages: 0\n"));
    EXPECT_FALSE(fonts.out.contains("MISMATCH"));
    for (FontFace face : kAllFontFaces)
        EXPECT_TRUE(fonts.out.contains(rawValue(face).toUtf8() + "  family")) << rawValue(face).toStdString();
}
