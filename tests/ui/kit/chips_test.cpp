/*
 * Checks how a status turns into what a chip shows, and how that content turns into colours, an
 * outline and a size. StatusChip maps a status to plain content, and Chip derives the outline and
 * symbol colour from that content, so most of this can be tested without creating a widget. The
 * last test builds real chips to check that they keep their full width.
 */
#include "design/color_token.h"
#include "ui/kit/chip.h"
#include "ui/kit/status_chip.h"

#include <gtest/gtest.h>

using namespace qs;

TEST(StatusChip, ContentPerStatus)
{
    using Status = StatusChip::Status;
    using Kind = Status::Kind;
    // Expected content for one status. An empty optional means the chip has no such part or no
    // colour of its own for it.
    struct Case {
        Status status;
        QString text;
        std::optional<Symbol> symbol;
        std::optional<QColor> dot;
        std::optional<QColor> iconTint;
        std::optional<QColor> borderTint;
    };
    // No percentage and 0 are different: the first reads "Processing", the second "Processing 0%".
    // Values above 100 are shown as given, so 130 stays 130%. The reel count is singular for 1
    // alone, so 0 takes the plural.
    const Case cases[] = {
        {Status::processing(), "Processing", std::nullopt, Palette::accent(), std::nullopt, std::nullopt},
        {Status::processing(0), "Processing 0%", std::nullopt, Palette::accent(), std::nullopt, std::nullopt},
        {Status::processing(45), "Processing 45%", std::nullopt, Palette::accent(), std::nullopt, std::nullopt},
        {Status::processing(130), "Processing 130%", std::nullopt, Palette::accent(), std::nullopt, std::nullopt},
        {Status::reels(0), "0 reels", Symbol::rectanglePortraitOnRectanglePortrait, {}, {}, {}},
        {Status::reels(1), "1 reel", Symbol::rectanglePortraitOnRectanglePortrait, {}, {}, {}},
        {Status::reels(2), "2 reels", Symbol::rectanglePortraitOnRectanglePortrait, {}, {}, {}},
        {Status::of(Kind::notesReady), "Notes ready", Symbol::checkmarkCircleFill, {}, Palette::success(), {}},
        {Status::of(Kind::videoReady), "Video ready", Symbol::playRectangleFill, {}, Palette::success(), {}},
        {Status::of(Kind::recorded), "Recorded", Symbol::recordCircle, {}, Palette::success(), {}},
        {Status::of(Kind::transcript), "Transcript", Symbol::captionsBubble, {}, {}, {}},
        {Status::of(Kind::failed), "Failed", Symbol::exclamationmarkTriangleFill, {}, Palette::danger(),
         Palette::danger()},
        {Status::of(Kind::basicNotes), "Basic notes", Symbol::docText, {}, {}, {}},
        {Status::of(Kind::queued), "Queued", Symbol::clock, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Chip::Content content = StatusChip::content(c.status);
        EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.symbol, c.symbol);
        // The tone is neutral for every status in the table, so differences in colour come from
        // the dot and the tints.
        EXPECT_EQ(content.tone, Chip::Tone::neutral);
        EXPECT_EQ(content.dot, c.dot);
        EXPECT_EQ(content.iconTint, c.iconTint);
        EXPECT_EQ(content.borderTint, c.borderTint);
        // Only the failed chip is outlined in anything but ink.
        EXPECT_EQ(Chip::outline(content).color,
                  c.status.kind == Kind::failed ? Palette::danger() : Palette::ink());
    }
}

TEST(StatusChip, StatusesAreIdentities)
{
    using Status = StatusChip::Status;
    EXPECT_EQ(Status::processing(), Status::processing());
    // Equality includes the value carried by the status, and a missing percentage does not equal
    // 0. Treating them as equal would hide the change from "Processing" to "Processing 0%".
    EXPECT_NE(Status::processing(), Status::processing(0));
    EXPECT_NE(Status::reels(1), Status::reels(2));
    EXPECT_EQ(Status::reels(2), Status::reels(2));
}

TEST(Chip, OutlineRules)
{
    struct Case {
        Chip::Tone tone;
        std::optional<QColor> borderTint;
        QColor color;
        double width;
    };
    // A border tint replaces the colour chosen by the tone and leaves the width at 1.5. The
    // inverted tone is the exception and is decided first, so the danger tint in the last row has
    // no effect.
    const Case cases[] = {
        {Chip::Tone::neutral, std::nullopt, Palette::ink(), 1.5},
        {Chip::Tone::highlight, std::nullopt, Palette::onHighlight(), 1.5},
        // The accent tone's outline is onHighlight, not onAccent.
        {Chip::Tone::accent, std::nullopt, Palette::onHighlight(), 1.5},
        {Chip::Tone::neutral, Palette::danger(), Palette::danger(), 1.5},
        {Chip::Tone::accent, Palette::success(), Palette::success(), 1.5},
        // Inverted chips have no outline, whatever the tint says.
        {Chip::Tone::inverted, std::nullopt, QColor(Qt::transparent), 0},
        {Chip::Tone::inverted, Palette::danger(), QColor(Qt::transparent), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.tone));
        // Tone and border tint vary while the other fields stay fixed, so a failure points at the
        // outline rule.
        Chip::Content content{QStringLiteral("Chip"), std::nullopt, c.tone, std::nullopt, std::nullopt, c.borderTint};
        const Chip::Outline outline = Chip::outline(content);
        EXPECT_EQ(outline.color, c.color);
        EXPECT_EQ(outline.width, c.width);
    }
}

TEST(Chip, SymbolTakesTheTextColourWithoutATint)
{
    // The inverted tone with no tint falls back to the colour of its text, here the background
    // colour. Setting an icon tint then overrides that, even on an inverted chip.
    Chip::Content content{QStringLiteral("Chip"), Symbol::sparkles, Chip::Tone::inverted, {}, {}, {}};
    EXPECT_EQ(Chip::symbolColor(content), Palette::background());
    content.iconTint = Palette::success();
    EXPECT_EQ(Chip::symbolColor(content), Palette::success());
}

TEST(Chip, KeepsItsIdealSizeForLongText)
{
    Chip shortChip(QStringLiteral("Queued"));
    Chip longChip(QStringLiteral("Recorded from the second display while the projector was on"));
    EXPECT_EQ(shortChip.sizeHint().height(), 24);
    EXPECT_EQ(longChip.sizeHint().height(), 24);
    // The width follows the text with no upper limit at 300, while the height stays at 24.
    EXPECT_GT(longChip.sizeHint().width(), 300);
    // With a minimum equal to the hint and a fixed horizontal policy, a layout cannot squeeze the
    // chip and cut its text off.
    EXPECT_EQ(longChip.minimumSizeHint(), longChip.sizeHint());
    EXPECT_EQ(longChip.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // A dot and a symbol add their room only when present.
    Chip dotted(QStringLiteral("Queued"), std::nullopt, Chip::Tone::neutral, Palette::accent());
    // The same text with a dot is 7 + 5 = 12 wider, so both chips must keep the same title for
    // this sum to hold.
    EXPECT_EQ(dotted.sizeHint().width(), shortChip.sizeHint().width() + 7 + 5);
}
