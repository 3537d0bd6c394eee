/*
 * Checks the geometry and the painting of the hard shadow, the rounded shapes, the focus ring, the
 * highlight band behind text and the window background. Rules that are plain arithmetic are
 * compared as numbers, partly through tables of rows. Painting is checked by drawing into a small
 * QImage and reading single pixels just inside and just outside an edge, so that a small shift
 * shows. The painter is ended before the pixels are read, because until then it is still active on
 * the image.
 */
#include "design/color_token.h"
#include "design/hard_shadow_modifier.h"
#include "design/highlighted_text.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/shape.h"

#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

using namespace qs;

// A positive lift moves the content up and left, away from the shadow: lift 2 gives the offset
// (-2, -2), while the pressed lift of -2 gives (2, 2), half way to the shadow at +4.
TEST(HardShadow, LiftTable)
{
    struct Row {
        bool interactive, pressed, enabled, hovering, reduceMotion;
        double lift;
    };
    const Row rows[] = {
        // interactive and enabled
        {true, false, true, false, false, 0},
        {true, false, true, true, false, 2},
        {true, true, true, false, false, -2},
        {true, true, true, true, false, -2}, // pressed wins over hovered
        // reduce motion keeps the content in place
        {true, false, true, true, true, 0},
        {true, true, true, true, true, 0},
        // disabled never moves
        {true, false, false, true, false, 0},
        {true, true, false, true, false, 0},
        // not interactive never moves
        {false, false, true, true, false, 0},
        {false, true, true, true, false, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(::testing::Message() << "interactive " << r.interactive << " pressed " << r.pressed
                                          << " enabled " << r.enabled << " hovering " << r.hovering
                                          << " reduceMotion " << r.reduceMotion);
        // A new modifier for each row keeps hover state from carrying over; hovering is not a
        // constructor argument and is set afterwards.
        HardShadowModifier shadow(metrics::Radius::card, r.interactive, r.pressed, r.enabled);
        shadow.setHovering(r.hovering);
        EXPECT_EQ(shadow.lift(r.reduceMotion), r.lift);
        EXPECT_EQ(shadow.contentOffset(r.reduceMotion), QPointF(-r.lift, -r.lift));
        // The animation key ignores reduce motion.
        EXPECT_EQ(shadow.animationKey(), shadow.lift(false));
        // The shadow never moves; only its opacity follows the enabled state.
        EXPECT_EQ(shadow.shadowRect(QRectF(10, 10, 100, 40)), QRectF(14, 14, 100, 40));
        EXPECT_EQ(shadow.shadowOpacity(), r.enabled ? 1.0 : 0.35);
    }
    // The addresses are compared, so the shared animation itself has to come back, not an equal
    // copy. The argument is the reduce-motion setting.
    EXPECT_EQ(&HardShadowModifier::animation(true), &Motion::fade());
    EXPECT_EQ(&HardShadowModifier::animation(false), &Motion::hover());
}

TEST(HardShadow, PaintsInkBehindAtItsOpacity)
{
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Radius 0 keeps the corners square. The content spans 10 to 40, so the shadow spans 14 to
        // 44: x 42 lies in the strip, 45 lies past it and (12, 12) lies before it.
        HardShadowModifier(0, true, false, enabled).paintShadow(painter, QRectF(10, 10, 30, 30));
        painter.end();
        // Only the 4-point strip right of and below the content shows here.
        const QColor strip = image.pixelColor(42, 25);
        // At opacity 0.35 over white a channel becomes 1 - 0.35 × (1 - ink). An ink channel of 0
        // would give 0.65, about 166 of 255.
        const QColor expected = enabled ? Palette::ink()
                                        : QColor::fromRgbF(1 - 0.35f * (1 - Palette::ink().redF()),
                                                           1 - 0.35f * (1 - Palette::ink().greenF()),
                                                           1 - 0.35f * (1 - Palette::ink().blueF()));
        // The tolerance allows for rounding when the blend is stored in 8 bits.
        EXPECT_NEAR(strip.red(), expected.red(), 2);
        EXPECT_NEAR(strip.blue(), expected.blue(), 2);
        EXPECT_EQ(image.pixelColor(45, 25), QColor(Qt::white)); // beyond the offset
        EXPECT_EQ(image.pixelColor(12, 12), QColor(Qt::white)); // the shadow starts at +4
    }
}

