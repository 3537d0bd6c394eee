/*
 * Checks the error counts and rate computed from a reference and a hypothesis word list, and the
 * gate that judges a set of recordings by such rates. Whole values are compared, so the counts
 * behind a result are pinned along with the result.
 */
#include "transcription/accuracy.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qs;

TEST(WordErrorRate, Alignments)
{
    struct Case {
        QStringList reference;
        QStringList hypothesis;
        WordErrorRate expected;
        double rate;
    };
    // Expected counts stand in the order substitutions, deletions, insertions, reference words.
    // The rate is errors per reference word and may pass 1: two insertions against one word give
    // 2.0. With an empty reference there is nothing to divide by; the rate is then 1.0 if words
    // were inserted and 0.0 if not.
    const Case cases[] = {
        {{}, {}, {0, 0, 0, 0}, 0.0},
        {{}, {"a", "b"}, {0, 0, 2, 0}, 1.0},
        {{"a", "b", "c"}, {"a", "x", "c"}, {1, 0, 0, 3}, 1.0 / 3},
        {{"a", "b"}, {"b"}, {0, 1, 0, 2}, 0.5},
        {{"a"}, {"b"}, {1, 0, 0, 1}, 1.0},
        {{"a", "b"}, {}, {0, 2, 0, 2}, 1.0},
        {{"a"}, {"x", "a", "y"}, {0, 0, 2, 1}, 2.0},
        // Canonically equivalent spellings are the same word; case is not folded.
        {{QString::fromUtf8("\u00E9")}, {QString::fromUtf8("e\u0301")}, {0, 0, 0, 1}, 0.0},
        {{"A"}, {"a"}, {1, 0, 0, 1}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.reference.join(' ') + " | " + c.hypothesis.join(' ')).toStdString());
        const WordErrorRate wer = WordErrorRate::between(c.reference, c.hypothesis);
        EXPECT_EQ(wer, c.expected);
        EXPECT_DOUBLE_EQ(wer.rate(), c.rate);
        EXPECT_EQ(wer.errors(), c.expected.substitutions + c.expected.deletions + c.expected.insertions);
    }
}

TEST(AccuracyGate, JudgesTheShareOfFailingRecordings)
{
    // 0.3 and 0.25 count as failing while 0.2 does not, so the gate holds 2 of 4 and fails; 1 of 4
    // below still passes.
    const AccuracyGate mixed({0.1, 0.3, 0.2, 0.25});
    EXPECT_EQ(mixed, AccuracyGate(2, 4));
    EXPECT_FALSE(mixed.passes());

    const AccuracyGate oneFailing({0.1, 0.3, 0.1, 0.1});
    EXPECT_EQ(oneFailing, AccuracyGate(1, 4));
    EXPECT_TRUE(oneFailing.passes());

    // No recordings at all must not count as a pass.
    const AccuracyGate none(std::vector<double>{});
    EXPECT_EQ(none, AccuracyGate(0, 0));
    EXPECT_FALSE(none.passes());

    // A NaN rate adds to the total but not to the failing ones.
    EXPECT_EQ(AccuracyGate(std::vector<double>{std::nan(""), 0.2}), AccuracyGate(0, 2));
}
