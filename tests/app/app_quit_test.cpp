/*
 * Checks what may delay quitting the app, and for how long. A live recording past its countdown
 * counts as unsaved: finishBeforeQuitting must save it first and then cancel a running export, and
 * a save or an export that doesn't end may hold it only up to the limit given to setQuitSaveLimit.
 * The tests bring a model built on the fakes into some phase, run finishBeforeQuitting to its end
 * with QCoro::waitFor, and then look at the phase, the engine's list of calls and the folders on
 * disk.
 */
#include "app_fakes.h"

#include "library/lecture_folders.h"

#include <QCoroTask>
#include <QElapsedTimer>

using namespace apptest;
using qs::AppModel;
using qs::RecordingPhase;
using Kind = qs::RecordingPhase::Kind;

namespace {

// An export that runs until it is cancelled, noting the order of events.
std::shared_ptr<qs::TaskHandle> runningExport(std::vector<QString> &log)
{
    // The lambda holds the log by reference, so the caller's vector must outlive the task. The
    // cancel is polled every 2 ms, so the entry appears shortly after the cancel, not during it.
    return qs::TaskHandle::start([&log](qs::TaskHandle &task) -> QCoro::Task<void> {
        while (!task.isCancelled())
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
        log.push_back("export cancelled");
    });
}

void record(AppModel &model)
{
    // A failed ASSERT in here leaves only this helper; the calling test goes on.
    model.startRecording();
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::recording); }));
}

} // namespace

TEST(AppQuit, WhatHoldsTheQuit)
{
    struct Case {
        RecordingPhase phase;
        bool live;
        bool unsaved;
    };
    // Unsaved is true from starting up to saving, and only with a live model. During the countdown
    // there is nothing to lose yet, and without an engine even a recording phase has nothing to
    // save.
    const Case cases[] = {
        {RecordingPhase::idle(), true, false},          {RecordingPhase::countdown(2), true, false},
        {RecordingPhase::starting(), true, true},       {RecordingPhase::recording(), true, true},
        {RecordingPhase::paused(), true, true},         {RecordingPhase::saving(), true, true},
        {RecordingPhase::recording(), false, false},    {RecordingPhase::paused(), false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::describe(c.phase).toStdString() + (c.live ? " live" : " sample"));
        RecordingFixture f;
        auto model = f.make(c.live);
        model->setPhase(c.phase);
        EXPECT_EQ(model->hasUnsavedRecording(), c.unsaved);
        EXPECT_EQ(model->hasUnfinishedWork(), c.unsaved);
        // The job is added on top of the phase, so the answer must stay what the phase alone gave.
        model->setJobs({{QUuid::createUuid(), qs::TranscriptionJob{qs::TranscriptionJob::Kind::notes,
                                                                   qs::TranscriptionJob::State::waiting()}}});
        EXPECT_EQ(model->hasUnfinishedWork(), c.unsaved) << "a processing job never holds the quit";
        // With an export set, the answer is true even in the rows where the phase holds nothing,
        // such as idle.
        model->setExportJob(qs::ExportJob{QUuid::createUuid(), "Saving the notes", 0.2});
        EXPECT_TRUE(model->hasUnfinishedWork());
    }
}

TEST(AppQuit, DuringTheCountdownNothingIsAwaited)
{
    RecordingFixture f;
    // The fake sleep doesn't end by itself, which keeps the model in the countdown while the test
    // looks at it.
    f.clock->autoWake = false;
    auto model = f.make();
    model->setCountdownEnabled(true);
    model->startRecording();
    ASSERT_TRUE(waitUntil([&] { return model->phase().is(Kind::countdown); }));
    EXPECT_FALSE(model->hasUnfinishedWork());
    auto quitting = model->finishBeforeQuitting();
    // Checked before the event loop can run again, so the task must have completed inside the call
    // itself.
    EXPECT_TRUE(quitting.isReady()) << "quitting is immediate";
    EXPECT_TRUE(f.folders().isEmpty());
    EXPECT_TRUE(f.engine->calls.empty());
}

