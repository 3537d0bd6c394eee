/*
 * Drives RecordingTimeline with start, pause, resume and stop at chosen host times and checks
 * which moment of the movie a host time maps to. Time spent paused is left out of the movie, so
 * host times inside a pause map to nothing. Most situations are rows of one table: a script
 * changes a fresh timeline, then queries and durations are read back from it. Two small tests
 * around the table cover a timeline without any segment.
 */
#include "capture/recording_timeline.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using qs::RecordingTimeline;

TEST(RecordingTimeline, EmptyTimelineMapsNothing)
{
    const RecordingTimeline timeline;
    EXPECT_FALSE(timeline.hasStarted());
    EXPECT_FALSE(timeline.isPaused());
    for (double t : {-1.0, 0.0, 100.0})
        EXPECT_FALSE(timeline.videoTime(t));
    EXPECT_EQ(timeline.duration(100), 0);
}

namespace {

struct Query {
    double host;
    // Empty when the host time lies outside the recorded segments.
    std::optional<double> video;
};

struct TimelineCase {
    std::string name;
    std::function<void(RecordingTimeline &)> script;
    std::vector<Query> queries;
    bool paused;
    std::vector<std::pair<double, double>> durations; // host time, expected duration
};

} // namespace

TEST(RecordingTimeline, Table)
{
    // In the first row 117 gives 10 + (117 - 115) = 12, and both ends of the pause map to 10. In
    // the second, resume(105) takes effect at 110; duration(105) is then 10, not 5, because it is
    // measured from the last segment, which begins at video time 10.
    const std::vector<TimelineCase> cases{
        {"pause and resume",
         [](RecordingTimeline &t) { t.start(100); t.pause(110); t.resume(115); },
         {{112, std::nullopt}, {117, 12}, {110, 10}, {99, std::nullopt}, {100, 0}, {115, 10}},
         false,
         {{120, 15}, {112, 10}}},
        {"resume earlier than the pause starts at the pause",
         [](RecordingTimeline &t) { t.start(100); t.pause(110); t.resume(105); },
         {{107, 7}, {110, 10}, {111, 11}},
         false,
         {{111, 11}, {105, 10}}},
        {"pause before the start closes the segment at its start",
         [](RecordingTimeline &t) { t.start(100); t.pause(90); },
         {{100, 0}, {100.5, std::nullopt}},
         true,
         {{200, 0}}},
        {"second start, second pause and resume while running change nothing",
         [](RecordingTimeline &t) {
             // Had start(105) replaced the first start, host 103 would map to nothing instead of
             // 3.
             t.start(100); t.start(105); t.resume(106); t.pause(110); t.pause(112);
         },
         {{100, 0}, {103, 3}, {110, 10}, {111, std::nullopt}},
         true,
         {{150, 10}}},
        {"during a pause the duration stays at the length before it",
         [](RecordingTimeline &t) { t.start(100); t.pause(110); },
         {{110, 10}, {111, std::nullopt}},
         true,
         {{105, 5}, {110, 10}, {500, 10}}},
        {"stop while paused only sets the flag",
         [](RecordingTimeline &t) {
             // The stop ends the paused state, and the resume after it opens no segment: 145 stays
             // unmapped.
             t.start(100); t.pause(110); t.stop(130); t.resume(140); t.pause(150);
         },
         {{110, 10}, {120, std::nullopt}, {145, std::nullopt}},
         false,
         {{200, 10}}},
        {"stop while running closes the segment",
         [](RecordingTimeline &t) { t.start(100); t.stop(104); t.stop(108); },
         {{104, 4}, {104.001, std::nullopt}},
         false,
         {{200, 4}}},
        {"stop before any segment, then start still opens one",
         [](RecordingTimeline &t) { t.stop(50); t.start(100); t.pause(110); },
         {{105, 5}},
         false,
         {{105, 5}}},
        {"duration before the last segment's start is its video start",
         [](RecordingTimeline &t) { t.start(100); t.pause(110); t.resume(120); },
         {{125, 15}},
         false,
         {{90, 10}, {115, 10}, {125, 15}}},
    };
    for (const TimelineCase &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTimeline timeline;
        c.script(timeline);
        EXPECT_TRUE(timeline.hasStarted());
        EXPECT_EQ(timeline.isPaused(), c.paused);
        for (const Query &q : c.queries) {
            SCOPED_TRACE(q.host);
            const std::optional<double> video = timeline.videoTime(q.host);
            // Both sides must agree on being empty before either is dereferenced below.
            ASSERT_EQ(video.has_value(), q.video.has_value());
            if (video) {
                EXPECT_DOUBLE_EQ(*video, *q.video);
            }
        }
        for (const auto &[host, expected] : c.durations) {
            SCOPED_TRACE(host);
            EXPECT_DOUBLE_EQ(timeline.duration(host), expected);
        }
    }
}

TEST(RecordingTimeline, StopBeforeStartLeavesItUnstartedAndUnpaused)
{
    RecordingTimeline timeline;
    timeline.stop(10);
    // With no segment open, a pause must not turn the paused state on.
    timeline.pause(11);
    EXPECT_FALSE(timeline.hasStarted());
    EXPECT_FALSE(timeline.isPaused());
}
