/*
 * Checks a class transcript from its token rules up to the panel inside the video tab. Pure text
 * and timing functions come first, then one paragraph widget with its layout, clicks and
 * accessibility, then the panel wired to a tab, a model and a store. A click on a token becomes a
 * seek request, the tab moves its position, and the new position returns to the paragraphs as the
 * current word. Changes to the store reach the panel after the tab's flush(), while clicks and
 * switch changes are checked directly.
 */
#include "sample_class_fixture.h"

#include "ui/kit/ink_switch.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/full_video_tab.h"
#include "ui/lecture/sample_transcript_panel.h"
#include "ui/lecture/transcript_paragraph.h"
#include "ui/views/scrubber.h"

#include <QAccessible>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::CaptionScript;
using qs::FullVideoTab;
using qs::SampleTranscriptPanel;
using qs::TranscriptParagraphView;
using qs::TranscriptToken;
using qs::TypeStyle;
using sampletest::SampleFixture;
using sampletest::sampleClass;
namespace SampleTranscript = qs::SampleTranscript;
namespace TranscriptText = qs::TranscriptText;

// A word covers the times from its start up to, but not including, its end, so at 1.0 the first
// word is over and the second is current. The pause starts at 2 and lasts 1.5, which takes it to
// 3.5, where the next word begins.
TEST(CurrentToken, FollowsStartInclusiveEndExclusiveAndNeverAPause)
{
    // The first argument of each token equals its place in the list, so the expected values below
    // read as either.
    const QList<TranscriptToken> tokens{
        TranscriptToken::word(0, QStringLiteral("a"), 0, 1, false),
        TranscriptToken::word(1, QStringLiteral("b"), 1, 2, true),
        TranscriptToken::pause(2, 2, 1.5),
        TranscriptToken::word(3, QStringLiteral("c"), 3.5, 4, false),
        TranscriptToken::word(4, QStringLiteral("d"), 5, 6, false),
    };
    const struct {
        double position;
        std::optional<int> current;
    } cases[] = {
        {-1, std::nullopt}, {0, 0},  {0.5, 0}, {1.0, 1}, // at a word's end the next word is current
        {1.99, 1},          {2.0, std::nullopt},         // inside a pause, none
        {3.4, std::nullopt}, {3.5, 3}, {4.0, std::nullopt}, // a gap between words
        {5.5, 4},           {6.0, std::nullopt}, {1e9, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(qs::currentToken(tokens, c.position), c.current);
    }
    // An empty transcript has no current word at any position and must not be indexed.
    EXPECT_EQ(qs::currentToken({}, 3), std::nullopt);
}

// Devanagari style needs both the Hindi script and at least one character of the Devanagari block
// in the word. One such character is enough, as the mixed word shows; U+0980 lies just past the
// end of the block at U+097F.
TEST(TranscriptText, WordStyleByScriptAndLetters)
{
    const struct {
        CaptionScript script;
        QString text;
        TypeStyle style;
    } cases[] = {
        {CaptionScript::hindi, QStringLiteral("पुनरावर्तन"), TypeStyle::devanagari},
        {CaptionScript::hindi, QStringLiteral("call-स्टैक"), TypeStyle::devanagari},
        {CaptionScript::hindi, QStringLiteral("recursion"), TypeStyle::body}, // Hindi in Latin letters
        {CaptionScript::hinglish, QStringLiteral("पुनरावर्तन"), TypeStyle::body},
        {CaptionScript::english, QStringLiteral("base"), TypeStyle::body},
        {CaptionScript::hindi, QStringLiteral("॰"), TypeStyle::devanagari},  // U+0970, inside the block
        {CaptionScript::hindi, QStringLiteral("ঀ"), TypeStyle::body},        // U+0980, Bengali
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(TranscriptText::wordStyle(c.script, c.text), c.style);
    }
}

TEST(TranscriptText, PausesReadWithOneDecimalPointInAnyLocale)
{
    // A default-constructed QLocale is the current default, kept here to be put back at the end.
    // The default is shared by the whole process, so leaving the German one would affect later
    // tests.
    const QLocale before;
    // German writes a decimal comma, so formatting that followed the default locale would give
    // "1,2" here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TranscriptText::pauseText(1.24), QStringLiteral("pause 1.2s"));
    EXPECT_EQ(TranscriptText::pauseText(2.46), QStringLiteral("pause 2.5s"));
    EXPECT_EQ(TranscriptText::pauseText(0), QStringLiteral("pause 0.0s"));
    EXPECT_EQ(TranscriptText::accessibleName(TranscriptToken::pause(0, 3, 1.24)),
              QStringLiteral("Pause, 1.2 seconds"));
    // The checks above are EXPECT, which carry on after a failure, so this line is still reached.
    QLocale::setDefault(before);
}

// Times are cut to whole seconds: 1012.4 is 16 * 60 + 52.4 and reads 16:52. Hours appear once they
// are needed, as in 3725 = 3600 + 2 * 60 + 5, which reads 1:02:05.
TEST(TranscriptText, AccessibleNamesAndHints)
{
    const TranscriptToken word = TranscriptToken::word(0, QStringLiteral("base"), 1012.4, 1012.8, false);
    const TranscriptToken filler = TranscriptToken::word(1, QStringLiteral("umm"), 61, 61.4, true);
    EXPECT_EQ(TranscriptText::accessibleName(word), QStringLiteral("base"));
    EXPECT_EQ(TranscriptText::accessibleHint(word), QStringLiteral("Seek to 16:52"));
    EXPECT_EQ(TranscriptText::accessibleName(filler), QStringLiteral("umm, filler word"));
    EXPECT_EQ(TranscriptText::accessibleHint(filler), QStringLiteral("Seek to 1:01"));
    EXPECT_EQ(TranscriptText::jumpLabel(3725), QStringLiteral("Jump to 1:02:05"));
}

// One paragraph laid out at the panel's text width.
struct ParagraphFixture {
    TranscriptParagraphView view;
    // The start time is given both to the view, for its time label, and to the parser, for the
    // paragraph's tokens; the two must agree.
    explicit ParagraphFixture(const QString &text, double start = 100)
        : view(start, SampleTranscript::parse(text, {start}).first().tokens, CaptionScript::hinglish)
    {
        // No layout manages the view, so it is given its own height for this width by hand; the
        // click positions and token boxes below rely on that size.
        view.resize(352, view.heightForWidth(352));
    }
};

TEST(TranscriptParagraphView, ClicksSeekToTheTimeTheWordOrThePause)
{
    // Underscores mark a filler and brackets a pause in seconds. The tokens are so 0, umm 1, the
    // 2, the pause 3, base 4 and case 5.
    ParagraphFixture f(QStringLiteral("so _umm_ the [1.24] base case"));
    QSignalSpy seeks(&f.view, &TranscriptParagraphView::seekRequested);
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.view.timeRect().center().toPoint());
    for (int i : {0, 1, 3, 4})
        QTest::mouseClick(&f.view, Qt::LeftButton, {}, f.view.tokenRect(i).center().toPoint());
    // Below everything: nothing.
    QTest::mouseClick(&f.view, Qt::LeftButton, {}, QPoint(340, f.view.height() - 1));
    // One request for the time label and four for the tokens clicked; the click on empty space
    // adds none.
    ASSERT_EQ(seeks.size(), 5);
    const auto &tokens = f.view.tokens();
    // The time label seeks to the paragraph's own start, which the fixture sets to 100.
    EXPECT_DOUBLE_EQ(seeks[0][0].toDouble(), 100);
    EXPECT_DOUBLE_EQ(seeks[1][0].toDouble(), tokens[0].start);
    EXPECT_DOUBLE_EQ(seeks[2][0].toDouble(), tokens[1].start);
    EXPECT_DOUBLE_EQ(seeks[3][0].toDouble(), tokens[3].start); // the pause's start
    EXPECT_DOUBLE_EQ(seeks[4][0].toDouble(), tokens[4].start);
}

