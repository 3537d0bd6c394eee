/*
 * Runs Playback and its items with the real player and renderer on generated movies, to check what
 * fakes cannot: the picture on screen, playing on across a change of item, and the steadiness of
 * the clock under sound. The tick of Playback still comes from a manual scheduler, while rendering
 * and sound take real time, so the tests wait on signals and conditions with generous limits.
 */
#include "reels/movie_player.h"
#include "reels/video_export.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/playback.h"
#include "ui/lecture/renderer_item_builder.h"

#include "reels/render_test_support.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::EditTimeline;
using qs::ItemPlayer;
using qs::ManualScheduler;
using qs::Playback;
using qs::RenderPlan;

// "After" chosen while the unedited movie stands at 95 s of the class: the
// edited video shows the renderer's own picture of that moment.
TEST(PlaybackRender, AfterAtAMomentShowsTheRenderersStillOfIt)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of the test environment";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath(QStringLiteral("original.mov"));
    rendertest::makeMovie(movie, 120);
    RenderPlan plan;
    // 40 s, 40 s and 20 s at double speed make 90 s in all. Class second 95 is 35 s into the
    // second piece: 40 + 35 = 75.
    plan.timeline = EditTimeline({{0, 40, 1}, {60, 100, 1}, {100, 120, 2}});
    const double out = plan.timeline.outputTime(95);
    ASSERT_DOUBLE_EQ(out, 75);

    ManualScheduler scheduler;
    auto owned = std::make_unique<ItemPlayer>();
    ItemPlayer *player = owned.get();
    Playback playback(scheduler, std::move(owned), std::make_unique<qs::RendererItemBuilder>());
    playback.showOriginal(movie);
    ASSERT_TRUE(player->item());
    player->seek(95);
    // The tick copies the player's position into the playback, so that the show below starts from
    // 95.
    scheduler.advance(Playback::tickInterval);
    ASSERT_DOUBLE_EQ(playback.time(), 95);

    // Connected before show, so the change cannot slip by unseen.
    QSignalSpy installed(player, &ItemPlayer::itemChanged);
    playback.show(movie, plan, false);
    ASSERT_TRUE(installed.wait(60000));
    ASSERT_TRUE(player->item());
    EXPECT_EQ(playback.timeline(), plan.timeline);
    EXPECT_FALSE(player->isPlaying());

    qs::PlayerItem *item = player->item().get();
    // The new item may be in place before the picture of its moment is, so the test waits for the
    // time of the frame itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(item->frameTime() - out) < 1e-6; }, 30000))
        << "the picture on screen is of " << item->frameTime();
    const QImage still = qs::VideoRenderer::still(movie, plan, out);
    const QImage shown = item->currentFrame().convertToFormat(still.format());
    EXPECT_EQ(shown.size(), still.size());
    EXPECT_LT(rendertest::difference(shown, still), 1.0);
    EXPECT_EQ(rendertest::barcode(shown), rendertest::barcode(still));
    // 95 times 30 is 2850, which is 802 modulo 1024. Second 75 of the unedited movie would give
    // 202, so this also shows that the edit was applied.
    EXPECT_EQ(rendertest::barcode(shown), (95 * 30) % 1024);
}

// A playing class goes on playing in the new item, from the same moment, and
// back in the movie itself.
TEST(PlaybackRender, SwitchingWhilePlayingPlaysOnFromTheMoment)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of the test environment";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath(QStringLiteral("original.mov"));
    rendertest::makeMovie(movie, 30);
    RenderPlan plan;
    // Class second 20 is 5 s into the second piece, so it plays at 10 s of the item.
    plan.timeline = EditTimeline({{0, 5, 1}, {15, 30, 1}});

    ManualScheduler scheduler;
    auto owned = std::make_unique<ItemPlayer>();
    ItemPlayer *player = owned.get();
    Playback playback(scheduler, std::move(owned), std::make_unique<qs::RendererItemBuilder>());
    playback.showOriginal(movie);
    playback.jump(20);
    ASSERT_TRUE(player->isPlaying());

    QSignalSpy installed(player, &ItemPlayer::itemChanged);
    playback.show(movie, plan, false);
    EXPECT_FALSE(player->item()->isPlaying()) << "the old item waits paused";
    ASSERT_TRUE(installed.wait(60000));
    ASSERT_TRUE(player->item());
    EXPECT_TRUE(player->item()->isPlaying());
    const double start = plan.timeline.outputTime(20);
    // The item is already playing in real time when the test gets here, hence a range of two
    // seconds instead of an exact position.
    EXPECT_GE(player->item()->currentTime(), start);
    EXPECT_LT(player->item()->currentTime(), start + 2);

    scheduler.advance(Playback::tickInterval);
    const double moment = playback.time();
    ASSERT_GE(moment, 20);
    // Going back is checked without waiting: the item has to be in place when the call returns.
    playback.showOriginal(movie);
    ASSERT_TRUE(player->item());
    EXPECT_FALSE(playback.timeline());
    EXPECT_TRUE(player->item()->isPlaying());
    EXPECT_GE(player->item()->currentTime(), moment);
    EXPECT_LT(player->item()->currentTime(), moment + 2);
}

// The sound server reports how far it played a period at a time; the clock
// still moves on with the wall clock between reports, never back, so the
// picture changes frame by frame.
TEST(PlaybackRender, TheClockMovesWithTheWallBetweenSoundReports)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the sound server of the test environment";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath(QStringLiteral("original.mov"));
    rendertest::makeMovie(movie, 10);
    std::shared_ptr<qs::PlayerItem> item = qs::PlayerItem::original(movie);
    item->play();
    // Lets the start of the sound pass, so that it is not measured below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->currentTime() > 0.3; }, 10000)) << "the sound never started";
    ASSERT_TRUE(item->soundOut());

    QElapsedTimer wall;
    wall.start();
    double lastWall = 0;
    double lastClock = item->currentTime();
    double worst = 0;
    while (wall.elapsed() < 1500) {
        QTest::qWait(5);
        const double now = wall.nsecsElapsed() / 1e9;
        const double clock = item->currentTime();
        ASSERT_GE(clock, lastClock) << "the clock went back";
        // How far the clock outran the wall in this step: 20 ms of clock over 5 ms of wall is 15
        // ms. The limit below is a thirtieth of a second, about 33 ms.
        worst = std::max(worst, (clock - lastClock) - (now - lastWall));
        lastWall = now;
        lastClock = clock;
    }
    EXPECT_LT(worst, 1.0 / 30) << "the clock jumped ahead of the wall by " << worst << " s";
}

} // namespace
