/*
 * Checks the sizes, positions and points that flow rows and board drawings are computed from, with
 * numbers worked out by hand instead of compared images. The flow tests go from breaking children
 * into rows, to the size of the whole, to placing them, and end with a real layout on a host
 * widget that must agree with the same rules. The board tests cover scaling, hand-drawn shapes,
 * clamping and name decoding. The last two tests resolve real fonts, so the process running them
 * needs those faces available.
 */
#include "design/type_style.h"
#include "ui/kit/board_art.h"
#include "ui/kit/flow_layout.h"

#include <QRawFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;

namespace {

// Gives all sizes one height, so a test about row breaks varies in width alone.
std::vector<QSizeF> widths(std::initializer_list<double> list, double height = 10)
{
    std::vector<QSizeF> sizes;
    for (double w : list)
        sizes.emplace_back(w, height);
    return sizes;
}

// Keeps just the child indices of each row, so a comparison is about where rows break and not
// about their measured width or height.
std::vector<std::vector<int>> indices(const std::vector<FlowRow> &rows)
{
    std::vector<std::vector<int>> out;
    for (const FlowRow &row : rows)
        out.push_back(row.indices);
    return out;
}

} // namespace

TEST(FlowRows, BreakWhereTheNextChildWouldNotFit)
{
    struct Case {
        const char *name;
        std::vector<QSizeF> sizes;
        // With no width there is no limit, so nothing wraps.
        std::optional<double> width;
        std::vector<std::vector<int>> rows;
    };
    // The gap between children is 10 and counts towards the fit: 40 + 10 + 50 = 100 stays on one
    // row, while 40 + 10 + 51 = 101 breaks. A child wider than the limit still gets a row of its
    // own, and no empty row is made before it, even when it comes first.
    const std::vector<Case> cases = {
        {"none", {}, 100, {}},
        {"open width", widths({50, 60, 70, 80}), std::nullopt, {{0, 1, 2, 3}}},
        {"exact fit stays", widths({40, 50}), 100, {{0, 1}}},
        {"one point over moves", widths({40, 51}), 100, {{0}, {1}}},
        {"oversize alone", widths({30, 150, 20}), 100, {{0}, {1}, {2}}},
        {"oversize first", widths({150, 20, 30}), 100, {{0}, {1, 2}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(indices(flowRows(c.sizes, 10, c.width)), c.rows) << c.name;
}

TEST(FlowRows, SizeIsProposedWidthOrWidestRowByRowsAndGaps)
{
    // A proposed width is reported even with no children, while the height has no rows or gaps to
    // add up.
    EXPECT_EQ(flowSize({}, 10, 4, 100), QSizeF(100, 0));
    EXPECT_EQ(flowSize({}, 10, 4, std::nullopt), QSizeF(0, 0));
    // 50 + 10 + 60 = 120, the width of the single row, since no width was proposed.
    EXPECT_EQ(flowSize(widths({50, 60}), 10, 4, std::nullopt), QSizeF(120, 10));
    // Mixed heights: rows are as tall as their tallest child.
    const std::vector<QSizeF> mixed = {{40, 10}, {40, 30}, {90, 20}};
    // The first two take 40 + 10 + 40 = 90. Adding the third would need 90 + 10 + 90 = 190, so it
    // starts a second row.
    const auto rows = flowRows(mixed, 10, 100);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].height, 30);
    EXPECT_EQ(rows[0].width, 90);
    // The proposed 100 wins over the widest row, which is 90. The row gap of 4 is counted once,
    // between the two rows.
    EXPECT_EQ(flowSize(mixed, 10, 4, 100), QSizeF(100, 30 + 4 + 20));
}

TEST(FlowRows, PlacementByAlignmentCentresEachRowAndEachChild)
{
    // These make a first row 90 wide and 30 high and a second row 60 wide and 20 high. The bounds
    // start at (5, 7), so a placement that forgot the origin would show up.
    const std::vector<QSizeF> sizes = {{40, 10}, {40, 30}, {60, 20}};
    const QRectF bounds(5, 7, 100, 200);
    const auto leading = flowPlace(sizes, 10, 4, FlowAlignment::leading, bounds);
    EXPECT_EQ(leading[0], QRectF(5, 17, 40, 10)); // centred in the 30-high row
    // x is 5 + 40 + 10 = 55, past the first child and the gap.
    EXPECT_EQ(leading[1], QRectF(55, 7, 40, 30));
    // y is 7 + 30 + 4 = 41, below the first row and the row gap.
    EXPECT_EQ(leading[2], QRectF(5, 41, 60, 20));
    const auto trailing = flowPlace(sizes, 10, 4, FlowAlignment::trailing, bounds);
    EXPECT_EQ(trailing[1].right(), bounds.right());
    EXPECT_EQ(trailing[2].right(), bounds.right());
    const auto centre = flowPlace(sizes, 10, 4, FlowAlignment::center, bounds);
    // Half of the spare width goes to the left of each row on its own: (100 - 90) / 2 = 5 here and
    // (100 - 60) / 2 = 20 for the second row.
    EXPECT_EQ(centre[0].left(), 5 + 5);
    EXPECT_EQ(centre[2].left(), 5 + 20);
    EXPECT_TRUE(flowPlace({}, 10, 4, FlowAlignment::center, bounds).empty());
}

TEST(FlowRows, LayoutWrapsWidgetsAndReportsHeightForWidth)
{
    QWidget host;
    // Passing the host installs the layout on it, and the host then owns both the layout and the
    // children.
    auto *layout = new FlowLayout(10, 4, FlowAlignment::leading, &host);
    std::vector<QWidget *> children;
    for (int i = 0; i < 3; ++i) {
        auto *child = new QWidget(&host);
        child->setFixedSize(40, 20);
        layout->addWidget(child);
        children.push_back(child);
    }
    // Three children need 3 * 40 + 2 * 10 = 140, exactly the width given. At 100 two fit, the
    // third wraps, and the height becomes 20 + 4 + 20 = 44.
    EXPECT_EQ(layout->heightForWidth(140), 20);
    EXPECT_EQ(layout->heightForWidth(100), 44);
    // The host is never shown, so the geometry is applied by hand before the child's position is
    // read.
    layout->setGeometry(QRect(0, 0, 100, 44));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 24, 40, 20));
}

