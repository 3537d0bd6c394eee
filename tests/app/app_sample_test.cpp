/*
 * Checks the app model's simulated recording, which leaves the capture engine untouched: a ticker
 * advances the elapsed time, mic level and pen, and stopping adds a lecture to the store. The
 * tests fire the ticker's signal by hand, so seconds of recording pass at once. Others cover the
 * refusal without a permission, the countdown, the switch between the sample and the real library,
 * and the same simulation run through the command-line harness.
 */
#include "app_fakes.h"

#include "support/test_support.h"

#include <QMetaObject>
#include <QSignalSpy>

using namespace apptest;
using qs::AppModel;
using qs::RecordingPhase;
using Kind = qs::RecordingPhase::Kind;

namespace {

// One firing of the recording ticker, without waiting for it.
void tick(AppModel &model, int times = 1)
{
    // Invoking the signal by name emits it at once on this thread, even when the timer is stopped.
    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    for (int i = 0; i < times; ++i)
        ASSERT_TRUE(QMetaObject::invokeMethod(model.ticker(), "timeout"));
}

std::unique_ptr<AppModel> sampleModel(RecordingFixture &f)
{
    auto model = f.make(false);
    // With the countdown off, startRecording() is already in the recording phase when it returns,
    // so a test can tick straight away.
    model->setCountdownEnabled(false);
    return model;
}

} // namespace

TEST(AppSample, AStoppedSimulatedRecordingAddsAMinuteForEachSecond)
{
    struct Case {
        double elapsed;
        double duration;
    };
    // The duration is the elapsed time times 60, with a floor of 45 seconds: 0.5 s would give 30
    // and is raised to 45, 0.75 s gives exactly 45, and 1 s gives 60.
    const Case cases[] = {{5, 300}, {0.5, 45}, {0.75, 45}, {1, 60}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.elapsed);
        RecordingFixture f;
        auto model = sampleModel(f);
        const qsizetype before = model->store()->lectures().size();
        model->setLectureTitle(" Fractions ");
        model->setShowsEmptyLibrary(true);
        std::vector<RecordingPhase> phases;
        // Connected before the start so that the change to recording is caught too; the list then
        // proves that no other phase came in between.
        QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
        model->startRecording();
        ASSERT_TRUE(model->phase().is(Kind::recording));
        model->setElapsed(c.elapsed);
        model->stopRecording();
        EXPECT_EQ(phases, (std::vector<RecordingPhase>{RecordingPhase::recording(), RecordingPhase::idle()}));
        ASSERT_EQ(model->store()->lectures().size(), before + 1);
        // A new recording goes to the front of the list.
        const qs::Lecture added = model->store()->lectures().first();
        EXPECT_EQ(added.duration, c.duration);
        EXPECT_EQ(added.title, " Fractions ") << "the title is passed on untrimmed";
        EXPECT_EQ(model->openLectureID(), std::optional<QUuid>(added.id));
        EXPECT_TRUE(model->lectureTitle().isEmpty());
        EXPECT_FALSE(model->showsEmptyLibrary());
        EXPECT_TRUE(f.engine->calls.empty());
        EXPECT_TRUE(f.capture->requests.empty());
    }
}

TEST(AppSample, TicksMoveTimeLevelAndPenAndStopWhilePaused)
{
    RecordingFixture f;
    double draw = 1.0; // the top of the jitter: +0.18
    f.random = [&] { return draw; };
    auto model = sampleModel(f);
    model->setMicLevel(5); // pulled into range at the first tick
    model->startRecording();
    // A tick is worth 250 ms, so four of them make one second of recording.
    EXPECT_EQ(model->ticker()->interval(), 250);
    tick(*model);
    EXPECT_EQ(model->elapsed(), 0.25);
    EXPECT_EQ(model->micLevel(), 1.0);
    draw = 0.0;
    model->setMicLevel(-3);
    // The level is held between 0.1 and 1.0. The lower end is not zero, so -3 comes out as 0.1.
    tick(*model);
    EXPECT_EQ(model->micLevel(), 0.1);

    EXPECT_FALSE(model->penActive());
    tick(*model, 3);
    EXPECT_FALSE(model->penActive()) << "five ticks";
    tick(*model);
    EXPECT_TRUE(model->penActive()) << "the sixth tick, 1.5 s";

    model->togglePause();
    const double level = model->micLevel();
    // Paused ticks must count neither for the time nor for the pen. Had these four counted, the
    // pen's twelfth tick would be the second one after resuming, and the check after five more
    // would find the pen off.
    tick(*model, 4);
    EXPECT_EQ(model->elapsed(), 1.5);
    EXPECT_EQ(model->micLevel(), level);
    model->togglePause();
    tick(*model, 5);
    EXPECT_TRUE(model->penActive());
    tick(*model);
    EXPECT_FALSE(model->penActive()) << "the twelfth tick";
    EXPECT_EQ(model->elapsed(), 3);
}

