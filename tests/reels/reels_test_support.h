/*
 * Gives the reel tests short builders for transcript words and input events and a comparison for
 * segment lists. It also teaches GoogleTest to print QString and EditSegment, which the messages
 * of expectSegments rely on. Each PrintTo stands in its argument's own namespace, because
 * GoogleTest finds it by argument-dependent lookup.
 */
#pragma once

#include "capture/input_event.h"
#include "library/transcript.h"
#include "reels/edit_timeline.h"

#include <QString>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace qs {
inline void PrintTo(const EditSegment &s, std::ostream *os)
{
    *os << '[' << s.start << ", " << s.end << " @" << s.speed << ']';
}
} // namespace qs

namespace reelstest {

inline qs::TranscriptWord word(const QString &text, double start, double end, bool filler = false)
{
    return qs::TranscriptWord{text, start, end, filler};
}

inline qs::InputEvent event(qs::InputEvent::Kind kind, double t, std::optional<double> x = std::nullopt,
                           std::optional<double> y = std::nullopt)
{
    qs::InputEvent e;
    e.t = t;
    e.type = kind;
    e.x = x;
    e.y = y;
    return e;
}

// Segment times compared within a nanosecond; speeds exactly.
inline void expectSegments(const std::vector<qs::EditSegment> &actual, const std::vector<qs::EditSegment> &expected)
{
    // Has to stop on a size mismatch, since the loop indexes expected by the size of actual.
    // ASSERT leaves this function only; the calling test goes on.
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(actual[i].end, expected[i].end, 1e-9);
        EXPECT_EQ(actual[i].speed, expected[i].speed);
    }
}

} // namespace reelstest
