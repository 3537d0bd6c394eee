/*
 * Checks how Playback moves between a movie and its edited versions, using a fake player and
 * builds that end only when a test says so. Two clocks are followed, the player's time within the
 * item and the moment of the class, and the edit timeline maps one onto the other. A position set
 * on the fake reaches them only at the next tick, so tests set it, tick, and then read.
 */
#include "ui/lecture/playback.h"

#include "playback_fakes.h"

#include <QCoreApplication>
#include <QPromise>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using qs::EditSegment;
using qs::EditTimeline;
using qs::ManualScheduler;
using qs::Playback;
using playbacktest::FakeBuilder;
using playbacktest::FakePlayer;
using qs::RenderPlan;

// The fakes never open it, so no such file has to exist.
const QString movie = QStringLiteral("/classes/a/original.mov");

// Each segment is a start and an end in class seconds and a speed; a gap between two segments is
// cut out. The plan below lasts 40 + 40 + 50 = 130 s.
RenderPlan planOf(std::vector<EditSegment> segments)
{
    RenderPlan plan;
    plan.timeline = EditTimeline(std::move(segments));
    return plan;
}

// Fillers cut between 40 and 60 s, writing from 100 s on at twice the speed.
RenderPlan editedPlan() { return planOf({{0, 40, 1}, {60, 100, 1}, {100, 200, 2}}); }

struct Rig {
    Rig()
    {
        auto fakePlayer = std::make_unique<FakePlayer>();
        auto fakeBuilder = std::make_unique<FakeBuilder>();
        player = fakePlayer.get();
        builder = fakeBuilder.get();
        playback = std::make_unique<Playback>(scheduler, std::move(fakePlayer), std::move(fakeBuilder));
    }
    void tick() { scheduler.advance(Playback::tickInterval); }
    // The movie itself, at a moment of the class.
    void originalAt(double t, bool playing)
    {
        // The position is set directly on the fake, so it adds nothing to seeks; the tick then
        // makes it the playback's moment.
        playback->showOriginal(movie);
        player->position = t;
        player->playing = playing;
        tick();
    }

    ManualScheduler scheduler;
    FakePlayer *player = nullptr;
    FakeBuilder *builder = nullptr;
    std::unique_ptr<Playback> playback;
};

TEST(Playback, ShowingTheSameMovieAgainKeepsItsItemAndPosition)
{
    Rig rig;
    rig.originalAt(30, true);
    rig.player->seeks.clear();

    rig.playback->showOriginal(movie);

    // The one load is from originalAt; the second call loaded nothing.
    EXPECT_EQ(rig.player->loads, 1);
    EXPECT_TRUE(rig.player->seeks.empty());
    EXPECT_TRUE(rig.player->playing);
    EXPECT_EQ(rig.playback->time(), 30);
}

TEST(Playback, ShowingTheMovieFromTheStartDoesNotSeek)
{
    Rig rig;
    rig.playback->showOriginal(movie);

    ASSERT_TRUE(rig.player->item);
    EXPECT_FALSE(rig.player->item->plan);
    EXPECT_EQ(rig.playback->original(), movie);
    EXPECT_TRUE(rig.player->seeks.empty());
}

TEST(Playback, TheMovieChosenAgainDuringABuildLoadsAtTheMomentAndDropsTheBuild)
{
    Rig rig;
    rig.originalAt(95, true);
    rig.playback->show(movie, editedPlan(), false);
    // Already cleared while the build is pending, so choosing the movie again is a real change and
    // loads it a second time.
    EXPECT_FALSE(rig.playback->original());

    rig.playback->showOriginal(movie);
    EXPECT_EQ(rig.player->loads, 2);
    EXPECT_EQ(rig.player->seeks, std::vector<double>{95});
    // A result that arrives after another choice must be dropped: the load count stays at 2.
    rig.builder->succeed(0);

    ASSERT_TRUE(rig.player->item);
    EXPECT_FALSE(rig.player->item->plan);
    EXPECT_EQ(rig.player->loads, 2);
    EXPECT_FALSE(rig.playback->timeline());
    EXPECT_EQ(rig.playback->original(), movie);
}

