/*
 * Checks the camera path, a start view plus timed moves that are eased into, for its two modes:
 * zooming on writing and following the pen with a full-height window. Tests build pen events with
 * addStroke, derive strokes from the same events and compare the moves with hand-computed times
 * and views. Coordinates are shares of the picture, and a view holds its centre and size, so the
 * whole picture is centre 0.5, 0.5 with size 1. Times are in seconds.
 */
#include "reels/camera_path.h"

#include "reels_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;
using namespace reelstest;

namespace {

using View = CameraPath::View;
using Kind = InputEvent::Kind;

void expectView(const View &actual, const View &expected)
{
    // The tolerance absorbs rounding in the computed values. Failures are reported from inside
    // this helper, so callers set a trace to tell which case they belong to.
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
    EXPECT_NEAR(actual.width, expected.width, 1e-9);
    EXPECT_NEAR(actual.height, expected.height, 1e-9);
}

// A pen stroke from (x0, y0) to (x1, y1) between start and end, with one move halfway.
void addStroke(std::vector<InputEvent> &events, double start, double end, double x0, double y0, double x1,
               double y1)
{
    // Events are appended without sorting, so strokes have to be added in time order.
    events.push_back(event(Kind::down, start, x0, y0));
    events.push_back(event(Kind::move, (start + end) / 2, (x0 + x1) / 2, (y0 + y1) / 2));
    events.push_back(event(Kind::up, end, x1, y1));
}

// The strokes are derived from the very events passed along, so the two arguments cannot disagree.
CameraPath zoom(const std::vector<InputEvent> &events) { return CameraPath::zoomingOnWriting(events, strokes(events)); }

// The view size at the strongest zoom, 2.2 times, about 0.4545 of the picture.
constexpr double kSmallest = 1 / 2.2;

} // namespace

TEST(CameraPath, ViewEasesBetweenMoves)
{
    const View a{0.3, 0.4, 0.5, 0.5};
    const View b{0.7, 0.6, 0.4, 0.4};
    const CameraPath path(CameraPath::wholeView, {{10, a}, {20, b}}, 0.6);
    struct Case {
        double time;
        View expected;
    };
    // An ease starts at the move's time and lasts 0.6 s, so 10.3 is halfway from the whole view to
    // a: x is (0.5 + 0.3) / 2 = 0.4 and the width (1 + 0.5) / 2 = 0.75. At 10 the camera has not
    // moved yet. Only midpoints are tested, so the shape of the curve is left open.
    const Case cases[] = {
        {5, CameraPath::wholeView}, {10, CameraPath::wholeView}, {10.3, {0.4, 0.45, 0.75, 0.75}},
        {10.6, a},                  {15, a},                     {20.3, {0.5, 0.5, 0.45, 0.45}},
        {20.6, b},                  {99, b},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        expectView(path.view(c.time), c.expected);
    }
    // Exact equality, unlike the helper above: once an ease is over, the view must be the target
    // itself, without a rounding remainder.
    EXPECT_EQ(path.view(10.6), a);
    EXPECT_EQ(path.view(20.6), b);

    const CameraPath following({0.3, 0.5, 0.4, 1}, {{4, {0.7, 0.5, 0.4, 1}}}, 0.7);
    // Halfway through the 0.7 s ease, x is (0.3 + 0.7) / 2 = 0.5.
    expectView(following.view(4.35), {0.5, 0.5, 0.4, 1});
    EXPECT_EQ(following.view(4.7), (View{0.7, 0.5, 0.4, 1}));
    EXPECT_LT(following.view(4.69).x, 0.7);

    // Without moves the start view holds at any time, even a negative one.
    const CameraPath still({0.2, 0.3, 0.4, 1}, {}, 0.7);
    EXPECT_EQ(still.view(-5), (View{0.2, 0.3, 0.4, 1}));
    EXPECT_EQ(still.view(50), (View{0.2, 0.3, 0.4, 1}));
    EXPECT_EQ(CameraPath::whole(), CameraPath(CameraPath::wholeView, {}, 0.6));
    EXPECT_EQ(CameraPath::wholeView.rect(), QRectF(0, 0, 1, 1));
}