TEST(BoardArt, GridPitchNeverBelowEight)
{
    // The pitch is a 28th of the width with a floor of 8: 560 / 28 = 20, 224 / 28 lands exactly on
    // the floor, and 100 / 28, about 3.6, is raised to it.
    struct Case {
        double width, pitch;
    } cases[] = {{100, 8}, {560, 20}, {224, 8}, {280, 10}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(BoardArt::gridPitch(c.width), c.pitch) << c.width;
        EXPECT_DOUBLE_EQ(BoardArt::gridPitch(c.width) / 2, c.pitch / 2);
    }
}

TEST(BoardArt, FitCentresWideViewsAndAnchorsTallOnes)
{
    // Wide: scale by height, centred across.
    QTransform wide = BoardArt::fit(QSizeF(640, 200), 0.5);
    // The board is 320 by 200. A height of 200 gives scale 1, and the spare 640 - 320 is split
    // into 160 on either side.
    EXPECT_EQ(wide.map(QPointF(0, 0)), QPointF(160, 0));
    EXPECT_EQ(wide.map(QPointF(320, 200)), QPointF(480, 200));
    // Tall: scale by width, placed down by anchorY.
    for (double anchor : {0.0, 0.4, 1.0}) {
        QTransform tall = BoardArt::fit(QSizeF(160, 300), anchor);
        // 160 / 320 = 0.5 makes the board 100 high, which leaves 200 spare. An anchor of 0.4 puts
        // its top at 80.
        EXPECT_DOUBLE_EQ(tall.m11(), 0.5);
        EXPECT_DOUBLE_EQ(tall.map(QPointF(0, 0)).y(), anchor * (300 - 100)) << anchor;
        EXPECT_DOUBLE_EQ(tall.map(QPointF(0, 0)).x(), 0);
    }
}

TEST(BoardArt, HandCircleHas29PointsClosingOnItsStart)
{
    const QPolygonF circle = BoardArt::handCircle(QPointF(160, 162), 30);
    // 28 steps make 29 points because the start is repeated at the end, so index 7 is a quarter
    // turn.
    ASSERT_EQ(circle.size(), 29);
    EXPECT_EQ(circle.first(), QPointF(190, 162));
    // A full turn in floating point does not land exactly on the start, hence the tolerance.
    EXPECT_NEAR(circle.last().x(), 190, 1e-9);
    EXPECT_NEAR(circle.last().y(), 162, 1e-9);
    // A quarter of the way round: θ = π/2, radius 30 + 1.2 sin(3π/2) = 28.8.
    EXPECT_NEAR(circle[7].x(), 160, 1e-9);
    EXPECT_NEAR(circle[7].y(), 162 + 28.8, 1e-9);
}

TEST(BoardArt, ArrowHeadPointsBackAlongTheChord)
{
    // The two ends lie 10 from the tip, each turned 0.45 radians away from the line back to the
    // start.
    const auto [left, right] = BoardArt::arrowHead(QPointF(0, 0), QPointF(100, 0));
    EXPECT_NEAR(left.x(), 100 - 10 * std::cos(0.45), 1e-9);
    EXPECT_NEAR(left.y(), 10 * std::sin(0.45), 1e-9);
    EXPECT_NEAR(right.x(), 100 - 10 * std::cos(0.45), 1e-9);
    EXPECT_NEAR(right.y(), -10 * std::sin(0.45), 1e-9);
    // Pointing down: the ends sit above the tip.
    const auto [a, b] = BoardArt::arrowHead(QPointF(160, 38), QPointF(160, 60));
    EXPECT_LT(a.y(), 60);
    EXPECT_LT(b.y(), 60);
    // The ends mirror each other about x = 160, so their x values add up to 320.
    EXPECT_NEAR(a.x() + b.x(), 320, 1e-9);
}