TEST(TranscriptParagraphView, TokensWrapInRowsWithoutOverlapping)
{
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    ParagraphFixture f(text);
    // Makes a word in the middle current, so that its wider box takes part in the overlap checks
    // too.
    f.view.setPosition(f.view.tokens()[40].start);
    // Sized again after the position change, so that the checks use the height reported with a
    // highlight present.
    f.view.resize(352, f.view.heightForWidth(352));
    QRectF previous = f.view.tokenRect(0);
    EXPECT_GT(previous.top(), f.view.timeRect().bottom());
    int rows = 1;
    for (int i = 1; i < f.view.tokens().size(); ++i) {
        const QRectF r = f.view.tokenRect(i);
        EXPECT_LE(r.right(), 352.0);
        // A larger top means that the token opened a new row, which must start at or below the
        // bottom of the row before it. Otherwise it shares the row and must keep the full spacing,
        // less 0.01 for floating-point rounding.
        if (r.top() > previous.top()) {
            ++rows;
            EXPECT_GE(r.top(), previous.bottom());
        } else {
            EXPECT_GE(r.left(), previous.right() + TranscriptParagraphView::kTokenSpacing - 0.01);
        }
        // Hit testing and layout must agree: the centre of each box leads back to its own token.
        EXPECT_EQ(f.view.tokenAt(r.center()), i);
        previous = r;
    }
    // Guards the loop above: if the words fitted in a few rows, the row checks would hardly be
    // exercised.
    EXPECT_GT(rows, 3);
    EXPECT_GE(f.view.height(), int(previous.bottom()));
}

