/*
 * Checks the full video tab, from the pure functions behind its caption and speed text to the
 * shown widget with its scrubber, play button, pills and cards. The fixture builds a sample class
 * with its model, store and scheduler, then a tab on top of them. Tests change the tab directly or
 * change a setting in the model, and in the second case call flush before reading the result.
 * Times are seconds in the recording, and cutting fillers changes only the length shown, not these
 * positions.
 */
#include "sample_class_fixture.h"

#include "ui/kit/caption_line.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/edit_feature.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/views/scrubber.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::CaptionScript;
using qs::FullVideoTab;
using qs::Lecture;
using sampletest::SampleFixture;
using sampletest::sampleClass;
namespace FullVideo = qs::FullVideo;
namespace SampleTranscript = qs::SampleTranscript;

// Words every 0.38 s from 959.5 s: "a" and "b" fall before 960 s.
const QString kAround960 = QStringLiteral("a b _umm_ c [1.0] d e f g h");

// Words starting at 960 s or later are kept, pauses such as "[1.0]" are dropped, fillers go if
// asked, and the list stops at six. With fillers kept, "umm" takes the first place and "h" no
// longer fits. With fillers cut, "c" to "h" are exactly six.
TEST(FullVideo, CaptionWordsFrom960WithoutPausesAtMostSix)
{
    const struct {
        const char *name;
        std::map<CaptionScript, QList<qs::TranscriptParagraph>> transcripts;
        // The class's own script is tried first and Hinglish is the only fallback. An English
        // class with just a Hindi transcript therefore gets no words.
        CaptionScript script;
        bool cutFillers;
        QStringList words;
    } cases[] = {
        {"fillers cut", {{CaptionScript::hinglish, SampleTranscript::parse(kAround960, {959.5})}},
         CaptionScript::hinglish, true, {"c", "d", "e", "f", "g", "h"}},
        {"fillers kept", {{CaptionScript::hinglish, SampleTranscript::parse(kAround960, {959.5})}},
         CaptionScript::hinglish, false, {"umm", "c", "d", "e", "f", "g"}},
        {"960 s itself counts", {{CaptionScript::hinglish, SampleTranscript::parse(QStringLiteral("x y"), {960})}},
         CaptionScript::hinglish, true, {"x", "y"}},
        {"over paragraphs",
         {{CaptionScript::hinglish,
           SampleTranscript::parse(QStringList{QStringLiteral("early"), QStringLiteral("one [3] two"),
                                               QStringLiteral("three")},
                                   {100, 970, 1200})}},
         CaptionScript::hinglish, true, {"one", "two", "three"}},
        {"the class's own script",
         {{CaptionScript::hinglish, SampleTranscript::parse(QStringLiteral("toh"), {990})},
          {CaptionScript::hindi, SampleTranscript::parse(QStringLiteral("तो"), {990})}},
         CaptionScript::hindi, true, {"तो"}},
        {"English falls back to Hinglish",
         {{CaptionScript::hinglish, SampleTranscript::parse(QStringLiteral("toh"), {990})}}, CaptionScript::english,
         true, {"toh"}},
        {"nothing in the script or Hinglish",
         {{CaptionScript::hindi, SampleTranscript::parse(QStringLiteral("तो"), {990})}}, CaptionScript::english, true,
         {}},
        {"everything before 960 s", {{CaptionScript::hinglish, SampleTranscript::parse(kAround960, {100})}},
         CaptionScript::hinglish, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FullVideo::captionWords(sampleClass(c.transcripts, c.script), c.cutFillers), c.words);
    }
}