TEST(CameraPath, NoPointerEventsNoZoom)
{
    // The stroke lasts 3 s, long enough for a zoom, but it is built without coordinates and so
    // gives no place to zoom to.
    std::vector<InputEvent> events{event(Kind::key, 1), event(Kind::down, 2), event(Kind::up, 5)};
    EXPECT_EQ(zoom(events), CameraPath::whole());
    EXPECT_EQ(zoom({}), CameraPath::whole());
}

TEST(CameraPath, ZoomSizes)
{
    struct Case {
        const char *name;
        double burstLength;
        double boxWidth;
        std::optional<double> size; // none: no zoom
    };
    // The sizes fit the box width plus 0.12, held between two limits. 0.5 gives 0.62; 0.2 would
    // give 0.32 and is raised to 0.4545; 0.55 would give 0.67 and is lowered to 0.625. The first
    // two cases set the shortest burst that counts at 1 s.
    const Case cases[] = {
        {"a burst of 0.9 s causes no zoom", 0.9, 0.1, std::nullopt},
        {"a burst of 1.0 s does", 1.0, 0.1, kSmallest},
        {"a box 0.5 wide", 2, 0.5, 0.62},
        {"a box 0.2 wide is held at 2.2", 2, 0.2, kSmallest},
        {"a single stroke 0.55 wide", 2, 0.55, 0.625},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events;
        addStroke(events, 10, 10 + c.burstLength, 0.2, 0.4, 0.2 + c.boxWidth, 0.45);
        const CameraPath path = zoom(events);
        if (!c.size) {
            EXPECT_TRUE(path.moves.empty());
            continue;
        }
        ASSERT_EQ(path.moves.size(), 2u);
        // The zoom begins 0.3 s ahead of the burst, so its 0.6 s ease is half done when the pen
        // touches at 10.
        EXPECT_NEAR(path.moves[0].time, 9.7, 1e-9);
        // The box runs from 0.4 to 0.45 in height, centre 0.425. Half the largest size here is
        // 0.3125, so no case is pushed off centre by the picture's edge.
        expectView(path.moves[0].view, {0.2 + c.boxWidth / 2, std::max(0.425, *c.size / 2), *c.size, *c.size});
        // With no pointer event after the burst, the whole picture returns 4 s after its end.
        EXPECT_NEAR(path.moves[1].time, 10 + c.burstLength + 4, 1e-9);
        EXPECT_EQ(path.moves[1].view, CameraPath::wholeView);
        EXPECT_EQ(path.ease, 0.6);
        EXPECT_EQ(path.start, CameraPath::wholeView);
    }
}

