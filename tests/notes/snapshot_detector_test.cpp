/*
 * Feeds small synthetic grey frames to the snapshot detector and checks which boards it keeps. The
 * helpers build frames, string them into a script and run that script through a fresh detector,
 * ending with finish. Frames stand half a second apart, so a pick pairs a time with a frame index
 * that is twice as large: frame 10 is 5.0 s. The first tests pin the pixel rules (changed share,
 * median, ink, blanking, containment); the later ones rely on those rules to place settling,
 * wipes, pen rests, duplicates and ignored pixels on exact frames.
 */
#include "frames.h"
#include "notes/snapshot_detector.h"

#include <gtest/gtest.h>

using namespace qs;
using notestest::filled;
using notestest::withRect;

namespace {

constexpr int W = 100;
constexpr int H = 100;
constexpr std::uint8_t kWhite = 220;
// Ink is 190 levels darker than the white, far beyond both the 29 that counts as a change and the
// 41 that counts as ink.
constexpr std::uint8_t kInk = 30;

GrayFrame blank() { return filled(W, H, kWhite); }
// Board with `lines` written rows of writing, each 5 % of the pixels.
GrayFrame board(int lines)
{
    GrayFrame f = blank();
    // Rows start at 10, 20, 30 and so on, so at most nine lines fit in the 100-pixel height. Nine
    // cover 45 % of the pixels, which leaves the median at the white level that ink is measured
    // from.
    for (int i = 0; i < lines; ++i)
        f = withRect(f, 0, 10 + i * 10, W, 5, kInk);
    return f;
}

using Script = std::vector<GrayFrame>;

// Takes the script by value and returns it longer, so nested calls read from the inside out as a
// timeline and the caller's script stays as it was.
Script repeat(Script script, const GrayFrame &frame, int times)
{
    for (int i = 0; i < times; ++i)
        script.push_back(frame);
    return script;
}

std::vector<SnapshotDetector::Pick> run(const Script &frames, std::vector<Stroke> strokes = {},
                                        std::optional<PixelFlags> ignored = std::nullopt)
{
    // A new detector for each run, because the reference frame and earlier picks would otherwise
    // carry over from one script to the next.
    SnapshotDetector detector(std::move(strokes), std::move(ignored));
    for (const GrayFrame &f : frames)
        detector.add(f);
    // The result includes what finish itself adds, so a test about picks made while frames still
    // arrive has to drive a detector by hand.
    return detector.finish();
}

using Picks = std::vector<SnapshotDetector::Pick>;

} // namespace

