/*
 * Checks how a time range is cut and sped up into segments, and how times and words are mapped
 * between the recording and the edited result. make() takes the range, words, pauses, strokes and
 * options; a timeline can also be built directly from segments, which the mapping tests use to get
 * round numbers. Fixed cases pin the limits for pauses, fillers and silent writing. The random
 * test at the end then checks rules that must hold for any input, such as order, minimum length
 * and mappings that never run backwards.
 */
#include "reels/edit_timeline.h"

#include "reels_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace qs;
using namespace reelstest;

namespace {

using Segments = std::vector<EditSegment>;

// The flag turns on the cutting of pauses and fillers. The optional speed is separate, so without
// a value silent writing plays at normal speed.
EditTimeline::Options cutting(std::optional<double> speed = std::nullopt) { return {true, speed}; }
EditTimeline::Options keeping(std::optional<double> speed = std::nullopt) { return {false, speed}; }

} // namespace

TEST(EditTimeline, EmptyRangeHasNothing)
{
    // The word, pause and stroke all reach across 5 s, so nothing but the empty range can be the
    // reason for an empty result.
    const EditTimeline t = EditTimeline::make({5, 5}, {word("a", 4, 6)}, {{4, 2}}, {{4, 6}}, cutting(2.0));
    EXPECT_TRUE(t.segments().empty());
    EXPECT_EQ(t.duration(), 0);
    // Without segments both mappings return 0 rather than the range's start of 5.
    EXPECT_EQ(t.sourceTime(3), 0);
    EXPECT_EQ(t.outputTime(3), 0);
    EXPECT_FALSE(t.segment(0));
    EXPECT_TRUE(t.words({word("a", 4, 6)}).isEmpty());
}