TEST(FullVideo, SpeedDetailSaysTwiceOnlyAtExactlyTwo)
{
    const struct {
        double factor;
        // The factor is compared exactly, so even 2.0000001 is not 2x. The other values tried, 1.0
        // and 3.0 among them, all read 1.5x.
        const char *detail;
    } cases[] = {{2.0, "11 stretches at 2x"}, {1.5, "11 stretches at 1.5x"}, {2.0000001, "11 stretches at 1.5x"},
                 {1.0, "11 stretches at 1.5x"}, {3.0, "11 stretches at 1.5x"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        EXPECT_EQ(FullVideo::speedDetail(c.factor), QString::fromUtf8(c.detail));
    }
}

// The order of the members matters: the tab is built from the fixture's model, store and
// scheduler, so it comes second and is destroyed first.
struct TabFixture {
    SampleFixture f;
    FullVideoTab tab;
    explicit TabFixture(Lecture lecture = sampleClass())
        : f({std::move(lecture)}), tab(*f.model, *f.store, f.scheduler, f.id())
    {
        tab.resize(1280, 800);
        // Shown because later checks use isVisible, which is false for children of a window that
        // is not on screen.
        tab.show();
    }
};

TEST(FullVideoTab, StartsAt1012WithFillersCutSmartEditOnNotPlaying)
{
    TabFixture t;
    EXPECT_DOUBLE_EQ(t.tab.position(), 1012);
    // 1012 s is 16 minutes and 52 seconds.
    EXPECT_EQ(t.tab.positionLabel()->text(), QStringLiteral("16:52"));
    EXPECT_TRUE(t.tab.cutFillers());
    EXPECT_TRUE(t.tab.smartEdit());
    EXPECT_FALSE(t.tab.isPlaying());
    // Option 1 stands for smart edit on. Clicking option 0 turns it off in a later test.
    EXPECT_EQ(t.tab.smartEditPills()->selectedIndex(), 1);
    EXPECT_EQ(t.tab.smartEditPills()->accessibleName(), QStringLiteral("Before and after"));
}

TEST(FullVideoTab, ShownLengthIsShorterThanTheScrubbersRange)
{
    TabFixture t;
    EXPECT_EQ(t.tab.lengthLabel()->text(), QStringLiteral("41:32")); // 2712 − 220 s
    // The scrubber keeps the whole recording as its range, since positions and chapters are
    // recording times. Only the label is shortened, by 220 s to 2492 s.
    EXPECT_DOUBLE_EQ(t.tab.scrubber()->duration(), 2712);
    t.tab.setCutFillers(false);
    EXPECT_EQ(t.tab.lengthLabel()->text(), QStringLiteral("45:12"));
    EXPECT_DOUBLE_EQ(t.tab.scrubber()->duration(), 2712);
    // The position is not held to the shown length.
    t.tab.setCutFillers(true);
    // 2600 s lies past the shown 2492 s but inside the 2712 s of the class, so it must be kept as
    // it is.
    t.tab.setPosition(2600);
    EXPECT_EQ(t.tab.positionLabel()->text(), QStringLiteral("43:20"));
    EXPECT_DOUBLE_EQ(t.tab.scrubber()->position(), 2600);
}

TEST(FullVideoTab, ScrubberDragsClampToTheClass)
{
    TabFixture t;
    qs::Scrubber *scrubber = t.tab.scrubber();
    QSignalSpy moves(&t.tab, &FullVideoTab::positionChanged);
    // The point lies 40 to the left of the scrubber, which would be a negative time, so the
    // position has to stop at 0.
    QTest::mousePress(scrubber, Qt::LeftButton, {}, QPoint(-40, 10));
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, QPoint(-40, 10));
    EXPECT_DOUBLE_EQ(t.tab.position(), 0);
    QTest::mousePress(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() + 40, 10));
    QTest::mouseRelease(scrubber, Qt::LeftButton, {}, QPoint(scrubber->width() + 40, 10));
    EXPECT_DOUBLE_EQ(t.tab.position(), 2712);
    EXPECT_EQ(t.tab.positionLabel()->text(), QStringLiteral("45:12"));
    // Four mouse events make only two changes, because releasing where the press was does not
    // report the position again.
    EXPECT_EQ(moves.size(), 2);
}

TEST(FullVideoTab, AccessibilityStepsTheTabsPositionClamped)
{
    TabFixture t;
    QAccessibleInterface *scrubber = QAccessible::queryAccessibleInterface(t.tab.scrubber());
    ASSERT_NE(scrubber, nullptr);
    ASSERT_NE(scrubber->actionInterface(), nullptr);
    // One step is 10 s, so 2705 would reach 2715 and is held at 2712. In the same way 4 would fall
    // to -6 and is held at 0, and the next step up from there gives 10.
    t.tab.setPosition(2705);
    scrubber->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(t.tab.position(), 2712);
    t.tab.setPosition(4);
    scrubber->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(t.tab.position(), 0);
    scrubber->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(t.tab.position(), 10);
    EXPECT_EQ(t.tab.positionLabel()->text(), QStringLiteral("0:10"));
}

TEST(FullVideoTab, ChaptersAreTheSectionStarts)
{
    TabFixture t;
    // The first section starts at 0 and gets a chapter too. The end of the last section adds none.
    EXPECT_EQ(t.tab.scrubber()->chapters(), (QList<double>{0, 600, 1500}));
    Lecture bare = sampleClass();
    bare.sections.clear();
    TabFixture none(bare);
    EXPECT_TRUE(none.tab.scrubber()->chapters().isEmpty());
    EXPECT_TRUE(none.tab.scrubber()->chapterMarks().isEmpty());
}