TEST(Playback, OfTwoShowsOnlyTheSecondIsInstalledWhicheverBuildEndsFirst)
{
    // Builds may end in either order: a late first result must not replace the second, nor an
    // early one be shown for a while.
    for (const bool secondFirst : {false, true}) {
        SCOPED_TRACE(secondFirst ? "second build ends first" : "first build ends first");
        Rig rig;
        const RenderPlan second = planOf({{0, 50, 1}});
        rig.playback->show(movie, editedPlan(), false);
        rig.playback->show(movie, second, false);

        if (secondFirst) {
            rig.builder->succeed(1);
            rig.builder->succeed(0);
        } else {
            rig.builder->succeed(0);
            rig.builder->succeed(1);
        }

        EXPECT_EQ(rig.player->loads, 1);
        ASSERT_TRUE(rig.player->item);
        EXPECT_EQ(rig.player->item->plan, second);
        EXPECT_EQ(rig.playback->timeline(), second.timeline);
    }
}

TEST(Playback, AnEditedItemWithoutAutoplayStartsAtTheSameMomentOfTheClass)
{
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        Rig rig;
        const RenderPlan plan = editedPlan();
        rig.originalAt(95, playing);

        rig.playback->show(movie, plan, false);
        EXPECT_FALSE(rig.player->playing) << "the old item waits paused";
        // Leaves only the seeks made when the new item is installed.
        rig.player->seeks.clear();
        rig.builder->succeed(0);

        ASSERT_TRUE(rig.player->item);
        EXPECT_EQ(rig.player->item->plan, plan);
        EXPECT_EQ(rig.player->seeks, std::vector<double>{plan.timeline.outputTime(95)});
        // 95 is 35 s past the end of the cut at 60, and 40 s were kept before it: 40 + 35 = 75.
        EXPECT_EQ(rig.player->seeks.front(), 75);
        EXPECT_EQ(rig.player->playing, playing);
        rig.tick();
        EXPECT_DOUBLE_EQ(rig.playback->editTime(), 75);
        EXPECT_DOUBLE_EQ(rig.playback->time(), 95);
    }
}

TEST(Playback, AutoplayStartsTheEditedItemAtItsStart)
{
    Rig rig;
    rig.originalAt(95, false);

    // Autoplay wins over both the moment and the pause: the old item stood paused at 95.
    rig.playback->show(movie, editedPlan(), true);
    rig.player->seeks.clear();
    rig.builder->succeed(0);

    EXPECT_EQ(rig.player->seeks, std::vector<double>{0});
    EXPECT_TRUE(rig.player->playing);
    rig.tick();
    EXPECT_EQ(rig.playback->time(), 0);
}

TEST(Playback, AFailedBuildLeavesThePreviousItemPausedAndTheTimeline)
{
    Rig rig;
    const RenderPlan first = editedPlan();
    rig.playback->show(movie, first, true);
    rig.builder->succeed(0);
    // 30 lies before the cut, where item and class time are the same.
    rig.player->position = 30;
    rig.tick();
    rig.player->seeks.clear();

    rig.playback->show(movie, planOf({{0, 10, 1}}), false);
    rig.builder->fail(1);

    ASSERT_TRUE(rig.player->item);
    EXPECT_EQ(rig.player->item->plan, first);
    EXPECT_EQ(rig.player->loads, 1);
    // The second show paused the item, and a failed build does not resume it.
    EXPECT_FALSE(rig.player->playing);
    EXPECT_TRUE(rig.player->seeks.empty());
    EXPECT_EQ(rig.playback->timeline(), first.timeline);
    EXPECT_FALSE(rig.playback->original());
    EXPECT_EQ(rig.playback->time(), 30);
}

