/*
 * Checks the reels tab at two levels. The presenter tests feed a ReelPreview, which holds the
 * highlighted word and the elapsed time, into pure functions and compare the results. The tab
 * tests build a real ReelsTab over a model with a sample lecture and a hand-driven scheduler, so
 * playback moves when a test advances the time. Decisions and titles end up in the store, and the
 * gate is flushed before the export button is read after a decision.
 */
#include "ui/lecture/sample_reels_tab.h"

#include "app/app_model.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/primary_button.h"
#include "ui/lecture/keep_discard_buttons.h"

#include "../views/views_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::ReelPreview;
using qs::ReelsTab;
namespace P = qs::SampleReelsPresenter;

qs::Reel reel(double duration, const QString &caption)
{
    return qs::Reel(QUuid::createUuid(), QStringLiteral("Title"), 0, duration,
                    {{qs::CaptionScript::hinglish, caption}}, 1, qs::KeepDecision::undecided, qs::BoardTopic::sql, 0.5);
}

TEST(SampleReelsPresenter, PreviewTicks)
{
    // The bar fills at the duration and stays full while the words keep cycling.
    ReelPreview preview;
    // Each tick adds 0.32 s and moves one word on. Ten ticks would make 3.2 s, so elapsed stops at
    // the 1.0 s duration, while the word has gone round to 10 % 3 = 1.
    for (int i = 0; i < 10; ++i)
        preview = preview.next(3, 1.0);
    EXPECT_EQ(preview.elapsed, 1.0);
    EXPECT_EQ(preview.word, 10 % 3);
    preview = preview.next(3, 1.0);
    EXPECT_EQ(preview.word, 2);
    EXPECT_EQ(preview.elapsed, 1.0);
    // Without words the highlight stays 0.
    EXPECT_EQ((ReelPreview{0, 0}.next(0, 30)), (ReelPreview{0, 0.32}));
}

TEST(SampleReelsPresenter, CardWhilePlaying)
{
    const qs::Reel r = reel(40, QStringLiteral("one two three"));
    const QStringList words{"one", "two", "three"};
    struct Case {
        std::optional<ReelPreview> playing;
        QString duration;
        int word;
        bool titleCard;
    };
    // A card at rest shows the plain duration, word 1 and its title card. While playing, the time
    // is cut to whole seconds, so 2.01 s reads 0:02, and the title card goes once 2 s have passed.
    const Case cases[] = {
        {std::nullopt, "0:40", 1, true},
        {ReelPreview{2, 2.0}, "0:02 / 0:40", 2, true}, // still shown at exactly 2 s
        {ReelPreview{0, 2.01}, "0:02 / 0:40", 0, false},
    };
    for (const Case &c : cases) {
        const auto card = P::card(r, words, c.playing);
        EXPECT_EQ(card.duration, c.duration);
        EXPECT_EQ(card.currentWord, c.word);
        EXPECT_EQ(card.titleCard.has_value(), c.titleCard);
        EXPECT_EQ(card.isPlaying, c.playing.has_value());
    }
    EXPECT_DOUBLE_EQ(P::focus(r, ReelPreview{0, 100}), 0.9);
    EXPECT_DOUBLE_EQ(P::focus(r, ReelPreview{0, 1000}), 1.0);
    EXPECT_EQ(P::exportedToast(3), QStringLiteral("Exported 3 reels at 1080p"));
    EXPECT_EQ(P::exportedToast(1), QStringLiteral("Exported 1 reel at 1080p"));
    EXPECT_EQ(P::exportTitle(0), QStringLiteral("Export kept reels (0)"));
}

struct Tab {
    viewstest::ModelFixture fixture;
    std::unique_ptr<qs::AppModel> model = fixture.make(false);
    qs::ManualScheduler scheduler;
    QUuid lecture;
    std::unique_ptr<ReelsTab> tab;