TEST(Shape, CornerRuleSwitchesAtThePillRadius)
{
    EXPECT_EQ(cornerStyle(999), CornerStyle::circular);
    EXPECT_EQ(cornerStyle(1500), CornerStyle::circular);
    EXPECT_EQ(cornerStyle(998), CornerStyle::continuous);
    // The radius of 999 acts as 20 here, half the height, so the left circle is centred at (20,
    // 20). The point (2, 10) is about 20.6 away and falls outside; (1, 20) is 19 away and falls
    // inside.
    const QRectF rect(0, 0, 100, 40);
    // Left end of a capsule: (2, 10) falls outside the half circle; the
    // continuous corner, flatter near the edge, still covers it.
    EXPECT_FALSE(roundedRectPath(rect, 999).contains(QPointF(2, 10)));
    EXPECT_TRUE(roundedRectPath(rect, 999).contains(QPointF(1, 20)));
    const QRectF big(0, 0, 2000, 2000);
    // With room to spare, a continuous corner starts further along each edge
    // and stays inside the circular one everywhere.
    const QPainterPath circular = roundedRectPath(big, 200, CornerStyle::circular);
    const QPainterPath continuous = roundedRectPath(big, 200, CornerStyle::continuous);
    // The points lie barely inside the circular corner of radius 200 around (200, 200): (28, 100)
    // is about 199 from that centre. A slightly flatter or rounder curve would therefore change
    // the result.
    for (const QPointF p : {QPointF(28, 100), QPointF(2, 180), QPointF(100, 28)}) {
        SCOPED_TRACE(::testing::Message() << p.x() << ", " << p.y());
        EXPECT_TRUE(circular.contains(p));
        EXPECT_FALSE(continuous.contains(p));
    }
    // At 320 down the left side the continuous corner has come back to within one unit of the
    // edge.
    EXPECT_TRUE(continuous.contains(QPointF(1, 320)));
    const QRectF tall = big;
    // Whatever the corners cut away, the path still has to reach all four sides.
    EXPECT_EQ(continuous.boundingRect(), tall);
}

TEST(Shape, InkBorderStaysInsideTheView)
{
    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Radius 0 and border width 2. The border has to cover x 10 and 11; a stroke centred on the
    // edge would cover 9 and 10 instead.
    paintInkBordered(painter, QRectF(10, 10, 40, 20), Palette::highlight(), 0, 2, Palette::ink());
    painter.end();
    EXPECT_EQ(image.pixelColor(9, 20), QColor(Qt::white));   // nothing spills out
    EXPECT_EQ(image.pixelColor(10, 20), Palette::ink());      // border inside the edge
    EXPECT_EQ(image.pixelColor(11, 20), Palette::ink());
    EXPECT_EQ(image.pixelColor(12, 20), Palette::highlight()); // fill within
    // The rectangle ends at x 50 and y 30, so (49, 29) is its last pixel and (50, 30) the first
    // one outside.
    EXPECT_EQ(image.pixelColor(49, 29), Palette::ink());      // mitred corner, square
    EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::white));
}