TEST(AppSample, ASimulatedFailureEndsAtTheTwelfthTickWithoutAClass)
{
    RecordingFixture f;
    auto model = sampleModel(f);
    model->setSimulated({qs::SimulatedState::recordingFailed});
    const qsizetype before = model->store()->lectures().size();
    const QString title = model->failureTitle();
    const int attention = model->attention();
    // Starts away from the library so that the move there on failure can be seen.
    model->setSidebar(qs::SidebarItem::reels);
    model->startRecording();
    // Twelve ticks of 0.25 s put the failure at 3 s; after eleven, at 2.75 s, the recording still
    // runs.
    tick(*model, 11);
    EXPECT_TRUE(model->phase().is(Kind::recording));
    tick(*model);
    EXPECT_TRUE(model->phase().is(Kind::idle));
    EXPECT_TRUE(model->lastRecordingFailed());
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::library);
    EXPECT_EQ(model->failureTitle(), title);
    EXPECT_EQ(model->attention(), attention);
    EXPECT_EQ(model->store()->lectures().size(), before);
    EXPECT_FALSE(model->ticker()->isActive());
}

TEST(AppSample, AMissingPermissionRefusesWithOrWithoutAnEngine)
{
    for (bool live : {true, false}) {
        SCOPED_TRACE(live ? "live" : "sample");
        RecordingFixture f;
        auto model = f.make(live);
        model->setSimulated({qs::SimulatedState::permissionMissing});
        model->startRecording();
        EXPECT_TRUE(model->phase().is(Kind::idle));
        ASSERT_TRUE(model->toast());
        EXPECT_EQ(model->toast()->text, "Quillstead needs Screen Recording permission first.");
        EXPECT_TRUE(f.engine->calls.empty());
    }
}

TEST(AppSample, TheCountdownWithoutAnEngineHasNoStartingPhase)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setCountdownEnabled(true);
    std::vector<RecordingPhase> phases;
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
    model->startRecording();
    // The countdown runs inside the start task, so the list of phases is complete only once that
    // task has finished.
    ASSERT_TRUE(finish(model->startTask()));
    EXPECT_EQ(phases, (std::vector<RecordingPhase>{RecordingPhase::countdown(3), RecordingPhase::countdown(2),
                                                   RecordingPhase::countdown(1), RecordingPhase::recording()}));
    EXPECT_FALSE(model->hasUnsavedRecording());
}

TEST(AppSample, SwitchingTheSampleLibraryOnAndOff)
{
    RecordingFixture f;
    auto model = f.make();
    EXPECT_TRUE(model->store()->lectures().isEmpty());
    // The second pass switches sample data on when it already is on; the open lecture must be
    // cleared then as well.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        model->setOpenLectureID(QUuid::createUuid());
        model->setShowsSampleData(true);
        EXPECT_FALSE(model->openLectureID());
        EXPECT_FALSE(model->store()->lectures().isEmpty());
        EXPECT_FALSE(model->store()->root());
        EXPECT_FALSE(model->usesRealAccount());
    }
    model->setShowsSampleData(false);
    EXPECT_TRUE(model->store()->lectures().isEmpty()) << "the real, empty library";
    EXPECT_EQ(model->store()->root(), std::optional<QString>(f.library));
    // The account refresh is run to its end before the model and the fixture are destroyed.
    ASSERT_TRUE(finish(model->accountRefreshTask()));
}

TEST(AppSample, HarnessSimulatesAFiveSecondRecording)
{
    const auto result = qstest::runQsdev({"simulate", "--record", "5s", "--title", "Sample run"}, 60000);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("added: Sample run (300 s)")) << result.out.toStdString();
    // The simulated failure comes at 3 s, so a recording of 4 s is long enough to reach it. The
    // length is given without a unit here, and the lost recording shows in the exit code.
    const auto failed = qstest::runQsdev({"simulate", "--record", "4", "--state", "recordingFailed"}, 60000);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.out.contains("no class was added")) << failed.out.toStdString();
}
