/*
 * Checks the decisions behind the main window and the sidebar: which page to show, whether the
 * sign-in gate covers it, and what each sidebar row counts and says. The first tests are tables
 * over pure functions, with one row per combination of inputs. The choice test then goes through a
 * real model, where the open lecture's id has to be found in the store before its status can pick
 * a route. The sidebar count test sets an empty and a sample store side by side.
 */
#include "ui/library/main_window_routing.h"
#include "ui/library/sidebar.h"

#include "../views/views_fixture.h"

#include <gtest/gtest.h>

namespace {

using qs::LectureStatus;
using qs::RecordingPhase;
using qs::Route;
using qs::SidebarItem;
using Kind = LectureStatus::Kind;

TEST(MainWindowRouting, ContentFollowsSidebarAndOpenLecture)
{
    struct Case {
        SidebarItem sidebar;
        std::optional<Kind> open;
        Route route;
    };
    // A recorded lecture takes over library, notes and reels alike. A ready one opens in detail
    // from library and notes, but reels keeps its index. Processing and failed lectures open only
    // from library, so notes with a processing lecture gives notesIndex. Settings ignores the open
    // lecture in each row listed.
    const Case cases[] = {
        {SidebarItem::library, Kind::recorded, Route::recordedLecture},
        {SidebarItem::library, Kind::ready, Route::lectureDetail},
        {SidebarItem::library, Kind::processing, Route::processing},
        {SidebarItem::library, Kind::failed, Route::processing},
        {SidebarItem::library, std::nullopt, Route::library},
        {SidebarItem::notes, Kind::recorded, Route::recordedLecture},
        {SidebarItem::notes, Kind::ready, Route::lectureDetail},
        {SidebarItem::notes, Kind::processing, Route::notesIndex},
        {SidebarItem::notes, Kind::failed, Route::notesIndex},
        {SidebarItem::notes, std::nullopt, Route::notesIndex},
        {SidebarItem::reels, Kind::recorded, Route::recordedLecture},
        {SidebarItem::reels, Kind::ready, Route::reelsIndex},
        {SidebarItem::reels, Kind::processing, Route::reelsIndex},
        {SidebarItem::reels, Kind::failed, Route::reelsIndex},
        {SidebarItem::reels, std::nullopt, Route::reelsIndex},
        {SidebarItem::settings, Kind::recorded, Route::settings},
        {SidebarItem::settings, Kind::ready, Route::settings},
        {SidebarItem::settings, Kind::processing, Route::settings},
        {SidebarItem::settings, std::nullopt, Route::settings},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.sidebar) << " / " << (c.open ? int(*c.open) : -1));
        EXPECT_EQ(qs::MainWindowRouting::content(c.sidebar, c.open), c.route);
    }
}

