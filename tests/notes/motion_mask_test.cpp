#include "frames.h"
#include "notes/motion_mask.h"

#include <gtest/gtest.h>

using namespace qs;
using notestest::filled;
using notestest::withRect;

namespace {

// Feeds pairs + 1 frames of 40 × 24 (5 × 3 blocks); block (2, 1) changes by
// delta in `pixels` pixels in the first `moving` pairs.
MotionMask feed(int pairs, int moving, int delta, int pixels)
{
    MotionMask mask;
    const GrayFrame still = filled(40, 24, 100);
    const GrayFrame moved = withRect(still, 16, 8, pixels, 1, std::uint8_t(100 + delta));
    bool atMoved = false;
    mask.add(still);
    for (int i = 0; i < pairs; ++i) {
        if (i < moving)
            atMoved = !atMoved;
        mask.add(atMoved ? moved : still);
    }
    return mask;
}

bool flagAt(const PixelFlags &flags, int x, int y) { return flags[std::size_t(y) * 40 + x] != 0; }

} // namespace

TEST(MotionMask, BusyBlocksAndTheirNeighboursAreIgnored)
{
    struct Case {
        const char *name;
        int pairs, moving, delta, pixels;
        bool ignored;
    };
    const Case cases[] = {
        {"too few pairs", 59, 59, 100, 8, false},
        {"enough pairs, always moving", 60, 60, 100, 8, true},
        {"moving in exactly half the pairs", 60, 30, 100, 8, false},
        {"moving in just over half", 61, 31, 100, 8, true},
        {"a change of 28 is not movement", 60, 60, 28, 8, false},
        {"a change of 29 is", 60, 60, 29, 8, true},
        {"one changed pixel does not move a block", 60, 60, 100, 1, false},
        {"two do", 60, 60, 100, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MotionMask mask = feed(c.pairs, c.moving, c.delta, c.pixels);
        const auto flags = mask.ignored(40, 24);
        ASSERT_EQ(flags.has_value(), c.ignored);
        if (!flags)
            continue;
        ASSERT_EQ(flags->size(), 40u * 24u);
        // Block (2, 1) and its eight neighbours: x 8..31, y 0..23; blocks 0 and 4 stay.
        EXPECT_TRUE(flagAt(*flags, 8, 0));
        EXPECT_TRUE(flagAt(*flags, 31, 23));
        EXPECT_TRUE(flagAt(*flags, 20, 12));
        EXPECT_FALSE(flagAt(*flags, 7, 12));
        EXPECT_FALSE(flagAt(*flags, 32, 12));
    }
}

TEST(MotionMask, PartialBlocksAndSizes)
{
    // 20 × 10: 3 × 2 blocks, the last column and row partial. The bottom-right
    // partial block moves; the neighbours reach back one block, no wrap.
    MotionMask mask;
    const GrayFrame still = filled(20, 10, 50);
    const GrayFrame moved = withRect(still, 16, 8, 4, 2, 200);
    for (int i = 0; i <= 60; ++i)
        mask.add(i % 2 ? moved : still);
    EXPECT_EQ(mask.pairs(), 60);
    ASSERT_EQ(mask.moves().size(), 6u);
    EXPECT_EQ(mask.moves()[5], 60);
    const auto flags = mask.ignored(20, 10);
    ASSERT_TRUE(flags);
    EXPECT_EQ((*flags)[0], 0) << "block (0, 0) is no neighbour";
    EXPECT_EQ((*flags)[8], 1) << "block (1, 0) is a neighbour";
    EXPECT_EQ((*flags)[9 * 20 + 19], 1);
    EXPECT_EQ(mask.ignored(0, 0), PixelFlags{});

    // A frame of another size makes no pair.
    MotionMask mixed;
    mixed.add(still);
    mixed.add(filled(10, 10, 50));
    EXPECT_EQ(mixed.pairs(), 0);
}
