/*
 * Builds pointer paths from short lists of input events and asks where the arrow is, whether it is
 * shown and whether the button is down. Move, down and up events that carry both coordinates
 * become samples, and down and up events also form strokes. A position is empty while the arrow is
 * hidden; otherwise it is blended from nearby samples and averaged over neighbouring instants.
 * Times are in seconds, and the coordinates used here lie between 0 and 1.
 */
#include "reels/pointer_path.h"

#include "reels_test_support.h"

#include <gtest/gtest.h>

using namespace qs;
using namespace reelstest;

namespace {

using Point = PointerPath::Point;

// The ASSERT leaves this helper before an empty optional can be dereferenced, but the calling test
// goes on.
void expectPoint(const std::optional<Point> &actual, const std::optional<Point> &expected)
{
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected) {
        EXPECT_NEAR(actual->x, expected->x, 1e-9);
        EXPECT_NEAR(actual->y, expected->y, 1e-9);
    }
}

} // namespace

TEST(PointerPath, EventsWithoutPositionsNeverMoveTheArrow)
{
    // The scroll carries a position and still is no sample, and a move without y is dropped whole.
    // Two samples remain, so at 0.25 the arrow is where the second one put it.
    const PointerPath path({
        event(InputEvent::Kind::move, 0, 0.2, 0.2),
        event(InputEvent::Kind::move, 0.1, 0.3, 0.3),
        event(InputEvent::Kind::scroll, 0.2, 0.9, 0.9),
        event(InputEvent::Kind::key, 0.3),
        event(InputEvent::Kind::move, 0.35, 0.9, std::nullopt),
    });
    EXPECT_EQ(path.sampleCount(), 2);
    expectPoint(path.position(0.25), Point{0.3, 0.3});
    expectPoint(path.position(-0.01), std::nullopt);
}

TEST(PointerPath, ShownWhileMovingOrPressed)
{
    struct Case {
        const char *name;
        std::vector<InputEvent> events;
        double time;
        bool shown;
    };
    // An unpressed arrow needs movement of more than 0.003 within the last 1.5 s. At 11.5 the
    // sample from 10 has just left that window, and the one from 10.2 alone shows no movement; at
    // 11.49 both still count. While pressed the arrow stays visible however long it rests, as at
    // 23, three seconds after the last sample.
    const Case cases[] = {
        {"before the first sample", {event(InputEvent::Kind::move, 10, 0.1, 0.1)}, 9.99, false},
        {"moved within the last 1.5 s",
         {event(InputEvent::Kind::move, 10, 0.1, 0.1), event(InputEvent::Kind::move, 10.2, 0.2, 0.2)},
         11.49,
         true},
        {"at rest for 1.5 s",
         {event(InputEvent::Kind::move, 10, 0.1, 0.1), event(InputEvent::Kind::move, 10.2, 0.2, 0.2)},
         11.5,
         false},
        {"a single sample in the window counts as unmoved", {event(InputEvent::Kind::move, 10, 0.1, 0.1)}, 10.5, false},
        {"nothing in the window", {event(InputEvent::Kind::move, 10, 0.1, 0.1)}, 12, false},
        {"moved exactly 0.003 is at rest",
         {event(InputEvent::Kind::move, 10, 0.5, 0.5), event(InputEvent::Kind::move, 10.2, 0.503, 0.5)},
         10.5,
         false},
        {"moved 0.004 is shown",
         {event(InputEvent::Kind::move, 10, 0.5, 0.5), event(InputEvent::Kind::move, 10.2, 0.5, 0.504)},
         10.5,
         true},
        {"pressed and resting",
         {event(InputEvent::Kind::down, 20, 0.5, 0.5), event(InputEvent::Kind::up, 25, 0.5, 0.5)},
         23,
         true},
        {"released and resting",
         {event(InputEvent::Kind::down, 20, 0.5, 0.5), event(InputEvent::Kind::up, 25, 0.5, 0.5)},
         25.01,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PointerPath(c.events).position(c.time).has_value(), c.shown);
    }
}

TEST(PointerPath, SmoothingAndBlending)
{
    struct Case {
        const char *name;
        std::vector<InputEvent> events;
        double time;
        Point expected;
    };
    // Samples 0.2 s apart are joined by a straight line, so halfway between 0.2 and 0.6 gives 0.4.
    // Over a gap of 0.3 s the earlier position is held. At 5.02 the line gives 0.24, and the
    // expected 0.288 is the mean of 0.24, 0.24, 0.24, 0.32 and 0.4: five instants 0.04 s apart,
    // where the two before the first sample take the present 0.24.
    const Case cases[] = {
        {"samples 0.3 s apart are not blended",
         {event(InputEvent::Kind::move, 0.9, 0.1, 0.5), event(InputEvent::Kind::move, 1.0, 0.2, 0.5),
          event(InputEvent::Kind::move, 1.3, 0.8, 0.5)},
         1.15,
         {0.2, 0.5}},
        {"samples 0.2 s apart are blended and averaged",
         {event(InputEvent::Kind::move, 0.9, 0.1, 0.5), event(InputEvent::Kind::move, 1.0, 0.2, 0.5),
          event(InputEvent::Kind::move, 1.2, 0.6, 0.5)},
         1.1,
         {0.4, 0.5}},
        {"instants before the first sample use the position now",
         {event(InputEvent::Kind::down, 5.0, 0.2, 0.2), event(InputEvent::Kind::move, 5.1, 0.4, 0.2),
          event(InputEvent::Kind::up, 5.2, 0.4, 0.2)},
         5.02,
         {0.288, 0.2}},
        {"pressed long after the last sample: the arrow holds still",
         {event(InputEvent::Kind::down, 5.0, 0.2, 0.2), event(InputEvent::Kind::up, 5.1, 0.4, 0.6),
          event(InputEvent::Kind::down, 7, std::nullopt, std::nullopt)},
         7.0,
         {0.4, 0.6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectPoint(PointerPath(c.events).position(c.time), c.expected);
    }
}

TEST(PointerPath, PressedAtBothEndsOfAStroke)
{
    // The second up has no matching down and adds no stroke. The last down is never released, so
    // its stroke starts and ends at 30.
    const PointerPath path({
        event(InputEvent::Kind::down, 20, 0.5, 0.5),
        event(InputEvent::Kind::move, 21, 0.6, 0.5),
        event(InputEvent::Kind::up, 25, 0.6, 0.5),
        event(InputEvent::Kind::up, 26, 0.6, 0.5),
        event(InputEvent::Kind::down, 30, 0.6, 0.5),
    });
    struct Case {
        double time;
        bool down;
    };
    // Both ends of a stroke count as pressed, which makes a stroke of no length visible at exactly
    // its own instant.
    const Case cases[] = {{19.99, false}, {20, true}, {22, true}, {25, true}, {25.01, false}, {26, false},
                          {30, true},     {30.01, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(path.isDown(c.time), c.down);
    }
    EXPECT_EQ(path.strokes(), (std::vector<Stroke>{{20, 25}, {30, 30}}));
}