// Playback moves the highlight from word to word, so a height that depended on it would make the
// text below jump. Each word is made current in turn, and the total height and that word's row
// must stay as they were.
TEST(TranscriptParagraphView, TheHighlightNeverChangesTheParagraphsHeight)
{
    QString text;
    // Every seventh word is long and the rest are short, so rows end at differing distances from
    // the right edge.
    for (int i = 0; i < 60; ++i)
        text += (i % 7 == 0 ? QStringLiteral("lambaaaa ") : QStringLiteral("do "));
    ParagraphFixture f(text);
    const int height = f.view.heightForWidth(352);
    // Collected before any position is set, so these are the boxes with no word highlighted.
    std::vector<QRectF> rest;
    for (int i = 0; i < f.view.tokens().size(); ++i)
        rest.push_back(f.view.tokenRect(i));
    for (int i = 0; i < f.view.tokens().size(); ++i) {
        SCOPED_TRACE(i);
        // setPosition() returns whether the current word changed, and here each step moves on to
        // another token.
        ASSERT_TRUE(f.view.setPosition(f.view.tokens()[i].start));
        EXPECT_EQ(f.view.heightForWidth(352), height);
        // The current word is 3 wider on each side of its text, inside the width.
        const QRectF current = f.view.tokenRect(i);
        // 3 more on the left and 3 on the right make 6.
        EXPECT_DOUBLE_EQ(current.width(), rest[size_t(i)].width() + 6);
        EXPECT_DOUBLE_EQ(current.top(), rest[size_t(i)].top());
        // At the end of a full row the highlight's side may reach past the text width, by no more
        // than its own 3.
        EXPECT_LE(current.right(), 352.0 + 3);
        // Only a neighbour in the same row can collide with the highlight; the next word may have
        // wrapped.
        if (i + 1 < f.view.tokens().size() && f.view.tokenRect(i + 1).top() == current.top()) {
            EXPECT_GE(f.view.tokenRect(i + 1).left(), current.right());
        }
    }
}