TEST(Playback, StopForgetsItemClocksAndTickAndVoidsBuilds)
{
    Rig rig;
    rig.originalAt(95, true);
    rig.playback->show(movie, editedPlan(), false);
    // Attached after the show, so it counts from stop on: one signal, for the moment going from 95
    // to 0.
    QSignalSpy times(rig.playback.get(), &Playback::timeChanged);

    rig.playback->stop();
    rig.builder->succeed(0);

    EXPECT_FALSE(rig.player->item);
    EXPECT_FALSE(rig.player->playing);
    EXPECT_EQ(rig.playback->time(), 0);
    EXPECT_EQ(rig.playback->editTime(), 0);
    EXPECT_FALSE(rig.playback->timeline());
    EXPECT_FALSE(rig.playback->original());
    // Nothing is left scheduled: the tick has ended and is not merely idle.
    EXPECT_EQ(rig.scheduler.pending(), 0);
    EXPECT_EQ(times.count(), 1);

    // The next show ticks again.
    rig.playback->showOriginal(movie);
    EXPECT_EQ(rig.scheduler.pending(), 1);
    rig.player->position = 4;
    rig.tick();
    EXPECT_EQ(rig.playback->time(), 4);
}

TEST(Playback, AJumpIntoACutLandsOnTheNextKeptStart)
{
    Rig rig;
    rig.playback->show(movie, editedPlan(), false);
    rig.builder->succeed(0);
    rig.player->seeks.clear();

    // Second 50 falls in the cut from 40 to 60, and both ends of that cut are second 40 of the
    // item.
    rig.playback->jump(50);

    // The moment asked for stands until the next tick reads it back from the player: 41 in the
    // item is 61.
    EXPECT_EQ(rig.playback->time(), 50);
    EXPECT_EQ(rig.player->seeks, std::vector<double>{40});
    EXPECT_TRUE(rig.player->playing);
    rig.player->position = 41;
    rig.tick();
    EXPECT_EQ(rig.playback->time(), 61);
    EXPECT_EQ(rig.playback->editTime(), 41);
}

TEST(Playback, AJumpInTheMovieItselfSeeksToTheMoment)
{
    Rig rig;
    rig.playback->showOriginal(movie);

    rig.playback->jump(50);

    EXPECT_EQ(rig.player->seeks, std::vector<double>{50});
    EXPECT_TRUE(rig.player->playing);
}

TEST(Playback, TicksMapThePlayersTimeThroughTheTimeline)
{
    struct Case {
        const char *name;
        std::optional<RenderPlan> plan; // none: the movie itself
        double player;
        double time;
    };
    // After the cut, 50 is 60 + 10 = 70. Sped up, 90 is 10 s past 80, where double speed starts,
    // so 100 + 20 = 120. Past the end, the class time stops at 200 while the item's time stays as
    // the player gives it.
    const Case cases[] = {
        {"movie itself", std::nullopt, 12.5, 12.5},
        {"before the cut", editedPlan(), 12.5, 12.5},
        {"after the cut", editedPlan(), 50, 70},
        {"sped up", editedPlan(), 90, 120},
        {"past the end", editedPlan(), 500, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.plan) {
            rig.playback->show(movie, *c.plan, false);
            rig.builder->succeed(0);
        } else {
            rig.playback->showOriginal(movie);
        }
        rig.player->position = c.player;
        // Attached after the setup, so only the ticks below are counted.
        QSignalSpy times(rig.playback.get(), &Playback::timeChanged);
        QSignalSpy editTimes(rig.playback.get(), &Playback::editTimeChanged);

        rig.tick();

        EXPECT_DOUBLE_EQ(rig.playback->editTime(), c.player);
        EXPECT_DOUBLE_EQ(rig.playback->time(), c.time);
        EXPECT_EQ(times.count(), 1);
        EXPECT_EQ(editTimes.count(), 1);
        // A paused player leaves the clocks and publishes nothing new.
        rig.tick();
        EXPECT_EQ(times.count(), 1);
    }
}

TEST(Playback, OneTickServesEveryItem)
{
    Rig rig;
    rig.playback->showOriginal(movie);
    rig.playback->show(movie, editedPlan(), false);
    rig.builder->succeed(0);
    rig.playback->showOriginal(QStringLiteral("/classes/b/original.mov"));

    // Three shows and one install leave a single pending call; a tick for each item would pile up.
    EXPECT_EQ(rig.scheduler.pending(), 1);
}

} // namespace