TEST(CameraPath, ZoomStaysInsideThePicture)
{
    struct Case {
        const char *name;
        double start;
        double x0, y0, x1, y1;
        double zoomIn;
        View view;
    };
    // A view of size 0.4545 can have its centre no nearer to an edge than 0.2273. The first box
    // has its centre at 0.05 and is moved in to that; the second lies partly outside the picture
    // and ends at 0.7727. In the last case 0.2 - 0.3 would be negative, so the zoom starts at 0.
    const Case cases[] = {
        {"upper-left corner", 10, 0.0, 0.0, 0.1, 0.1, 9.7, {kSmallest / 2, kSmallest / 2, kSmallest, kSmallest}},
        {"past the lower-right corner", 10, 0.95, 0.9, 1.3, 1.4, 9.7,
         {1 - kSmallest / 2, 1 - kSmallest / 2, kSmallest, kSmallest}},
        {"a burst at 0.2 s zooms in at 0", 0.2, 0.4, 0.4, 0.5, 0.5, 0, {0.45, 0.45, kSmallest, kSmallest}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events;
        addStroke(events, c.start, c.start + 2, c.x0, c.y0, c.x1, c.y1);
        const CameraPath path = zoom(events);
        ASSERT_FALSE(path.moves.empty());
        EXPECT_NEAR(path.moves[0].time, c.zoomIn, 1e-9);
        expectView(path.moves[0].view, c.view);
    }
}

TEST(CameraPath, ReturnToTheWholePicture)
{
    // Burst 10–12 around (0.45, 0.45): the view reaches 0.2227…0.6773, grown 0.1727…0.7273.
    struct Case {
        const char *name;
        std::vector<InputEvent> after;
        double returns;
    };
    // Without an early exit the return comes at 12 + 4 = 16. The position 0.7, 0.2 is outside the
    // view but within its 0.05 margin, so it does not count. A pointer outside at 12.5 is too soon
    // after the burst, and the one at 13 triggers the return at its own time; 0.75 is past the
    // lower limit of 0.7273.
    const Case cases[] = {
        {"pointer stays inside for 4 s", {event(Kind::move, 13, 0.5, 0.5), event(Kind::move, 15, 0.7, 0.2)}, 16},
        {"outside 0.5 s after the burst is too early", {event(Kind::move, 12.5, 0.95, 0.45)}, 16},
        {"outside 1 s after the burst", {event(Kind::move, 12.5, 0.95, 0.45), event(Kind::move, 13, 0.9, 0.45)}, 13},
        {"outside below the view", {event(Kind::move, 14, 0.45, 0.75)}, 14},
        {"a move without a position is ignored", {event(Kind::move, 14, std::nullopt, std::nullopt)}, 16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events;
        addStroke(events, 10, 12, 0.4, 0.4, 0.5, 0.5);
        events.insert(events.end(), c.after.begin(), c.after.end());
        const CameraPath path = zoom(events);
        ASSERT_EQ(path.moves.size(), 2u);
        EXPECT_NEAR(path.moves[1].time, c.returns, 1e-9);
        EXPECT_EQ(path.moves[1].view, CameraPath::wholeView);
    }
}

TEST(CameraPath, ConsecutiveBursts)
{
    // The view both for the first burst alone and for a repeat in the same place.
    const View first{0.45, 0.45, kSmallest, kSmallest};
    // The second burst's centre, 0.9 and 0.15, is moved in from the upper-right corner to 0.7727
    // and 0.2273.
    const View corner{1 - kSmallest / 2, kSmallest / 2, kSmallest, kSmallest};
    struct Case {
        const char *name;
        double secondStart;
        double x0, y0, x1, y1;
        std::vector<CameraPath::Move> expected;
    };
    // A start at 15 zooms at 14.7, before the first return at 16 is due, so that return drops out.
    // At 16.5 the next zoom would come at 16.2, only 0.2 s after the return, and the camera stays
    // put as well; just the final return moves to 18.5 + 4 = 22.5. In the last case the joint box
    // runs from 0.4 to 0.55, which puts the centre at 0.475.
    const Case cases[] = {
        {"close bursts stay zoomed between them",
         15, 0.85, 0.1, 0.95, 0.2,
         {{9.7, first}, {14.7, corner}, {21, CameraPath::wholeView}}},
        {"bursts far apart zoom out in between",
         25, 0.85, 0.1, 0.95, 0.2,
         {{9.7, first}, {16, CameraPath::wholeView}, {24.7, corner}, {31, CameraPath::wholeView}}},
        {"a second burst on the same view keeps only the first move",
         16.5, 0.4, 0.4, 0.5, 0.5,
         {{9.7, first}, {22.5, CameraPath::wholeView}}},
        {"bursts close in place and time are one", 13, 0.45, 0.45, 0.55, 0.55,
         {{9.7, {0.475, 0.475, kSmallest, kSmallest}}, {19, CameraPath::wholeView}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events;
        addStroke(events, 10, 12, 0.4, 0.4, 0.5, 0.5);
        addStroke(events, c.secondStart, c.secondStart + 2, c.x0, c.y0, c.x1, c.y1);
        const CameraPath path = zoom(events);
        // The count is asserted first because the loop below indexes both lists with the same i.
        ASSERT_EQ(path.moves.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(path.moves[i].time, c.expected[i].time, 1e-9);
            expectView(path.moves[i].view, c.expected[i].view);
        }
    }
}

TEST(CameraPath, CleanUpSpacesMovesTwoSecondsApart)
{
    // A short burst left early: the zoom-out is pushed to 2 s after the zoom-in.
    std::vector<InputEvent> events;
    addStroke(events, 10, 11, 0.4, 0.4, 0.5, 0.5);
    // 0.51 s after the burst's end is just late enough for an outside pointer to count; the 0.5 s
    // in the return test was not.
    events.push_back(event(Kind::move, 11.51, 0.95, 0.95));
    addStroke(events, 14, 15, 0.9, 0.85, 0.95, 0.9);
    const CameraPath path = zoom(events);
    ASSERT_EQ(path.moves.size(), 4u);
    EXPECT_NEAR(path.moves[0].time, 9.7, 1e-9);
    // The pointer asks for the return at 11.51, but the zoom-in was at 9.7, so it is delayed to
    // 11.7.
    EXPECT_NEAR(path.moves[1].time, 11.7, 1e-9);
    EXPECT_EQ(path.moves[1].view, CameraPath::wholeView);
    // 14 - 0.3 = 13.7 is exactly 2 s after the delayed return, so this move may stay where it is.
    EXPECT_NEAR(path.moves[2].time, 13.7, 1e-9);
    for (size_t i = 1; i < path.moves.size(); ++i)
        EXPECT_GE(path.moves[i].time - path.moves[i - 1].time, 2.0 - 1e-9);
}

TEST(CameraPath, FollowingWindowWidth)
{
    struct Case {
        const char *name;
        double aspect;
        double writing;
        double width;
    };
    // The base width is that of a 9:16 window of full height, 0.5625 / aspect: 0.3164 for
    // widescreen. Wider writing needs its own width plus 0.08, so 0.5 gives 0.58, while 0.7 would
    // give 0.78 and stops at 0.65. That limit does not shrink the base, as aspect 0.8 shows with
    // 0.703125. From 0.5625 downwards the result is the full width, and an aspect of 0 takes the
    // same way out instead of a division.
    const Case cases[] = {
        {"widescreen, narrow writing", 16.0 / 9, 0.1, 0.31640625},
        {"widescreen, writing 0.5 wide", 16.0 / 9, 0.5, 0.58},
        {"widescreen, writing 0.7 wide", 16.0 / 9, 0.7, 0.65},
        {"aspect 0.8: the base is wider than 0.65", 0.8, 0.5, 0.703125},
        {"aspect 9:16 shows the full width", 0.5625, 0.1, 1},
        {"narrower still", 0.5, 0.1, 1},
        {"no usable aspect", 0, 0.1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events;
        addStroke(events, 10, 12, 0.3, 0.5, 0.3 + c.writing, 0.5);
        const CameraPath path = CameraPath::following(events, strokes(events), {5, 20}, c.aspect);
        EXPECT_NEAR(path.start.width, c.width, 1e-9);
        EXPECT_EQ(path.start.height, 1);
        EXPECT_EQ(path.start.y, 0.5);
        EXPECT_EQ(path.ease, 0.7);
        // Following only pans; the width chosen at the start has to hold for the entire path.
        for (const CameraPath::Move &m : path.moves)
            EXPECT_NEAR(m.view.width, c.width, 1e-9);
    }
}

TEST(CameraPath, FollowingWithoutMovesShowsTheWholePicture)
{
    std::vector<InputEvent> events;
    addStroke(events, 10, 12, 0.3, 0.5, 0.6, 0.5);
    // The stroke at 10 to 12 lies outside the requested span of 30 to 40, so it counts no more
    // than having no events at all.
    EXPECT_EQ(CameraPath::following(events, strokes(events), {30, 40}, 16.0 / 9), CameraPath::whole());
    EXPECT_EQ(CameraPath::following({}, {}, {0, 10}, 16.0 / 9), CameraPath::whole());
}

TEST(CameraPath, FollowingPans)
{
    // One long stroke from 0 to 20 s with a move every 0.1 s; x by tenth of a second.
    struct Case {
        const char *name;
        double (*x)(int tenth);
        double start;
        std::vector<double> panTimes;
        std::vector<double> panCentres;
    };
    // The window is 0.38 wide, so its centre stays between 0.19 and 0.81, and a quarter of it is
    // 0.095. The jiggle of 0.03 stays below that and causes no pan. The jumps of 0.3 come at tenth
    // 50, which is 5 s; the pan starts at 4.25 and its 0.7 s ease ends at 4.95, just before the
    // pen arrives. The lambdas capture nothing, which lets them convert to the plain function
    // pointer in Case.
    const Case cases[] = {
        {"jiggle under a quarter window", [](int i) { return i % 2 ? 0.33 : 0.3; }, 0.33, {}, {}},
        {"a jump pans once", [](int i) { return i < 50 ? 0.3 : 0.6; }, 0.3, {4.25}, {0.6}},
        {"the start is clamped to the picture", [](int i) { return i < 50 ? 0.1 : 0.4; }, 0.19, {4.25}, {0.4}},
        {"a pan is clamped to the picture", [](int i) { return i < 50 ? 0.65 : 0.95; }, 0.65, {4.25}, {0.81}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<InputEvent> events{event(Kind::down, 0, c.x(0), 0.5)};
        // Tenth 0 is the pen going down and tenth 200 the pen lifting, so the moves fill the gap
        // from 1 to 199.
        for (int i = 1; i < 200; ++i)
            events.push_back(event(Kind::move, i / 10.0, c.x(i), 0.5));
        events.push_back(event(Kind::up, 20, c.x(200), 0.5));
        // An aspect whose portrait window is 0.38 wide, as wide as the widest writing here.
        const CameraPath path = CameraPath::following(events, strokes(events), {0, 20}, 0.5625 / 0.38);
        EXPECT_NEAR(path.start.width, 0.38, 1e-9);
        EXPECT_NEAR(path.start.x, c.start, 1e-9);
        ASSERT_EQ(path.moves.size(), c.panTimes.size());
        for (size_t i = 0; i < c.panTimes.size(); ++i) {
            EXPECT_NEAR(path.moves[i].time, c.panTimes[i], 1e-9);
            EXPECT_NEAR(path.moves[i].view.x, c.panCentres[i], 1e-9);
        }
    }
}

TEST(CameraPath, FollowingPansAtMostEveryOneAndAHalfSeconds)
{
    // The pen swings across the board every second.
    std::vector<InputEvent> events{event(Kind::down, 0, 0.2, 0.5)};
    // The integer division i / 10 gives the whole second, so the pen is at 0.25 during even
    // seconds and at 0.75 during odd ones.
    for (int i = 1; i < 300; ++i)
        events.push_back(event(Kind::move, i / 10.0, (i / 10) % 2 ? 0.75 : 0.25, 0.5));
    events.push_back(event(Kind::up, 30, 0.5, 0.5));
    const CameraPath path = CameraPath::following(events, strokes(events), {0, 30}, 16.0 / 9);
    // Makes sure there are enough moves for the spacing checks below to test something. Exact
    // times are not fixed here, only the rules between neighbouring moves.
    ASSERT_GE(path.moves.size(), 3u);
    double centre = path.start.x;
    const double w = path.start.width;
    for (size_t i = 0; i < path.moves.size(); ++i) {
        SCOPED_TRACE(i);
        const CameraPath::Move &m = path.moves[i];
        if (i > 0) {
            EXPECT_GE(m.time - path.moves[i - 1].time, 1.5);
        }
        // Measured from the previous centre, or from the start for the first move: a pan that
        // hardly shifts the picture should not appear.
        EXPECT_GT(std::abs(m.view.x - centre), 0.02);
        // Half the window must fit on either side of the centre, otherwise the view would reach
        // past the picture; the tiny slack is for rounding.
        EXPECT_GE(m.view.x, w / 2 - 1e-12);
        EXPECT_LE(m.view.x, 1 - w / 2 + 1e-12);
        centre = m.view.x;
    }
}
