/*
 * Shows the player view over a Playback with a faked player and builder, and checks both
 * directions: clicks on the view reach the fake player, and positions set on the fake come back as
 * texts and scrubber position. The clock is a manual scheduler, so a position set by hand is
 * published only once the scheduler is advanced by a tick.
 */
#include "ui/lecture/movie_player_view.h"

#include "reels/movie_player.h"
#include "ui/kit/icon_button.h"
#include "ui/lecture/playback.h"
#include "ui/views/scrubber.h"

#include "playback_fakes.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace qs;

namespace {

struct Rig {
    // The raw pointers are taken before the moves: afterwards Playback owns both fakes, and the
    // pointers stay good only as long as it lives.
    Rig()
    {
        auto p = std::make_unique<playbacktest::FakePlayer>();
        auto b = std::make_unique<playbacktest::FakeBuilder>();
        player = p.get();
        builder = b.get();
        playback = std::make_unique<Playback>(scheduler, std::move(p), std::move(b));
    }
    // An edited video of 140 s: 40 s, a cut of 20 s, then 100 s.
    void showEdited()
    {
        RenderPlan plan;
        // Class second 60 becomes item second 40, so after the cut the item runs 20 s behind the
        // class.
        plan.timeline = EditTimeline({{0, 40, 1}, {60, 160, 1}});
        playback->show(QStringLiteral("/classes/a/original.mov"), plan, false);
        // Finishes the newest build, which show has just asked for; the tick then publishes the
        // clocks of the new item.
        builder->succeed(builder->requests.size() - 1);
        scheduler.advance(Playback::tickInterval);
    }
    ManualScheduler scheduler;
    playbacktest::FakePlayer *player = nullptr;
    playbacktest::FakeBuilder *builder = nullptr;
    std::unique_ptr<Playback> playback;
};

} // namespace

TEST(MoviePlayerView, WithoutControlsClicksPassThrough)
{
    Rig rig;
    for (auto controls : {MoviePlayerView::Controls::none, MoviePlayerView::Controls::inline_}) {
        const bool inlineControls = controls == MoviePlayerView::Controls::inline_;
        SCOPED_TRACE(inlineControls);
        QWidget behind;
        behind.resize(480, 300);
        // The parent deletes the view at the end of each round, while the rig and its playback
        // still live.
        auto *view = new MoviePlayerView(*rig.playback, nullptr, controls, &behind);
        view->setGeometry(behind.rect());
        behind.show();
        EXPECT_EQ(view->playButton() != nullptr, inlineControls);
        // The widget under the pointer: none of the view's without controls.
        EXPECT_EQ(behind.childAt(QPoint(240, 100)), inlineControls ? view->picture() : nullptr);
    }
}

TEST(MoviePlayerView, ControlsFollowAndDriveThePlayer)
{
    Rig rig;
    MoviePlayerView view(*rig.playback, nullptr, MoviePlayerView::Controls::inline_);
    view.resize(640, 420);
    view.show();
    EXPECT_EQ(view.lengthText()->text(), QStringLiteral("0:00"));
    rig.showEdited();
    EXPECT_EQ(view.lengthText()->text(), QStringLiteral("2:20"));
    EXPECT_EQ(view.positionText()->text(), QStringLiteral("0:00"));

    view.playButton()->click();
    EXPECT_TRUE(rig.player->playing);
    EXPECT_EQ(view.playButton()->label(), QStringLiteral("Pause"));
    EXPECT_EQ(view.playButton()->symbol(), Symbol::pauseFill);
    rig.player->position = 75;
    rig.scheduler.advance(Playback::tickInterval);
    EXPECT_EQ(view.positionText()->text(), QStringLiteral("1:15"));
    EXPECT_DOUBLE_EQ(view.scrubber()->position(), 75);
    view.playButton()->click();
    EXPECT_FALSE(rig.player->playing);
    EXPECT_EQ(view.playButton()->label(), QStringLiteral("Play"));

    // The scrubber works in the item's time; the class clock follows through the cut.
    Scrubber *s = view.scrubber();
    const QRectF track = s->trackRect();
    // Half of 140 s is 70; the click lands on a whole pixel, hence the tolerance of a second.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(int(track.left() + track.width() / 2), 10));
    EXPECT_NEAR(rig.player->position, 70, 1);
    // Item second 70 lies after the cut and is class second 90.
    EXPECT_NEAR(rig.playback->time(), rig.player->position + 20, 1e-9);
    EXPECT_FALSE(rig.player->playing);

    // Played through: play starts again from the start.
    rig.player->position = 140;
    rig.scheduler.advance(Playback::tickInterval);
    view.playButton()->click();
    EXPECT_EQ(rig.player->position, 0);
    EXPECT_TRUE(rig.player->playing);
}
