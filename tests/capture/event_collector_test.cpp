/*
 * Checks how raw input in host time and screen coordinates becomes logged events in video time and
 * fractions of the captured area. A test adds raw events to a collector and then asks for the
 * result with a timeline, which does the time conversion and drops what lies outside the
 * recording. Along the way moves are thinned, values rounded and pen use noted. Since the timeline
 * is only applied when the events are asked for, the same collector can be asked again after the
 * timeline has changed.
 */
#include "capture/event_collector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qs::EventCollector;
using qs::InputEvent;
using qs::RawInput;
using Kind = InputEvent::Kind;
using Button = InputEvent::Button;
using Source = InputEvent::Source;

namespace {

RawInput raw(Kind kind, double t, QPointF at = {}, bool pen = false, double pressure = 0,
             std::optional<Button> button = std::nullopt)
{
    return RawInput{kind, t, at, pen, pressure, button};
}

// A timeline that maps host time t to t - 100 from host 100 on.
qs::RecordingTimeline runningFrom100()
{
    qs::RecordingTimeline timeline;
    timeline.start(100);
    return timeline;
}

// One row of the table: the input is in host time and screen coordinates, the expected events are
// relative to start and area.
struct CollectorCase {
    std::string name;
    QRectF area;
    std::vector<RawInput> input;
    std::vector<InputEvent> expected; // video time
};

} // namespace

TEST(EventCollector, Table)
{
    // Doesn't start at the origin, so a forgotten offset shows: x 600 gives (600 - 100) / 1000 =
    // 0.5 and y 300 gives (300 - 50) / 500 = 0.5. Positions outside aren't clamped, so (1300, 40)
    // becomes 1.2 and -0.02.
    const QRectF area(100, 50, 1000, 500);
    // Moves less than a sixtieth of a second (16.7 ms) after the last kept one are dropped: 10 ms
    // is too close, 17 ms is enough. Other kinds aren't thinned. In the 3 x 7 area the position
    // (1, 1) gives 1/3 = 0.3333 and 1/7 = 0.1429. An event at exactly the start is kept with time
    // 0.
    const std::vector<CollectorCase> cases{
        {"two moves 10 ms apart keep only the first; a down 10 ms later is kept",
         area,
         {raw(Kind::move, 101.0, {600, 300}), raw(Kind::move, 101.01, {610, 300}),
          raw(Kind::down, 101.02, {610, 300}, false, 0, Button::left)},
         {InputEvent{1.0, Kind::move, 0.5, 0.5, Source::mouse, {}, {}},
          InputEvent{1.02, Kind::down, 0.51, 0.5, Source::mouse, {}, Button::left}}},
        {"moves just over a sixtieth apart are both kept",
         area,
         {raw(Kind::move, 101.0, {100, 50}), raw(Kind::move, 101.017, {100, 50})},
         {InputEvent{1.0, Kind::move, 0.0, 0.0, Source::mouse, {}, {}},
          InputEvent{1.017, Kind::move, 0.0, 0.0, Source::mouse, {}, {}}}},
        {"top-left corner is 0,0 and beyond the right edge is above 1",
         area,
         {raw(Kind::scroll, 102, {100, 50}), raw(Kind::up, 103, {1300, 40}, false, 0, Button::right)},
         {InputEvent{2, Kind::scroll, 0.0, 0.0, Source::mouse, {}, {}},
          InputEvent{3, Kind::up, 1.2, -0.02, Source::mouse, {}, Button::right}}},
        {"positions round to four decimals and times to three, halves away from zero",
         QRectF(0, 0, 3, 7),
         {raw(Kind::down, 100.12345, {1, 1}, false, 0, Button::other)},
         {InputEvent{0.123, Kind::down, 0.3333, 0.1429, Source::mouse, {}, Button::other}}},
        {"pen pressure is rounded; a mouse never has pressure",
         area,
         {raw(Kind::move, 101, {100, 50}, true, 0.123456), raw(Kind::move, 102, {100, 50}, false, 0.9),
          raw(Kind::down, 103, {100, 50}, true, 0.00005, Button::left)},
         {InputEvent{1, Kind::move, 0.0, 0.0, Source::pen, 0.1235, {}},
          InputEvent{2, Kind::move, 0.0, 0.0, Source::mouse, {}, {}},
          InputEvent{3, Kind::down, 0.0, 0.0, Source::pen, 0.0001, Button::left}}},
        {"zero-width area drops every non-key event but keeps keys",
         QRectF(0, 0, 0, 500),
         {raw(Kind::move, 101, {1, 1}, true, 0.5), raw(Kind::key, 102, {5, 5}),
          raw(Kind::down, 103, {1, 1}, false, 0, Button::left)},
         {InputEvent{2, Kind::key, {}, {}, {}, {}, {}}}},
        {"events before the start are dropped",
         area,
         {raw(Kind::key, 99), raw(Kind::key, 100)},
         {InputEvent{0, Kind::key, {}, {}, {}, {}, {}}}},
    };
    for (const CollectorCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector per row, as thinning depends on the moves seen before.
        EventCollector collector(c.area);
        for (const RawInput &r : c.input)
            collector.add(r);
        EXPECT_EQ(collector.events(runningFrom100()), c.expected);
    }
}