TEST(FullVideoTab, PlayTogglesOnlyItsFlag)
{
    TabFixture t;
    qs::IconButton *play = t.tab.playButton();
    EXPECT_EQ(play->label(), QStringLiteral("Play"));
    play->click();
    EXPECT_TRUE(t.tab.isPlaying());
    EXPECT_EQ(play->symbol(), qs::Symbol::pauseFill);
    EXPECT_EQ(play->label(), QStringLiteral("Pause"));
    // Moves the test scheduler on, then lets the real event loop run for 50 ms. A timer of either
    // sort that advanced the video would show up as a changed position.
    t.f.scheduler.advance(10'000);
    QTest::qWait(50);
    EXPECT_DOUBLE_EQ(t.tab.position(), 1012);
    play->click();
    EXPECT_FALSE(t.tab.isPlaying());
    EXPECT_EQ(play->symbol(), qs::Symbol::playFill);
    EXPECT_EQ(play->label(), QStringLiteral("Play"));
    EXPECT_DOUBLE_EQ(t.tab.position(), 1012);
}

TEST(FullVideoTab, SmartEditDrivesZoomBadgesAndSummary)
{
    TabFixture t;
    EXPECT_TRUE(t.tab.videoArea()->isZoomed());
    EXPECT_TRUE(t.tab.videoArea()->badges()->isVisible());
    // With smart edit off the cards are dimmed to 0.45, not removed, so the same list is checked
    // both times.
    for (qs::EditFeature *card : t.tab.features())
        EXPECT_DOUBLE_EQ(card->opacity(), 1.0);
    QTest::mouseClick(t.tab.smartEditPills()->optionButton(0), Qt::LeftButton);
    EXPECT_FALSE(t.tab.smartEdit());
    EXPECT_FALSE(t.tab.videoArea()->isZoomed());
    EXPECT_FALSE(t.tab.videoArea()->badges()->isVisible());
    for (qs::EditFeature *card : t.tab.features())
        EXPECT_DOUBLE_EQ(card->opacity(), 0.45);
    // The caption stays while burnt-in captions are on.
    EXPECT_TRUE(t.tab.videoArea()->captionLine()->isVisible());

    // The zoom scales by 1.7 about (0.55, 0.75) of the picture.
    const QSizeF size(640, 360);
    const QTransform zoomed = qs::MockVideoArea::boardTransform(size, true);
    // The fixed point is 0.55 of 640 and 0.75 of 360, which is (352, 270), and it must not move.
    // The corner at 0, 0 lands at (-246.4, -189), outside the picture.
    EXPECT_EQ(zoomed.map(QPointF(352, 270)), QPointF(352, 270));
    EXPECT_EQ(zoomed.map(QPointF(0, 0)), QPointF(352 - 1.7 * 352, 270 - 1.7 * 270));
    EXPECT_TRUE(qs::MockVideoArea::boardTransform(size, false).isIdentity());
}

TEST(FullVideoTab, CaptionFollowsSettingsAndSwitch)
{
    TabFixture t(sampleClass({{CaptionScript::hinglish, SampleTranscript::parse(kAround960, {959.5})}}));
    qs::CaptionLine *caption = t.tab.videoArea()->captionLine();
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(caption->words(), (QStringList{"c", "d", "e", "f", "g", "h"}));
    // The highlight is on index 2, the third word, which is "e" here.
    EXPECT_EQ(caption->current(), 2);
    EXPECT_DOUBLE_EQ(caption->fontSize(), 22);
    t.tab.setCutFillers(false);
    EXPECT_EQ(caption->words().first(), QStringLiteral("umm"));
    // A still: moving the position changes nothing.
    t.tab.setPosition(963);
    EXPECT_EQ(caption->words().first(), QStringLiteral("umm"));

    // Only the caption depends on this setting. The badges and the zoom belong to smart edit and
    // must stay.
    t.f.model->setBurnInCaptions(false);
    // Brings the model's change into the tab before it is read. Setters on the tab itself are
    // checked without this call.
    t.tab.flush();
    EXPECT_FALSE(caption->isVisible());
    EXPECT_TRUE(t.tab.videoArea()->badges()->isVisible());
    EXPECT_TRUE(t.tab.videoArea()->isZoomed());
}

TEST(FullVideoTab, FewerThanThreeWordsHighlightNone)
{
    TabFixture t(sampleClass({{CaptionScript::hinglish, SampleTranscript::parse(QStringLiteral("x y"), {990})}}));
    qs::CaptionLine *caption = t.tab.videoArea()->captionLine();
    EXPECT_EQ(caption->words().size(), 2);
    // The highlighted index is not pulled back to the last word. With two words it lies past the
    // end, so neither is marked.
    EXPECT_GE(caption->current(), caption->words().size());
}

TEST(FullVideoTab, FeatureCardsFollowTheSpeedSetting)
{
    TabFixture t;
    const QList<qs::EditFeature *> cards = t.tab.features();
    // Stops the test if the count is wrong, since the cards are indexed below.
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->title(), QStringLiteral("Zoom where you write"));
    EXPECT_EQ(cards[0]->detail(), QStringLiteral("38 zooms, from your pen"));
    EXPECT_EQ(cards[1]->systemImage(), qs::Symbol::cursorarrowMotionlines);
    EXPECT_EQ(cards[2]->detail(), QStringLiteral("11 stretches at 2x"));
    t.f.model->setSpeedUpFactor(1.5);
    t.tab.flush();
    // The same card object has to show the new text, so the cards are updated in place.
    EXPECT_EQ(cards[2]->detail(), QStringLiteral("11 stretches at 1.5x"));
    // Three cards share the column's width.
    EXPECT_NEAR(cards[0]->width(), cards[2]->width(), 1);
}

} // namespace