TEST(BoardArt, SparkInnerPointsAtAThirdOnTheDiagonals)
{
    // Even indices are the outer tips at radius 18, and odd ones the inner points between them.
    const auto points = BrandArt::sparkPoints(QPointF(80, 22), 18);
    EXPECT_NEAR(points[0].x(), 80, 1e-9);
    EXPECT_NEAR(points[0].y(), 4, 1e-9); // top first
    EXPECT_NEAR(points[2].x(), 98, 1e-9); // then right: clockwise on screen
    EXPECT_NEAR(points[4].y(), 40, 1e-9);
    EXPECT_NEAR(points[6].x(), 62, 1e-9);
    // The inner radius is 0.32 * 18 = 5.76. On a diagonal it splits evenly into about 4.07 across
    // and 4.07 up.
    const double inner = 0.32 * 18 / std::sqrt(2.0);
    EXPECT_NEAR(points[1].x(), 80 + inner, 1e-9);
    EXPECT_NEAR(points[1].y(), 22 - inner, 1e-9);
    const QPainterPath path = BrandArt::sparkPath(QPointF(0, 0), 10);
    ASSERT_EQ(path.elementCount(), 9); // closed back on the top point
    EXPECT_EQ(QPointF(path.elementAt(8)), QPointF(path.elementAt(0)));
}

TEST(BoardArt, ReelBoardOffsetClampsFocus)
{
    // Zooming a 100-wide board by 1.3 leaves 30 to pan over, and focus picks a share of it: 0.5
    // gives -15. Focus is held to 0 to 1, NaN gives 0, and zoom 1 leaves nothing to pan.
    struct Case {
        double zoom, focus, offset;
    } cases[] = {{1, 0, 0}, {1, 1, 0}, {1, 0.7, 0}, {1.3, 0, 0}, {1.3, 0.5, -15}, {1.3, 1, -30}, {1.3, -2, 0},
                 {1.3, 5, -30}, {1.3, std::nan(""), 0}};
    for (const Case &c : cases)
        EXPECT_NEAR(BoardArt::reelBoardOffset(100, c.zoom, c.focus), c.offset, 1e-9) << c.zoom << " " << c.focus;
}

TEST(BoardArt, SketchDecodesOnlyExactCaseNames)
{
    for (BoardSketch sketch : kAllBoardSketches)
        EXPECT_EQ(boardSketchFromRawValue(rawValue(sketch)), sketch);
    EXPECT_EQ(rawValue(BoardSketch::sqlJoin), QStringLiteral("sqlJoin"));
    // An unknown name, wrong case at either letter, an empty string and a trailing space must all
    // fail, so decoding neither trims nor folds case.
    for (const char *bad : {"recursion", "RecursionTree", "recursiontree", "", "blank "})
        EXPECT_EQ(boardSketchFromRawValue(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(BoardArt, WordmarkOfTwentyHasA28PointMarkAndA7PointGap)
{
    const auto m = BrandArt::wordmarkMetrics(20);
    EXPECT_DOUBLE_EQ(m.markSize, 28);
    EXPECT_DOUBLE_EQ(m.gap, 7);
    EXPECT_DOUBLE_EQ(m.textSize, 20);
    EXPECT_EQ(resolvedPostScriptName(BrandArt::wordmarkFont(20)), QStringLiteral("BricolageGrotesque-ExtraBold"));
    Wordmark mark(20);
    EXPECT_EQ(mark.accessibleName(), QStringLiteral("Quillstead"));
    EXPECT_GE(mark.sizeHint().height(), 28);
}

TEST(BoardArt, EverySketchTextHasAllGlyphsInKalamOrInter)
{
    const QFont hand = BoardArt::handFont(16);
    ASSERT_EQ(hand.families().size(), 2);
    EXPECT_EQ(resolvedPostScriptName(hand), QStringLiteral("Kalam-Bold"));
    QFont interFont = Font::qs(FontFace::interSemiBold, 16);
    // A raw font stands for one physical face, so its glyph check is not helped by the fallback
    // family in the QFont.
    const QRawFont kalam = QRawFont::fromFont(hand);
    const QRawFont inter = QRawFont::fromFont(interFont);
    ASSERT_TRUE(kalam.isValid());
    ASSERT_TRUE(inter.isValid());
    int fromInter = 0;
    // Texts are walked by code point, so a surrogate pair would be looked up as one character.
    for (BoardSketch sketch : kAllBoardSketches)
        for (const BoardArt::SketchText &text : BoardArt::sketchTexts(sketch))
            for (char32_t c : text.text.toUcs4()) {
                const bool inKalam = kalam.supportsCharacter(c);
                if (!inKalam)
                    ++fromInter;
                EXPECT_TRUE(inKalam || inter.supportsCharacter(c))
                    << text.text.toStdString() << " U+" << std::hex << unsigned(c);
            }
    EXPECT_GT(fromInter, 0); // θ, ₂, ⁿ and → come from Inter
    EXPECT_TRUE(BoardArt::sketchTexts(BoardSketch::blank).empty());
}