TEST(TranscriptParagraphView, TokensAreAccessibleChildren)
{
    ParagraphFixture f(QStringLiteral("so _umm_ [1.24] base"), 1000);
    f.view.show();
    QAccessibleInterface *paragraph = QAccessible::queryAccessibleInterface(&f.view);
    ASSERT_NE(paragraph, nullptr);
    // The time label is child 0 and the four tokens follow, so token i is child i + 1.
    ASSERT_EQ(paragraph->childCount(), 5);
    // 1000 seconds are 16 * 60 + 40, hence 16:40.
    EXPECT_EQ(paragraph->child(0)->text(QAccessible::Name), QStringLiteral("Jump to 16:40"));
    EXPECT_EQ(paragraph->child(1)->text(QAccessible::Name), QStringLiteral("so"));
    EXPECT_EQ(paragraph->child(1)->text(QAccessible::Help), QStringLiteral("Seek to 16:40"));
    EXPECT_EQ(paragraph->child(2)->text(QAccessible::Name), QStringLiteral("umm, filler word"));
    EXPECT_EQ(paragraph->child(3)->text(QAccessible::Name), QStringLiteral("Pause, 1.2 seconds"));
    EXPECT_EQ(paragraph->child(4)->role(), QAccessible::Button);
    // The index and the parent must lead back to where the child came from, as assistive
    // technology walks the tree both ways.
    EXPECT_EQ(paragraph->indexOfChild(paragraph->child(3)), 3);
    EXPECT_EQ(paragraph->child(3)->parent(), paragraph);

    QSignalSpy seeks(&f.view, &TranscriptParagraphView::seekRequested);
    // Pressing through the accessibility interface must request the same seek as a mouse click.
    // Child 4 is token 3, "base".
    paragraph->child(4)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(seeks.size(), 1);
    EXPECT_DOUBLE_EQ(seeks[0][0].toDouble(), f.view.tokens()[3].start);
}

TEST(TranscriptParagraphView, AccessibleChildrenOutliveNothing)
{
    // The children go with their paragraph; asking a stale one is safe.
    auto view = std::make_unique<TranscriptParagraphView>(
        0, SampleTranscript::parse(QStringLiteral("a b")).first().tokens, CaptionScript::hinglish);
    QAccessibleInterface *paragraph = QAccessible::queryAccessibleInterface(view.get());
    // Keeps the id and not the interface pointer, since the pointer cannot be used once the view
    // is gone, whereas an id can still be looked up.
    const QAccessible::Id child = QAccessible::uniqueId(paragraph->child(1));
    view.reset();
    EXPECT_EQ(QAccessible::accessibleInterface(child), nullptr);
}

// A tab over one class with two paragraphs of the given script.
struct PanelFixture {
    // The order of these members matters: the tab is built from the fixture's model, store and
    // scheduler, and the panel is a reference into the tab.
    SampleFixture f;
    FullVideoTab tab;
    SampleTranscriptPanel &panel;

    explicit PanelFixture(qs::Lecture lecture)
        : f({std::move(lecture)}), tab(*f.model, *f.store, f.scheduler, f.id()), panel(*tab.transcriptPanel())
    {
        // The tab is shown because isVisible() is false for a child of a window that was never
        // shown, whatever the child's own state.
        tab.resize(1200, 800);
        tab.show();
    }
};

// The class holds two Hinglish paragraphs, starting at 1000 and 1012, and one Hindi paragraph at
// 1000. It has no English transcript, so asking for that script exercises the fallback. The
// argument picks the script the class is set to.
qs::Lecture twoParagraphs(CaptionScript script = CaptionScript::hinglish)
{
    return sampleClass({{CaptionScript::hinglish,
                         SampleTranscript::parse(QStringList{QStringLiteral("toh recursion _umm_ matlab [1.2] function"),
                                                             QStringLiteral("base case pe ruk jaate hain")},
                                                 {1000, 1012})},
                        {CaptionScript::hindi, SampleTranscript::parse(QStringLiteral("तो recursion मतलब"), {1000})}},
                       script);
}