    explicit Tab(double duration = 600)
    {
        lecture = model->store()->lectures().at(0).id;
        // The duration is set before the tab is built, since tests look at the tab right after
        // construction. The default of 600 s is well over the 60 s limit.
        model->store()->update(lecture, [duration](qs::Lecture &l) { l.duration = duration; });
        tab = std::make_unique<ReelsTab>(*model, *model->store(), scheduler, lecture.toString(QUuid::WithoutBraces));
        tab->resize(1000, 700);
        tab->show();
    }
    ~Tab() { tab.reset(); }
    // A fresh copy on each call, so a loop over it is not disturbed by writes to the store, and a
    // test has to call it again to see them.
    QList<qs::Reel> reels() const { return model->store()->lecture(lecture)->reels; }
};

TEST(ReelsTab, ShortClassShowsOnlyTheShortState)
{
    // The limit is exclusive: 59.9 s is short and has no export button, 60.0 s is a normal class.
    for (const double duration : {59.9, 60.0}) {
        SCOPED_TRACE(duration);
        Tab t(duration);
        EXPECT_EQ(t.tab->shortState() != nullptr, duration < 60);
        EXPECT_EQ(t.tab->exportButton() != nullptr, duration >= 60);
    }
}

TEST(ReelsTab, OneTickerAndTheSecondCardResetsTheFirst)
{
    Tab t;
    const auto reels = t.reels();
    ASSERT_GE(reels.size(), 2);
    t.tab->togglePlay(reels[0].id);
    // Seven ticks of 320 ms make 2.24 s, just past the 2 s for which the title card stays.
    t.scheduler.advance(320 * 7);
    ASSERT_TRUE(t.tab->preview());
    EXPECT_NEAR(t.tab->preview()->elapsed, 7 * 0.32, 1e-9);
    EXPECT_FALSE(t.tab->column(reels[0].id)->card()->content().titleCard); // past 2 s
    t.tab->togglePlay(reels[1].id);
    EXPECT_EQ(t.tab->playing(), reels[1].id);
    EXPECT_EQ(t.tab->preview()->elapsed, 0);
    EXPECT_FALSE(t.tab->column(reels[0].id)->card()->content().isPlaying);
    EXPECT_EQ(t.tab->column(reels[0].id)->card()->content().titleCard, reels[0].title);
    t.tab->togglePlay(reels[1].id);
    EXPECT_FALSE(t.tab->playing());
    EXPECT_EQ(t.scheduler.pending(), 1);
}

TEST(ReelsTab, KeepEnablesExportAndNeverReturnsToUndecided)
{
    Tab t;
    for (const qs::Reel &r : t.reels())
        t.model->store()->setDecision(qs::KeepDecision::discarded, r.id, t.lecture);
    t.tab->gate()->flush();
    EXPECT_FALSE(t.tab->exportButton()->isEnabled());
    const QUuid first = t.reels()[0].id;
    auto *keep = t.tab->column(first)->keepButton();
    keep->click();
    keep->click(); // again: still kept
    t.tab->gate()->flush();
    EXPECT_EQ(t.reels()[0].decision, qs::KeepDecision::kept);
    EXPECT_TRUE(t.tab->exportButton()->isEnabled());
    EXPECT_EQ(t.tab->exportButton()->title(), QStringLiteral("Export kept reels (1)"));
    t.tab->exportButton()->click();
    ASSERT_TRUE(t.model->toast());
    EXPECT_EQ(t.model->toast()->text, QStringLiteral("Exported 1 reel at 1080p"));
}

TEST(ReelsTab, TitleFieldKeepsFocusAndCursorWhileTheStorePublishes)
{
    Tab t;
    const QUuid first = t.reels()[0].id;
    qs::InkTextField *field = t.tab->column(first)->titleField();
    // A widget reports focus only inside the active window, so the tab is activated first.
    QApplication::setActiveWindow(t.tab.get());
    field->setFocus();
    field->setCursorPosition(2);
    QTest::keyClicks(field, QStringLiteral("ab"));
    for (int i = 0; i < 3; ++i)
        t.tab->gate()->flush();
    EXPECT_TRUE(field->hasFocus());
    // Two letters typed at position 2 leave the cursor at 4; a flush that wrote the title back
    // into the field could move it.
    EXPECT_EQ(field->cursorPosition(), 4);
    EXPECT_EQ(t.reels()[0].title, field->text());
    EXPECT_EQ(field->text().mid(2, 2), QStringLiteral("ab"));
}

} // namespace