TEST(EditTimeline, NothingAskedKeepsTheWholeRange)
{
    struct Case {
        const char *name;
        TimeRange range;
        Segments expected;
    };
    // The minimum of 0.08 s also holds for a range with no cut in it: 1–1.08 stays, while 1–1.07
    // leaves nothing.
    const Case cases[] = {
        {"ten seconds", {2, 12}, {{2, 12, 1}}},
        {"exactly 0.08 s", {1, 1.08}, {{1, 1.08, 1}}},
        {"under 0.08 s", {1, 1.07}, {}},
    };
    // The first range contains a filler and a 5 s pause, both of which would be cut if cutting
    // were on.
    const QList<TranscriptWord> words{word("umm", 3, 4, true), word("haan", 5, 6)};
    const QList<TranscriptPause> pauses{{6, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectSegments(EditTimeline::make(c.range, words, pauses, {}, keeping()).segments(), c.expected);
    }
}

TEST(EditTimeline, PausesAndFillers)
{
    struct Case {
        const char *name;
        QList<TranscriptWord> words;
        QList<TranscriptPause> pauses;
        std::vector<Stroke> strokes;
        EditTimeline::Options options;
        Segments expected;
    };
    // A pause keeps 0.15 s at both ends, and what remains is cut from 0.5 s upwards: 0.75 leaves
    // 0.45 and stays, 0.8 leaves 0.5 and goes. Strokes split a pause, and the silent parts follow
    // the same rule: with writing from 10.4 to 13, the left part leaves 0.1 s and stays, while
    // 13.15–13.85 is cut. Fillers have no margin and are cut even while the pen writes. Pieces
    // shorter than 0.08 s between cuts are dropped.
    const Case cases[] = {
        {"0.75 s pause stays", {}, {{10, 0.75}}, {}, cutting(), {{0, 20, 1}}},
        {"1.0 s pause loses its middle 0.7 s", {}, {{10, 1.0}}, {}, cutting(), {{0, 10.15, 1}, {10.85, 20, 1}}},
        {"0.3 s pause stays whole", {}, {{10, 0.3}}, {}, cutting(), {{0, 20, 1}}},
        {"0.8 s pause gives a 0.5 s cut", {}, {{10, 0.8}}, {}, cutting(), {{0, 10.15, 1}, {10.65, 20, 1}}},
        {"long pause kept without cutting", {word("um", 2, 3, true)}, {{10, 5}}, {}, keeping(), {{0, 20, 1}}},
        {"writing in a pause: both silent sides cut",
         {},
         {{10, 4}},
         {{11.5, 12}},
         cutting(),
         {{0, 10.15, 1}, {11.35, 12.15, 1}, {13.85, 20, 1}}},
        {"writing in a pause: a side under 0.5 s stays",
         {},
         {{10, 4}},
         {{10.4, 13}},
         cutting(),
         {{0, 13.15, 1}, {13.85, 20, 1}}},
        {"writing over the whole pause keeps it", {}, {{10, 4}}, {{9, 15}}, cutting(), {{0, 20, 1}}},
        {"filler cut while the pen writes",
         {word("matlab", 5, 5.5, true)},
         {},
         {{4, 6}},
         cutting(),
         {{0, 5, 1}, {5.5, 20, 1}}},
        {"filler ending before it starts is a point",
         {word("uh", 5, 4, true)},
         {},
         {},
         cutting(),
         {{0, 20, 1}}},
        {"sliver under 0.08 s between two cuts dropped",
         {word("um", 5, 5.5, true), word("uh", 5.55, 6, true)},
         {},
         {},
         cutting(),
         {{0, 5, 1}, {6, 20, 1}}},
        {"piece of 0.08 s between two cuts kept",
         {word("um", 5, 5.5, true), word("uh", 5.58, 6, true)},
         {},
         {},
         cutting(),
         {{0, 5, 1}, {5.5, 5.58, 1}, {6, 20, 1}}},
        {"cut at the range's edges",
         {word("um", -1, 0.5, true), word("uh", 19.5, 21, true)},
         {},
         {},
         cutting(),
         {{0.5, 19.5, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const EditTimeline t = EditTimeline::make({0, 20}, c.words, c.pauses, c.strokes, c.options);
        expectSegments(t.segments(), c.expected);
    }
}

TEST(EditTimeline, SilentWriting)
{
    struct Case {
        const char *name;
        std::vector<Stroke> strokes;
        QList<TranscriptPause> pauses;
        EditTimeline::Options options;
        Segments expected;
        QList<TranscriptWord> extra = {};
    };
    // Writing counts as silent where no word except a filler overlaps it, and needs 8 s to be sped
    // up. "haan" at 8–8.5 divides 5–13 into 3 and 4.5 s, both too short. Strokes up to 3 s apart
    // join: 5–9 and 12–17 make 12 s, but at 3.01 s apart they stay two short spans. Pauses inside
    // a sped-up span are not cut; without a speed, 9.2–10.8 loses 9.35–10.65.
    const Case cases[] = {
        {"a filler inside the writing does not count as speech", {{5, 13}}, {}, keeping(2.0),
         {{0, 5, 1}, {5, 13, 2}, {13, 30, 1}}, {word("umm", 8, 8.5, true)}},
        {"a word inside the writing does", {{5, 13}}, {}, keeping(2.0), {{0, 30, 1}}, {word("haan", 8, 8.5)}},
        {"7.9 s plays at normal speed", {{5, 12.9}}, {}, keeping(2.0), {{0, 30, 1}}},
        {"8.0 s is sped up", {{5, 13}}, {}, keeping(2.0), {{0, 5, 1}, {5, 13, 2}, {13, 30, 1}}},
        {"no speed, nothing sped up", {{5, 13}}, {}, keeping(), {{0, 30, 1}}},
        {"strokes 3.0 s apart make one span",
         {{5, 9}, {12, 17}},
         {},
         keeping(1.5),
         {{0, 5, 1}, {5, 17, 1.5}, {17, 30, 1}}},
        {"strokes 3.01 s apart make two", {{5, 9}, {12.01, 17}}, {}, keeping(1.5), {{0, 30, 1}}},
        {"strokes given out of order", {{12, 17}, {5, 9}}, {}, keeping(2.0), {{0, 5, 1}, {5, 17, 2}, {17, 30, 1}}},
        {"writing over speech is sped up only after it", {{18, 40}}, {}, keeping(2.0), {{0, 21, 1}, {21, 30, 2}}},
        {"writing after the last word runs to the end", {{21, 29.5}}, {}, keeping(2.0),
         {{0, 21, 1}, {21, 29.5, 2}, {29.5, 30, 1}}},
        {"a pause between strokes inside sped-up writing is protected",
         {{5, 6}, {8, 9.2}, {10.8, 13}},
         {{9.2, 1.6}},
         cutting(2.0),
         {{0, 5, 1}, {5, 13, 2}, {13, 30, 1}}},
        {"the same pause is cut without the speed-up",
         {{5, 6}, {8, 9.2}, {10.8, 13}},
         {{9.2, 1.6}},
         cutting(),
         {{0, 9.35, 1}, {10.65, 30, 1}}},
        {"a speed that is not a number speeds nothing up", {{5, 13}}, {}, keeping(std::nan("")), {{0, 30, 1}}},
        {"a speed of zero speeds nothing up", {{5, 13}}, {}, keeping(0.0), {{0, 30, 1}}},
    };
    // Speech: one word before the writing and one in the middle of the range.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The word at 20–21 is why the stroke 18–40 is sped up from 21 on, and the range ends it
        // at 30. That leaves 9 s, still enough.
        QList<TranscriptWord> words{word("dekho", 0, 1), word("yahan", 20, 21)};
        words.append(c.extra);
        const EditTimeline t = EditTimeline::make({0, 30}, words, c.pauses, c.strokes, c.options);
        expectSegments(t.segments(), c.expected);
    }
}

TEST(EditTimeline, SegmentSpeedIsAlwaysPositive)
{
    struct Case {
        double speed;
        double expected;
    };
    // Zero, negative and non-finite speeds become 1. The duration is the length divided by the
    // speed, so this keeps it finite and positive: 4 s last 2 s at speed 2 and 4 s in the other
    // cases.
    const Case cases[] = {{2, 2}, {0, 1}, {-2, 1}, {std::nan(""), 1}, {INFINITY, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        const EditSegment s(1, 5, c.speed);
        EXPECT_EQ(s.speed, c.expected);
        EXPECT_DOUBLE_EQ(s.duration(), 4 / c.expected);
    }
}

TEST(EditTimeline, TimeMappings)
{
    // The segments play at 0–3, 3–7 and 7–17, with 5–6 and 14–20 cut out.
    const EditTimeline t(Segments{{2, 5, 1}, {6, 14, 2}, {20, 30, 1}});
    EXPECT_DOUBLE_EQ(t.duration(), 3 + 4 + 10);

    struct Case {
        double output;
        double source;
        double segmentStart;
    };
    // Output 5 is 2 s into the second segment, which runs at double speed: 6 + 2 × 2 = 10. At a
    // joint the two lookups differ on purpose: for output 3, sourceTime() gives 5, the end of the
    // first segment, while segment() gives the one starting at 6. Times outside the result are
    // held at its ends.
    const Case toSource[] = {
        {-3, 2, 2}, {0, 2, 2}, {1.5, 3.5, 2}, {3, 5, 6}, // the earlier end, but the later segment
        {5, 10, 6},  {7, 14, 20}, {8, 21, 20}, {17, 30, 20}, {40, 30, 20},
    };
    for (const Case &c : toSource) {
        SCOPED_TRACE(c.output);
        EXPECT_DOUBLE_EQ(t.sourceTime(c.output), c.source);
        ASSERT_TRUE(t.segment(c.output));
        EXPECT_EQ(t.segment(c.output)->start, c.segmentStart);
    }

    struct Back {
        double source;
        double output;
    };
    // A source time inside a cut maps to the joint, so 5.5 and 6 both give 3, and 17 gives 7.
    // Times before the first or after the last segment give 0 and 17.
    const Back toOutput[] = {
        {0, 0}, {2, 0}, {4, 2}, {5.5, 3}, {6, 3}, {10, 5}, {14, 7}, {17, 7}, {25, 12}, {30, 17}, {99, 17},
    };
    for (const Back &c : toOutput) {
        SCOPED_TRACE(c.source);
        EXPECT_DOUBLE_EQ(t.outputTime(c.source), c.output);
    }
}

TEST(EditTimeline, WordsMovedOntoEditedTime)
{
    const EditTimeline t(Segments{{0, 5, 1}, {6, 10, 2}});
    // "straddles" is shortened to the joint at 5, and "after" begins there. "cut" is dropped as a
    // filler although part of it lies in kept time, and "past" because it lies beyond the last
    // segment. "backwards" ends before it starts, so its end is raised to its start: 5 + 3.5 / 2 =
    // 6.75.
    const QList<TranscriptWord> source{
        word("kept", 1, 2),          word("straddles", 4.4, 5.4), word("cut", 4.8, 5.4, true),
        word("after", 5.8, 6.6),     word("fast", 7, 8),          word("past", 10.5, 11),
        word("backwards", 9.5, 9.2),
    };
    const QList<TranscriptWord> expected{
        word("kept", 1, 2),     word("straddles", 4.4, 5),  word("after", 5, 5.3),
        word("fast", 5.5, 6),   word("backwards", 6.75, 6.75),
    };
    const QList<TranscriptWord> moved = t.words(source);
    ASSERT_EQ(moved.size(), expected.size());
    for (qsizetype i = 0; i < moved.size(); ++i) {
        SCOPED_TRACE(expected[i].text.toStdString());
        EXPECT_EQ(moved[i].text, expected[i].text);
        EXPECT_NEAR(moved[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(moved[i].end, expected[i].end, 1e-9);
        EXPECT_GE(moved[i].end, moved[i].start);
    }
}

TEST(EditTimeline, RandomClassesKeepTheInvariants)
{
    // A fixed seed repeats the same classes on every run with the same library, so the round
    // number in the trace is enough to find a failing one again.
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        const double lower = std::floor(unit(random) * 50 * 100) / 100;
        // The length can be 0 or less than 0.08 s, so rounds with an empty timeline are possible
        // too.
        const double upper = lower + std::floor(unit(random) * 120 * 100) / 100;
        QList<TranscriptWord> words;
        QList<TranscriptPause> pauses;
        std::vector<Stroke> strokes;
        // Words start up to 5 s before the range and go on past its end, so clipping at both edges
        // is exercised.
        for (double t = lower - 5 * unit(random); t < upper + 5;) {
            const double length = 0.05 + unit(random) * 0.8;
            words.append(word(QStringLiteral("w"), t, t + length, unit(random) < 0.2));
            // About three gaps in ten can be up to 6 s long and the others stay under 0.3 s, which
            // gives pauses on both sides of the 0.8 s from which they are cut.
            const double gap = unit(random) < 0.3 ? unit(random) * 6 : unit(random) * 0.3;
            if (gap > 0.2)
                pauses.append({t + length, gap});
            t += length + gap;
        }
        // Strokes are drawn independently of the words, so they fall on speech as well as on
        // silence. Their gaps can be below or above the 3 s that joins strokes into one span.
        for (double t = lower - 10 * unit(random); t < upper + 5;) {
            const double length = unit(random) * 3;
            strokes.push_back({t, t + length});
            t += length + unit(random) * (unit(random) < 0.2 ? 20 : 4);
        }
        const EditTimeline::Options options{unit(random) < 0.8,
                                            unit(random) < 0.6 ? std::optional<double>(1 + unit(random) * 3)
                                                               : std::nullopt};
        const EditTimeline t = EditTimeline::make({lower, upper}, words, pauses, strokes, options);
        const Segments &segments = t.segments();

        double sum = 0;
        for (size_t i = 0; i < segments.size(); ++i) {
            const EditSegment &s = segments[i];
            EXPECT_GE(s.start, lower);
            EXPECT_LE(s.end, upper);
            EXPECT_GE(s.end - s.start, 0.08 - 1e-9);
            EXPECT_GT(s.speed, 0);
            if (i + 1 < segments.size()) {
                EXPECT_LE(s.end, segments[i + 1].start);
                // Segments that touch must differ in speed; two with the same speed should have
                // been one segment.
                if (s.end == segments[i + 1].start) {
                    EXPECT_NE(s.speed, segments[i + 1].speed);
                }
            }
            sum += s.duration();
        }
        EXPECT_NEAR(t.duration(), sum, 1e-9);

        // Start values below any possible result: the range starts at 0 or later, and an empty
        // timeline maps to 0.
        double previousOutput = -1;
        double previousSource = -1;
        for (int k = 0; k <= 300; ++k) {
            // Runs from 1 s before the range to 1 s after it, so the held ends are checked
            // together with the inside.
            const double source = lower - 1 + (upper - lower + 2) * k / 300.0;
            const double output = t.outputTime(source);
            EXPECT_GE(output, previousOutput);
            previousOutput = output;
            const double back = t.sourceTime(t.duration() * k / 300.0);
            EXPECT_GE(back, previousSource);
            previousSource = back;
            for (const EditSegment &s : segments) {
                // Going to output time and back returns the same time just for kept moments; a
                // time inside a cut comes back as the edge of a segment, so it is not compared.
                if (source >= s.start && source <= s.end) {
                    EXPECT_NEAR(t.sourceTime(output), source, 1e-6);
                    break;
                }
            }
        }
        for (const TranscriptWord &w : t.words(words))
            EXPECT_GE(w.end, w.start);
    }
}