TEST(SampleTranscriptPanel, ClickingAWordMovesTheTabAndMarksIt)
{
    PanelFixture p(twoParagraphs());
    ASSERT_EQ(p.panel.paragraphs().size(), 2u);
    TranscriptParagraphView *second = p.panel.paragraphs()[1];
    // Holds before any click, so the tab opens at 1012 and the panel has already marked the word
    // there.
    EXPECT_EQ(second->current(), 0); // 1012 s is the start of "base"

    TranscriptParagraphView *first = p.panel.paragraphs()[0];
    QTest::mouseClick(first, Qt::LeftButton, {}, first->tokenRect(1).center().toPoint());
    // The whole round trip is checked: the click moves the tab, the scrubber follows it, and the
    // word is marked from the new position.
    EXPECT_DOUBLE_EQ(p.tab.position(), first->tokens()[1].start);
    EXPECT_DOUBLE_EQ(p.tab.scrubber()->position(), first->tokens()[1].start);
    EXPECT_EQ(first->current(), 1);
    // The paragraph left behind must drop its mark, or two words would appear current at once.
    EXPECT_EQ(second->current(), std::nullopt);

    // A pause: the position is its start, and no word is current.
    QTest::mouseClick(first, Qt::LeftButton, {}, first->tokenRect(4).center().toPoint());
    EXPECT_DOUBLE_EQ(p.tab.position(), first->tokens()[4].start);
    EXPECT_EQ(first->current(), std::nullopt);

    // The time of a paragraph.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->timeRect().center().toPoint());
    EXPECT_DOUBLE_EQ(p.tab.position(), 1012);
    EXPECT_EQ(second->current(), 0);
}

// With a long transcript, each step of playback should cost work only where the highlight changes.
// Forty paragraphs of eight words start 10 seconds apart, so paragraph n starts at 10 * n.
TEST(SampleTranscriptPanel, APositionStepTouchesOnlyParagraphsWhoseWordChanged)
{
    QStringList texts;
    QList<double> starts;
    for (int i = 0; i < 40; ++i) {
        texts << QStringLiteral("ek do teen char paanch chhe saat aath");
        starts << i * 10.0;
    }
    PanelFixture p(sampleClass({{CaptionScript::hinglish, SampleTranscript::parse(texts, starts)}}));
    // Sets the position on each paragraph directly and counts how many report a change.
    const auto changed = [&](double position) {
        int count = 0;
        for (TranscriptParagraphView *paragraph : p.panel.paragraphs())
            count += paragraph->setPosition(position) ? 1 : 0;
        return count;
    };
    // The count is ignored here, as it depends on where the tab stood before; this call only fixes
    // the starting point.
    changed(50.1); // paragraph 5, first word
    EXPECT_EQ(changed(50.5), 1); // the next word of the same paragraph
    EXPECT_EQ(changed(50.6), 0); // the same word
    // Paragraph 5 loses its word and paragraph 12 gains one, which makes two changes.
    EXPECT_EQ(changed(120.1), 2); // from paragraph 5 to 12
    // The eight words of paragraph 12 have ended by 125, so it loses its mark and no other
    // paragraph gains one.
    EXPECT_EQ(changed(125), 1);   // into a gap after the last word
}

TEST(SampleTranscriptPanel, ShowsTheScriptOrFallsBackToHinglish)
{
    PanelFixture english(twoParagraphs(CaptionScript::english));
    ASSERT_EQ(english.panel.paragraphs().size(), 2u);
    // "toh" is the first Hinglish word, which shows which transcript the fallback took.
    EXPECT_EQ(english.panel.paragraphs()[0]->tokens()[0].text, QStringLiteral("toh"));

    PanelFixture hindi(twoParagraphs(CaptionScript::hindi));
    ASSERT_EQ(hindi.panel.paragraphs().size(), 1u);
    EXPECT_EQ(hindi.panel.paragraphs()[0]->script(), CaptionScript::hindi);

    // Another script chosen in the store: the panel follows.
    hindi.f.store->update(hindi.f.lecture().id, [](qs::Lecture &l) { l.script = CaptionScript::hinglish; });
    hindi.tab.flush();
    ASSERT_EQ(hindi.panel.paragraphs().size(), 2u);
    EXPECT_EQ(hindi.panel.paragraphs()[0]->script(), CaptionScript::hinglish);
}