TEST(EventCollector, PenActivityIsNotedEvenForDroppedEvents)
{
    // An empty area drops moves from the log, so the answers below can't come from logged events.
    EventCollector collector(QRectF(0, 0, 0, 0));
    EXPECT_FALSE(collector.penWasActive(0));
    collector.add(raw(Kind::key, 5));
    // A key press says nothing about the pen, even though it is later than the time asked about.
    EXPECT_FALSE(collector.penWasActive(0));
    collector.add(raw(Kind::move, 10, {}, true, 0.5));
    collector.add(raw(Kind::move, 10.3, {}, true, 0.5));
    collector.add(raw(Kind::move, 10.305, {}, true, 0.5)); // thinned away, still pen activity
    // Asks whether the pen was used at or after the given time. The last pen event is at 10.305,
    // so that moment still counts and 10.306 doesn't.
    EXPECT_TRUE(collector.penWasActive(10.305));
    EXPECT_FALSE(collector.penWasActive(10.306));
    collector.add(raw(Kind::move, 11, {}, false, 0));
    // A mouse move at 11 doesn't extend pen activity.
    EXPECT_FALSE(collector.penWasActive(10.9));
}

TEST(EventCollector, NewAreaAppliesToLaterEventsOnly)
{
    EventCollector collector(QRectF(0, 0, 100, 100));
    collector.add(raw(Kind::down, 101, {50, 50}, false, 0, Button::left));
    // The position is divided by the area in force when the event is added: 50 / 100 = 0.5 before
    // this call and 50 / 200 = 0.25 after it.
    collector.setArea(QRectF(0, 0, 200, 200));
    collector.add(raw(Kind::up, 102, {50, 50}, false, 0, Button::left));
    const auto events = collector.events(runningFrom100());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].x, 0.5);
    EXPECT_EQ(events[1].x, 0.25);
}

TEST(EventCollector, EventsOnATimelineWithPausesKeepPauseMomentAndLeavePendingAlone)
{
    EventCollector collector(QRectF(0, 0, 10, 10));
    for (double t : {99.0, 100.0, 105.0, 110.0, 112.0, 115.0, 117.0, 121.0, 125.0})
        collector.add(raw(Kind::key, t));
    // Host 100 to 110 maps to video 0 to 10, and from 115 on video time is host time minus 105. So
    // 117 gives 12 and 125 gives 20.
    qs::RecordingTimeline timeline;
    timeline.start(100);
    timeline.pause(110);
    timeline.resume(115);

    std::vector<double> times;
    for (const InputEvent &e : collector.events(timeline))
        times.push_back(e.t);
    // Host 99 lies before the start and 112 inside the pause, so both are missing. The two tens
    // are host 110, the moment of the pause, and 115, the moment of resuming.
    EXPECT_EQ(times, (std::vector<double>{0, 5, 10, 10, 12, 16, 20}));

    // Asking again after the stop gives the same events up to the stop.
    timeline.stop(121);
    times.clear();
    for (const InputEvent &e : collector.events(timeline))
        times.push_back(e.t);
    // The stop itself is included: host 121 stays as 16, and 125 is gone.
    EXPECT_EQ(times, (std::vector<double>{0, 5, 10, 10, 12, 16}));
}