TEST(AppQuit, ARecordingUnderWayIsSavedFirst)
{
    struct Case {
        const char *name;
        std::function<void(RecordingFixture &, AppModel &)> reach;
        int stops;
    };
    const Case cases[] = {
        {"starting",
         [](RecordingFixture &f, AppModel &m) {
             // The delay keeps the start from completing at once, so the quit begins while the
             // phase is still starting.
             f.capture->delay = std::chrono::milliseconds(20);
             m.startRecording();
             ASSERT_TRUE(m.phase().is(Kind::starting));
         },
         1},
        {"recording", [](RecordingFixture &, AppModel &m) { record(m); }, 1},
        {"paused",
         [](RecordingFixture &, AppModel &m) {
             record(m);
             m.togglePause();
         },
         1},
        {"saving",
         [](RecordingFixture &f, AppModel &m) {
             // The slow stop keeps the save under way when the quit begins. The count of one stop
             // then shows that quitting waits for that save and doesn't stop the engine a second
             // time.
             f.engine->stopDelayMs = 50;
             record(m);
             m.stopRecording();
             ASSERT_TRUE(m.phase().is(Kind::saving));
         },
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        auto model = f.make();
        c.reach(f, *model);
        ASSERT_TRUE(model->hasUnsavedRecording());
        QCoro::waitFor(model->finishBeforeQuitting());
        EXPECT_TRUE(model->phase().is(Kind::idle));
        EXPECT_EQ(std::count(f.engine->calls.begin(), f.engine->calls.end(), "stop"), c.stops);
        ASSERT_EQ(f.folders().size(), 1);
        // Read back from the disk: the state is recorded only once the last write of the save is
        // done.
        const auto meta = qs::LectureFolders::meta(QDir(f.library).filePath(f.folders().first()));
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
    }
}

TEST(AppQuit, TheRecordingIsSavedBeforeTheExportIsCancelled)
{
    RecordingFixture f;
    // The stop takes 50 ms and the export notices a cancel within about 2 ms, so a cancel sent too
    // early would be logged before "saved".
    f.engine->stopDelayMs = 50;
    auto model = f.make();
    std::vector<QString> log;
    record(*model);
    model->setExportTaskForTesting(runningExport(log));
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] {
        if (model->phase().is(Kind::idle))
            log.push_back("saved");
    });
    QCoro::waitFor(model->finishBeforeQuitting());
    EXPECT_EQ(log, (std::vector<QString>{"saved", "export cancelled"}));
}

TEST(AppQuit, WithoutAnEngineOnlyAnExportHoldsTheQuit)
{
    RecordingFixture f;
    auto model = f.make(false);
    model->setCountdownEnabled(false);
    model->startRecording();
    ASSERT_TRUE(model->phase().is(Kind::recording));
    std::vector<QString> log;
    model->setExportTaskForTesting(runningExport(log));
    QCoro::waitFor(model->finishBeforeQuitting());
    EXPECT_EQ(log, std::vector<QString>{"export cancelled"});
    EXPECT_TRUE(model->phase().is(Kind::recording)) << "a simulated recording is not saved";
}

TEST(AppQuit, ASaveThatHangsHoldsTheQuitOnlyUpToTheLimit)
{
    RecordingFixture f;
    // The stop needs 5 s and the limit is 0.1 s. The bound of 3 s below lies between them: it
    // leaves room for a slow machine but fails if the quit waits for the whole stop.
    f.engine->stopDelayMs = 5000;
    auto model = f.make();
    model->setQuitSaveLimit(std::chrono::milliseconds(100));
    record(*model);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(model->finishBeforeQuitting());
    EXPECT_LT(clock.elapsed(), 3000);
    // The quit gave up waiting while the save was still going on.
    EXPECT_TRUE(model->phase().is(Kind::saving));
}

TEST(AppQuit, AnExportThatIgnoresItsCancelHoldsTheQuitOnlyUpToTheLimit)
{
    RecordingFixture f;
    auto model = f.make();
    model->setQuitSaveLimit(std::chrono::milliseconds(100));
    auto release = std::make_shared<bool>(false);
    auto stubborn = qs::TaskHandle::start([release](qs::TaskHandle &) -> QCoro::Task<void> {
        while (!*release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    });
    model->setExportTaskForTesting(stubborn);
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(model->finishBeforeQuitting());
    EXPECT_LT(clock.elapsed(), 3000);
    // The cancel was sent, but the task's loop looks only at the release flag, so it is still
    // running when the quit returns.
    EXPECT_TRUE(stubborn->isCancelled());
    EXPECT_FALSE(stubborn->isFinished());
    *release = true;
    // The flag is now set, so the loop ends; waiting here keeps the task from running on past the
    // test.
    QCoro::waitFor(qs::TaskHandle::wait(stubborn));
}