TEST(MainWindowRouting, GateOnlyWhileIdle)
{
    struct Case {
        bool requiresSignIn;
        RecordingPhase phase;
        bool gate;
    };
    // The gate needs both a required sign-in and the idle phase. Once a countdown or recording is
    // under way it stays away even if sign-in is required, so it can't cover a running recording.
    const Case cases[] = {
        {true, RecordingPhase::idle(), true},         {false, RecordingPhase::idle(), false},
        {true, RecordingPhase::countdown(3), false},  {true, RecordingPhase::starting(), false},
        {true, RecordingPhase::recording(), false},   {true, RecordingPhase::paused(), false},
        {true, RecordingPhase::saving(), false},      {false, RecordingPhase::recording(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::describe(c.phase).toStdString());
        EXPECT_EQ(qs::MainWindowRouting::showsGate(c.requiresSignIn, c.phase), c.gate);
    }
}

TEST(MainWindowRouting, ChoiceOverModelCarriesTheLectureAndDropsDeletedOnes)
{
    viewstest::ModelFixture fixture;
    auto model = fixture.make(false);
    const auto lectures = model->store()->lectures();
    // The test reads the lecture at index 1, so two are needed.
    ASSERT_GE(lectures.size(), 2);

    EXPECT_EQ(qs::MainWindowRouting::choose(*model), (qs::RouteChoice{Route::library, std::nullopt}));
    // A copy, so its id can still be used after the store has dropped the lecture.
    const qs::Lecture processing = lectures.at(1);
    ASSERT_EQ(processing.status.kind, Kind::processing);
    model->setOpenLectureID(processing.id);
    EXPECT_EQ(qs::MainWindowRouting::choose(*model), (qs::RouteChoice{Route::processing, processing.id}));

    // The open id names nothing once the lecture is gone: the list shows.
    model->store()->cancelProcessing(processing.id);
    for (SidebarItem item : {SidebarItem::library, SidebarItem::notes, SidebarItem::reels}) {
        model->setSidebar(item);
        // With no lecture to show, each sidebar item falls back to its own list, and the choice
        // carries no id.
        const Route list = item == SidebarItem::library ? Route::library
                         : item == SidebarItem::notes   ? Route::notesIndex
                                                        : Route::reelsIndex;
        EXPECT_EQ(qs::MainWindowRouting::choose(*model), (qs::RouteChoice{list, std::nullopt}));
    }
}

TEST(SidebarPresenter, CountsAndSpokenNames)
{
    auto empty = qs::LectureStore::empty();
    auto sample = qs::LectureStore::preview();
    // Reels are counted over all lectures of the sample, with no regard to a keep or discard
    // decision.
    int reels = 0;
    for (const qs::Lecture &lecture : sample->lectures())
        reels += int(lecture.reels.size());
    struct Case {
        SidebarItem item;
        const qs::LectureStore *store;
        bool showsEmpty;
        std::optional<int> count;
        QString spoken;
        std::optional<QString> shown;
    };
    const int lectures = int(sample->lectures().size());
    const int notes = int(sample->lecturesWithNotes().size());
    // A zero count is still spoken, as "Library, 0", but has no visible text. Settings has no
    // count at all, so its name stands alone. With showsEmpty set, the sample store counts as 0
    // too, although it still holds its lectures.
    const Case cases[] = {
        {SidebarItem::library, empty.get(), false, 0, "Library, 0", std::nullopt},
        {SidebarItem::notes, empty.get(), false, 0, "Notes, 0", std::nullopt},
        {SidebarItem::reels, empty.get(), false, 0, "Reels, 0", std::nullopt},
        {SidebarItem::settings, empty.get(), false, std::nullopt, "Settings", std::nullopt},
        {SidebarItem::library, sample.get(), false, lectures, "Library, " + QString::number(lectures),
         QString::number(lectures)},
        {SidebarItem::notes, sample.get(), false, notes, "Notes, " + QString::number(notes), QString::number(notes)},
        {SidebarItem::reels, sample.get(), false, reels, "Reels, " + QString::number(reels), QString::number(reels)},
        {SidebarItem::library, sample.get(), true, 0, "Library, 0", std::nullopt},
        {SidebarItem::reels, sample.get(), true, 0, "Reels, 0", std::nullopt},
        {SidebarItem::settings, sample.get(), true, std::nullopt, "Settings", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spoken.toStdString());
        const auto count = qs::SidebarPresenter::count(c.item, *c.store, c.showsEmpty);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(qs::SidebarPresenter::accessibleName(c.item, count), c.spoken);
        EXPECT_EQ(qs::SidebarPresenter::countText(count), c.shown);
    }
}

TEST(SidebarPresenter, FootByPhase)
{
    struct Case {
        RecordingPhase phase;
        qs::SidebarFoot foot;
        QString title;
    };
    // The foot appears only from recording on: countdown and starting still have none, and saving
    // has its own kind. The title is "Paused" for the paused phase and "Recording" for the others,
    // even where no status is shown.
    const Case cases[] = {
        {RecordingPhase::idle(), qs::SidebarFoot::none, "Recording"},
        {RecordingPhase::countdown(2), qs::SidebarFoot::none, "Recording"},
        {RecordingPhase::starting(), qs::SidebarFoot::none, "Recording"},
        {RecordingPhase::recording(), qs::SidebarFoot::status, "Recording"},
        {RecordingPhase::paused(), qs::SidebarFoot::status, "Paused"},
        {RecordingPhase::saving(), qs::SidebarFoot::saving, "Recording"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::describe(c.phase).toStdString());
        EXPECT_EQ(qs::SidebarPresenter::foot(c.phase), c.foot);
        EXPECT_EQ(qs::SidebarPresenter::statusTitle(c.phase), c.title);
    }
}

} // namespace