TEST(Shape, FocusRingGeometry)
{
    const QRectF view(20, 20, 100, 40);
    FocusRingGeometry ring = focusRingGeometry(view, 12);
    // The ring's rectangle lies 5 outside the view on each side, 20 - 5 = 15 and 100 + 10 = 110,
    // while the corner radius grows by 4, from 12 to 16.
    EXPECT_EQ(ring.rect, QRectF(15, 15, 110, 50));
    EXPECT_EQ(ring.cornerRadius, 16);
    EXPECT_EQ(ring.style, CornerStyle::continuous);
    EXPECT_EQ(ring.lineWidth, 2);
    // The pill radius gives a circular ring. The 996 checked below grows to 1000, past the switch
    // at 999, and still has to stay continuous.
    ring = focusRingGeometry(view, metrics::Radius::pill);
    EXPECT_EQ(ring.style, CornerStyle::circular);
    // The corner style follows the view's radius, not the grown one.
    EXPECT_EQ(focusRingGeometry(view, 996).style, CornerStyle::continuous);

    for (bool focused : {true, false}) {
        SCOPED_TRACE(focused);
        QImage image(140, 80, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintFocusRing(painter, view, focused, 12);
        painter.end();
        // The line of width 2 lies within the ring's rectangle and covers x 15 and 16. Pixel 14 is
        // outside it, and 18 is in the gap before the view at 20.
        EXPECT_EQ(image.pixelColor(15, 40), focused ? Palette::accent() : QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(14, 40), QColor(Qt::white));
        EXPECT_EQ(image.pixelColor(18, 40), QColor(Qt::white)); // the view itself is left alone
    }
}

TEST(Band, GeometrySitsOnTheLowerPartOfTheText)
{
    struct Row {
        double fraction;
        QRectF in;
        QRectF band;
    };
    // The band is fraction × height tall, ends 8 % of the height above the bottom and reaches 3
    // past each side. In the second row the bottom is 30 + 40 - 3.2 = 66.8 and the height 20, so
    // the top is 46.8. A fraction of 0 leaves a band without height.
    const Row rows[] = {
        {0.4, QRectF(0, 0, 100, 20), QRectF(-3, 10.4, 106, 8)},
        {0.5, QRectF(10, 30, 50, 40), QRectF(7, 46.8, 56, 20)},
        {0, QRectF(0, 0, 100, 20), QRectF(-3, 18.4, 106, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.fraction);
        const QRectF band = BandShape{r.fraction}.rect(r.in);
        EXPECT_NEAR(band.left(), r.band.left(), 1e-9);
        EXPECT_NEAR(band.top(), r.band.top(), 1e-9);
        EXPECT_NEAR(band.width(), r.band.width(), 1e-9);
        EXPECT_NEAR(band.height(), r.band.height(), 1e-9);
    }
    // path() has to cover the same area as rect(): -3 + 106 = 103 and 10.4 + 8 = 18.4.
    const QRectF bounds = BandShape{0.4}.path(QRectF(0, 0, 100, 20)).boundingRect();
    EXPECT_NEAR(bounds.left(), -3, 1e-9);
    EXPECT_NEAR(bounds.right(), 103, 1e-9);
    EXPECT_NEAR(bounds.top(), 10.4, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 18.4, 1e-9);
}

TEST(Band, HighlightedTextPaintsTheBandUnderInkText)
{
    const HighlightedText text(QStringLiteral("Key points"), TypeStyle::h2, 0.4);
    EXPECT_EQ(text.accessibleName(), QStringLiteral("Key points"));
    const QSizeF size = text.size();
    ASSERT_GT(size.width(), 50);
    // The image is larger than the text, so the band's overhang fits on both sides of a text
    // painted at (10, 5).
    QImage image(int(size.width()) + 20, int(size.height()) + 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    text.paint(painter, QPointF(10, 5));
    painter.end();
    // Just left of the text, inside the 3-point overhang, at the band's height.
    const int bandY = int(5 + size.height() * (1 - 0.08 - 0.2));
    // bandY is 72 % down the text, the middle of a band reaching from 52 % to 92 %. Column 8 lies
    // between the band's left edge at 7 and the start of the text at 10.
    EXPECT_EQ(image.pixelColor(8, bandY), Palette::highlight());
    EXPECT_EQ(image.pixelColor(8, 6), QColor(Qt::white));
    bool inkFound = false;
    // Antialiasing mixes the edges of the letters with what is behind them, so one pixel of pure
    // ink is enough and ends the search.
    for (int x = 10; x < image.width() && !inkFound; ++x)
        for (int y = 0; y < image.height() && !inkFound; ++y)
            inkFound = image.pixelColor(x, y) == Palette::ink();
    EXPECT_TRUE(inkFound);
}

TEST(Shape, WindowBackgroundFillsEverything)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    // Starting from black makes an uncovered pixel stand out.
    image.fill(Qt::black);
    QPainter painter(&image);
    paintWindowBackground(painter, QRectF(0, 0, 30, 20));
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), Palette::background());
    EXPECT_EQ(image.pixelColor(29, 19), Palette::background());

    QPalette palette;
    applyWindowBackground(palette);
    // Qt picks the colour by group, so a group left out would make the window change colour when
    // it loses focus or is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(palette.color(group, QPalette::Window), Palette::background());
}