TEST(SampleTranscriptPanel, KeepsItsParagraphsWhenTheTitleChanges)
{
    PanelFixture p(twoParagraphs());
    TranscriptParagraphView *first = p.panel.paragraphs()[0];
    p.f.store->update(p.f.lecture().id, [](qs::Lecture &l) { l.title = QStringLiteral("Renamed"); });
    p.tab.flush();
    // The same pointer means the view was kept: a change to the class that leaves its transcript
    // alone must not rebuild the paragraphs.
    EXPECT_EQ(p.panel.paragraphs()[0], first);
}

TEST(SampleTranscriptPanel, ExportsOnlyAnnounceThemselves)
{
    PanelFixture p(twoParagraphs(CaptionScript::hindi));
    // The file list before the clicks, compared at the end to show that the exports left it as it
    // was.
    const QStringList before = p.f.files();
    const struct {
        QAbstractButton *button;
        bool cutFillers;
        QString text;
        qs::ToastKind kind;
    } cases[] = {
        {p.panel.captionsButton(), true, QStringLiteral("Saved captions.srt (Hindi)"), qs::ToastKind::success},
        {p.panel.videoButton(), true, QStringLiteral("Exporting the filler-cut version…"), qs::ToastKind::info},
        {p.panel.videoButton(), false, QStringLiteral("Exporting the full video…"), qs::ToastKind::info},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Set ahead of each click because the video button's message depends on it: the same
        // button announces the filler-cut version or the full video.
        p.tab.setCutFillers(c.cutFillers);
        c.button->click();
        ASSERT_TRUE(p.f.model->toast().has_value());
        EXPECT_EQ(p.f.model->toast()->text, c.text);
        EXPECT_EQ(p.f.model->toast()->kind, c.kind);
    }
    EXPECT_EQ(p.f.files(), before);
    // A relative path, so this looks in the working directory, apart from the list compared above.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("captions.srt")));
}

TEST(SampleTranscriptPanel, TheSwitchIsTheTabsCutFillers)
{
    PanelFixture p(twoParagraphs());
    EXPECT_TRUE(p.panel.cutFillersSwitch()->isChecked());
    EXPECT_EQ(p.panel.savingsLabel()->text(), QStringLiteral("Saves 3 min 40 s. The original is always kept."));
    QSignalSpy changes(&p.tab, &FullVideoTab::cutFillersChanged);
    // The link runs both ways: the switch changes the tab here, and below the tab changes the
    // switch.
    p.panel.cutFillersSwitch()->click();
    EXPECT_FALSE(p.tab.cutFillers());
    p.tab.setCutFillers(true);
    EXPECT_TRUE(p.panel.cutFillersSwitch()->isChecked());
    // One signal for the click and one for the setter. A switch that echoed the tab's change back
    // as a new one would raise the count.
    EXPECT_EQ(changes.size(), 2);
    // Either way every filler and pause stays in the transcript.
    EXPECT_EQ(p.panel.paragraphs()[0]->tokens().size(), 6);
}

TEST(SampleTranscriptPanel, AnEmptyTranscriptShowsHeaderAndFooterOnly)
{
    // The fallback finds nothing either, as the class has no transcript in any script.
    PanelFixture p(sampleClass({}, CaptionScript::english));
    EXPECT_TRUE(p.panel.paragraphs().empty());
    EXPECT_TRUE(p.panel.cutFillersSwitch()->isVisible());
    EXPECT_TRUE(p.panel.videoButton()->isVisible());
    // The position must still move when there is no paragraph to mark.
    p.tab.setPosition(5); // nothing to follow
    EXPECT_DOUBLE_EQ(p.tab.position(), 5);
}

} // namespace
