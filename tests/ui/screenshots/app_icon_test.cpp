/*
 * Samples the drawn application icon at several sizes against points of its 1024 design, and
 * checks that the widget showing the icon paints the same picture as the renderer.
 */
#include "ui/screenshots/app_icon.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace qs;

TEST(AppIcon, ScalesWithTheWidth)
{
    // Points of the 1024 design: the tile's cream, the shadow right of and
    // below the board, the board, the spark's centre; transparent outside.
    const struct {
        double x, y;
        QRgb colour; // 0: transparent
    } points[] = {{20, 20, 0},
                  {512, 150, qRgb(0xFF, 0xF4, 0xE3)},
                  {770, 550, qRgb(0x15, 0x11, 0x0E)},
                  {500, 770, qRgb(0x15, 0x11, 0x0E)},
                  {300, 700, qRgb(0xFF, 0x5A, 0x1F)},
                  {735, 330, qRgb(0xFF, 0xC8, 0x3D)}};
    for (int side : {256, 512, 1024}) {
        const QImage image = AppIconRenderer::iconImage(side).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(side, side));
        for (const auto &p : points) {
            SCOPED_TRACE(testing::Message() << side << ": " << p.x << "," << p.y);
            // Scales a design point down to this size: at 256, (770, 550) becomes 192.5 and 137.5,
            // cut to pixel (192, 137). The colours are compared exactly, so a point has to lie
            // within a flat area, clear of smoothed edges.
            const QRgb got = image.pixel(int(p.x * side / 1024), int(p.y * side / 1024));
            if (p.colour == 0)
                EXPECT_EQ(qAlpha(got), 0);
            else
                EXPECT_EQ(got, p.colour);
        }
    }
}

TEST(AppIcon, TheArtworkFillsItsWidget)
{
    AppIconArtwork artwork;
    artwork.resize(128, 128);
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the corners
    // that the icon keeps transparent.
    artwork.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), AppIconRenderer::iconImage(128).convertToFormat(QImage::Format_ARGB32));
}

} // namespace
