/*
 * Runs the overlays command of the qsdev tool on a temporary folder and reads back the PNG files
 * it writes. Expected sizes are worked out here from the text size and Overlays::textWidth, apart
 * from the fixed pointer size. The command has to succeed before any file is opened.
 */
#include "reels/overlays.h"

#include "support/test_support.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;

TEST(QsdevOverlays, WritesThePicturesOfAReelFrame)
{
    // The folder is deleted when this object goes out of scope, so the images are loaded while it
    // is alive.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const qstest::ProcessResult result = qstest::runQsdev({QStringLiteral("overlays"), dir.path()});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(result.out).count(QStringLiteral("missing glyphs: 0")), 6);

    // Holds for captions of one row: four words have three gaps between them and one more on each
    // side. The height is 23.4 + 113.1, rounded up to 137.
    const auto captionSize = [](const QStringList &words) {
        const double s = 78;
        const double g = 0.3 * s;
        double w = g * double(words.size() - 1);
        for (const QString &word : words)
            w += Overlays::textWidth(word, s);
        return QSize(int(std::ceil(2 * g + w)), int(std::ceil(g + 1.45 * s)));
    };
    // Holds for cards of one row. The badge at size 44 is 24.2 + 55 = 79.2 high, rounded up to 80.
    const auto cardSize = [](const QString &text, double s) {
        const double p = 0.55 * s;
        return QSize(int(std::ceil(2 * p + Overlays::textWidth(text, s))), int(std::ceil(p + 1.25 * s)));
    };
    struct Case {
        const char *file;
        QSize size;
    };
    const Case cases[] = {
        {"caption-latin.png", captionSize({"Recursion", "ka", "base", "case"})},
        {"caption-devanagari.png", captionSize({"यह", "रिकर्शन", "का", "नियम।"})},
        {"badge.png", cardSize(QStringLiteral("2x"), 44)},
        {"pointer.png", {36, 48}},
        {"pointer-down.png", {36, 48}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QImage image(QDir(dir.path()).filePath(QString::fromLatin1(c.file)));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
    }
    const QImage card(QDir(dir.path()).filePath(QStringLiteral("card.png")));
    ASSERT_FALSE(card.isNull());
    // The title card has two rows at size 76, so 41.8 + 190 = 231.8 becomes 232. Its width depends
    // on where the text breaks, so just the upper bound of 908 is checked.
    EXPECT_LE(card.width(), int(std::ceil(0.84 * 1080)));
    EXPECT_EQ(card.height(), int(std::ceil(0.55 * 76 + 1.25 * 76 * 2)));
}