TEST(SnapshotDetector, ChangedShareCountsDifferencesOfTwentyNineAndMore)
{
    const GrayFrame base = filled(10, 10, 100);
    // 128 is 28 above the base and does not count; 129 and 71 are both 29 away, so the limit holds
    // in either direction. The rectangle covers 50 of 100 pixels, hence 0.5.
    EXPECT_EQ(SnapshotDetector::changedShare(base, withRect(base, 0, 0, 10, 5, 128), std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(SnapshotDetector::changedShare(base, withRect(base, 0, 0, 10, 5, 129), std::nullopt), 0.5);
    EXPECT_DOUBLE_EQ(SnapshotDetector::changedShare(base, withRect(base, 0, 0, 10, 5, 71), std::nullopt), 0.5);
    // Frames of different sizes cannot be compared pixel by pixel and count as wholly changed,
    // while two empty frames count as unchanged.
    EXPECT_EQ(SnapshotDetector::changedShare(base, filled(5, 10, 100), std::nullopt), 1.0);
    EXPECT_EQ(SnapshotDetector::changedShare(GrayFrame(), GrayFrame(), std::nullopt), 0.0);

    // Flagged pixels are not looked at; with every pixel flagged nothing changed.
    PixelFlags topHalf(100, 0);
    std::fill(topHalf.begin(), topHalf.begin() + 50, 1);
    const GrayFrame changedTop = withRect(base, 0, 0, 10, 5, 200);
    EXPECT_EQ(SnapshotDetector::changedShare(base, changedTop, topHalf), 0.0);
    EXPECT_EQ(SnapshotDetector::changedShare(base, changedTop, PixelFlags(100, 1)), 0.0);
    // The share is taken over the unflagged pixels only: 10 changed pixels in the 50 of the lower
    // half give 0.2, not 0.1.
    EXPECT_DOUBLE_EQ(SnapshotDetector::changedShare(base, withRect(base, 0, 5, 10, 1, 200), topHalf), 0.2);
}

TEST(SnapshotDetector, MedianInkAndContentThresholds)
{
    EXPECT_EQ(SnapshotDetector::median(GrayFrame()), 0);
    // Lower median: half the pixels at 10, half at 200.
    EXPECT_EQ(SnapshotDetector::median(withRect(filled(10, 10, 200), 0, 0, 10, 5, 10)), 10);
    EXPECT_EQ(SnapshotDetector::median(withRect(filled(10, 10, 200), 0, 0, 10, 4, 10)), 200);

    // Eight of the ten pixels are 100, so the median stays 100 and the two odd pixels lie 41 and
    // 40 away from it.
    const GrayFrame ink = withRect(withRect(filled(10, 1, 100), 0, 0, 1, 1, 141), 1, 0, 1, 1, 140);
    const PixelFlags mask = SnapshotDetector::inkMask(ink);
    EXPECT_EQ(mask[0], 1) << "41 from the median is ink";
    EXPECT_EQ(mask[1], 0) << "40 from the median is not";

    // 320 × 180 needs more than 57600 / 500 = 115 ink pixels.
    const GrayFrame empty = filled(320, 180, 200);
    EXPECT_FALSE(SnapshotDetector::hasContent(empty));
    // The integer division drops the fraction of 115.2, and the count must exceed the result: 115
    // ink pixels fail, 116 pass.
    EXPECT_FALSE(SnapshotDetector::hasContent(withRect(empty, 0, 0, 115, 1, 20)));
    EXPECT_TRUE(SnapshotDetector::hasContent(withRect(empty, 0, 0, 116, 1, 20)));
    EXPECT_FALSE(SnapshotDetector::hasContent(GrayFrame()));
}

TEST(SnapshotDetector, BlankingUsesTheMedianAndNeedsAFlagPerPixel)
{
    const GrayFrame f = withRect(filled(4, 4, 200), 0, 0, 2, 1, 10);
    PixelFlags flags(16, 0);
    flags[0] = 1;
    const GrayFrame b = SnapshotDetector::blanked(f, flags);
    // Fourteen of the sixteen pixels are 200, so the flagged dark pixel takes that value. Its
    // unflagged neighbour keeps 10.
    EXPECT_EQ(b.pixels[0], 200);
    EXPECT_EQ(b.pixels[1], 10);
    // Fifteen flags for sixteen pixels do not fit the frame, so it comes back unchanged instead of
    // being partly blanked.
    EXPECT_EQ(SnapshotDetector::blanked(f, PixelFlags(15, 1)), f);
    EXPECT_EQ(SnapshotDetector::blanked(f, std::nullopt), f);
}

TEST(SnapshotDetector, ContainsLooksAtTheInkOfTheSecondFrame)
{
    const GrayFrame one = board(1);
    const GrayFrame two = board(2);
    EXPECT_TRUE(SnapshotDetector::contains(one, one));
    EXPECT_TRUE(SnapshotDetector::contains(two, one)) << "the fuller board shows all of the first";
    EXPECT_FALSE(SnapshotDetector::contains(one, two));
    EXPECT_FALSE(SnapshotDetector::contains(one, filled(50, 50, kWhite)));
    EXPECT_FALSE(SnapshotDetector::contains(one, blank())) << "a second frame without ink";
}

TEST(SnapshotDetector, StaticBoardGivesNoPick)
{
    // The board present at the first frame is what later frames are measured against, so thirty
    // equal frames bring nothing new, and finish adds nothing either.
    EXPECT_TRUE(run(repeat({}, blank(), 30)).empty());
    EXPECT_TRUE(run(repeat({}, board(2), 30)).empty()) << "a slide shown from the first frame";
}

TEST(SnapshotDetector, WritingThatSettlesForThreeSecondsIsPicked)
{
    // Written at frame 4; frames 4 to 10 agree, so frame 10 (5 s) is picked.
    const Script script = repeat(repeat({}, blank(), 4), board(1), 20);
    // The extra parentheses are needed because the preprocessor would split the macro argument at
    // the comma inside the braces.
    EXPECT_EQ(run(script), (Picks{{5.0, 10}}));

    // Six unchanged frames are not yet settled.
    SnapshotDetector detector({}, std::nullopt);
    // Feeds frames 0 to 9. Frames 4 to 9 span only 2.5 s; frame 10 completes the 3 s and must
    // produce the pick during add, without finish.
    for (int i = 0; i < 10; ++i)
        detector.add(script[i]);
    EXPECT_EQ(detector.keptCount(), 0u);
    detector.add(script[10]);
    EXPECT_EQ(detector.picks(0), (Picks{{5.0, 10}}));
}

TEST(SnapshotDetector, WritingWithoutPauseGivesOnlyTheFinalBoard)
{
    Script script = repeat({}, blank(), 2);
    for (int lines = 1; lines <= 6; ++lines)
        script = repeat(script, board(lines), 2);
    // Fourteen frames, each board held for two of them, so nothing rests for 3 s. The last index
    // is 13, at 6.5 s.
    EXPECT_EQ(run(script), (Picks{{6.5, 13}})) << "the last board is kept at the end";

    SnapshotDetector detector({}, std::nullopt);
    for (const GrayFrame &f : script)
        detector.add(f);
    EXPECT_EQ(detector.keptCount(), 0u);
}

TEST(SnapshotDetector, ThePenMustHaveRestedForThreeSeconds)
{
    const Script script = repeat(repeat({}, blank(), 4), board(1), 24);
    struct Case {
        const char *name;
        std::vector<Stroke> strokes;
        Picks picks;
    };
    // At frame 10 (5.0 s) the pen must have stopped later than never before 2.0 s, so an end at
    // 1.9 passes and one at exactly 2.0 delays the pick by a frame. A stroke ending at 4.9 still
    // blocks at 7.5 s and clears at 8.0 s, frame 16.
    const Case cases[] = {
        {"no stroke", {}, {{5.0, 10}}},
        {"stroke ended more than 3 s before", {{0.5, 1.9}}, {{5.0, 10}}},
        {"stroke ending 3 s before still blocks", {{0.5, 2.0}}, {{5.5, 11}}},
        {"stroke still going at the settle moment", {{4.0, 4.9}}, {{8.0, 16}}},
        {"strokes in any order", {{9.0, 9.5}, {4.0, 4.9}}, {{8.0, 16}}},
        {"stroke starting after the moment", {{5.1, 5.2}}, {{5.0, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(script, c.strokes), c.picks);
    }
}

TEST(SnapshotDetector, WipeKeepsTheBoardBeforeIt)
{
    // A big block of writing (30 %) shown for three frames, then wiped.
    const GrayFrame full = withRect(blank(), 0, 0, W, 30, kInk);
    // Frame 0 is blank, frames 1 to 3 show the block and frame 4 is wiped. The block never
    // settles, so the pick must be its last frame, 3, at 1.5 s.
    Script script = repeat(repeat(repeat({}, blank(), 1), full, 3), blank(), 12);
    EXPECT_EQ(run(script), (Picks{{1.5, 3}}));

    // The same wipe from a board without ink keeps nothing.
    const GrayFrame faint = withRect(blank(), 0, 0, W, 30, 190);
    // 190 is 30 below the white: enough to count as changed, too little to count as ink. The wipe
    // is therefore seen, but there is no content to keep.
    EXPECT_TRUE(run(repeat(repeat(repeat({}, blank(), 1), faint, 3), blank(), 12)).empty());

    // Another page shown at once: the first page is kept when it leaves, the
    // second when it settles.
    const GrayFrame other = withRect(blank(), 0, 60, W, 35, kInk);
    script = repeat(repeat(repeat({}, blank(), 1), full, 3), other, 12);
    EXPECT_EQ(run(script), (Picks{{1.5, 3}, {5.0, 10}}));
}

TEST(SnapshotDetector, SettledBoardWithoutInkBecomesTheReference)
{
    // Faint writing settles but is not kept; then real ink is measured from it.
    const GrayFrame faint = withRect(blank(), 0, 0, W, 10, 185);
    const GrayFrame inked = withRect(faint, 0, 50, W, 5, kInk);
    // The faint 185 is 35 from the white, again changed but not ink. It fills frames 1 to 10; the
    // inked board starts at frame 11 and has seven equal frames at frame 17, 8.5 s.
    Script script = repeat(repeat(repeat({}, blank(), 1), faint, 10), inked, 10);
    EXPECT_EQ(run(script), (Picks{{8.5, 17}}));
}

TEST(SnapshotDetector, NearDuplicatesReplaceTheLastPickAndRepeatsAreDropped)
{
    // 40 more pixels (0.4 %): new against the reference, a repeat of the last pick.
    const GrayFrame one = board(1);
    const GrayFrame onePlus = withRect(one, 0, 80, 40, 1, kInk);
    // The first board settles at frame 10. The fuller one starts at frame 14 and settles at frame
    // 20, taking the place of the earlier pick instead of joining it.
    Script script = repeat(repeat(repeat({}, blank(), 4), one, 10), onePlus, 10);
    EXPECT_EQ(run(script), (Picks{{10.0, 20}}));

    // The replacing pick is reported again by the add that made it.
    SnapshotDetector detector({}, std::nullopt);
    for (std::size_t i = 0; i < script.size(); ++i) {
        // Read ahead of the add, so that picks(before) shows what this one add brought, even when
        // it replaced a pick.
        const std::size_t before = detector.keptCount();
        detector.add(script[i]);
        if (i == 20) {
            EXPECT_EQ(detector.picks(before), (Picks{{10.0, 20}}));
        }
    }

    // Back to an older board: the repeat is not kept.
    const GrayFrame two = board(2);
    script = repeat(repeat(repeat(repeat({}, blank(), 4), one, 10), two, 10), one, 10);
    // The third stretch starts at frame 24 and would settle at frame 30, but that board was
    // already picked at frame 10.
    EXPECT_EQ(run(script), (Picks{{5.0, 10}, {10.0, 20}}));
}

TEST(SnapshotDetector, FinishKeepsTheLastBoardWhileThePenMoves)
{
    const Script script = repeat(repeat({}, blank(), 4), board(1), 12);
    // One stroke covers the whole script, so the pen never rests and no frame can settle. Only
    // finish can deliver the board, as the last frame: index 15, 7.5 s.
    EXPECT_EQ(run(script, {{0.0, 100.0}}), (Picks{{7.5, 15}}));
    EXPECT_TRUE(run(repeat({}, blank(), 1)).empty());
}

TEST(SnapshotDetector, FlaggedPixelsNeverCount)
{
    // A square moving in the corner on every frame.
    Script script;
    for (int i = 0; i < 30; ++i) {
        GrayFrame f = i < 4 ? blank() : board(1);
        // The square moves 8 pixels sideways on every frame and is 8 wide, so old and new places
        // never overlap: 128 pixels, 1.28 %, differ between neighbouring frames.
        script.push_back(withRect(f, 80 + (i % 2) * 8, 80 + (i % 3) * 4, 8, 8, kInk));
    }
    EXPECT_EQ(run(script), (Picks{{14.5, 29}})) << "the square keeps the board from settling";

    PixelFlags corner(W * H, 0);
    // The flagged corner starts at 72 and so covers the square's whole range, 80 to 95 in both
    // directions, without touching the written row at 10 to 14.
    for (int y = 72; y < H; ++y)
        for (int x = 72; x < W; ++x)
            corner[std::size_t(y) * W + x] = 1;
    EXPECT_EQ(run(script, {}, corner), (Picks{{5.0, 10}}));
}
