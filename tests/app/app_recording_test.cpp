/*
 * Takes a recording through its whole life on fakes: button press, optional countdown, start,
 * pause, stop and save, with the failures on the way. A test sets up the fake clock, capture,
 * engine or transcriber in a RecordingFixture, lets it make the model, and drives the model by its
 * public calls. Starting and saving run as tasks, so a test must wait for a phase or for startTask
 * or saveTask before it checks the result. The results are read from the model, from the fake
 * engine's list of calls and from the meta files on disk.
 */
#include "app_fakes.h"

#include "library/lecture_folders.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSignalSpy>

#include <cmath>

using namespace apptest;
using qs::AppModel;
using qs::RecordingPhase;
using Kind = qs::RecordingPhase::Kind;

namespace {

std::optional<qs::LectureMeta> metaOf(const QString &folder)
{
    return qs::LectureFolders::meta(folder);
}

// Starts a recording with the countdown off and waits until it runs.
void record(AppModel &model)
{
    model.startRecording();
    ASSERT_TRUE(waitUntil([&] { return model.phase().is(Kind::recording); }))
        << qs::describe(model.phase()).toStdString();
}

// Waits for the save task before looking at the phase. A failed save ends in idle too, so the
// tests of failures use this as well and check the banner themselves.
void stopAndWait(AppModel &model)
{
    model.stopRecording();
    ASSERT_TRUE(finish(model.saveTask()));
    ASSERT_TRUE(model.phase().is(Kind::idle));
}

int count(const std::vector<QString> &calls, const char *name)
{
    return int(std::count(calls.begin(), calls.end(), QString::fromLatin1(name)));
}

} // namespace

TEST(AppRecording, TheRecordButtonIsDebouncedOnTheMonotonicClock)
{
    struct Case {
        const char *name;
        std::vector<double> presses;
        int starts;
        int stops;
    };
    // A press counts only if more than 0.4 s have passed since the last press that counted. In the
    // last row the press at 0.3 is ignored, so the one at 0.5 is measured from 0 and stops the
    // recording; measured from 0.3 it would be only 0.2 s and be ignored.
    const Case cases[] = {
        {"0.3 s apart: one start", {0, 0.3}, 1, 0},
        {"exactly 0.4 s: ignored", {0, 0.4}, 1, 0},
        {"just over 0.4 s: stops", {0, 0.41}, 1, 1},
        {"an ignored press leaves the reference time", {0, 0.3, 0.5}, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        auto model = f.make();
        for (double at : c.presses) {
            f.clock->monotonic = at;
            model->toggleRecording();
            // Lets the start or the save under way come to its end, so the next press meets a
            // settled phase and not a passing one.
            ASSERT_TRUE(waitUntil([&] {
                return model->phase().is(Kind::recording) || model->phase().is(Kind::idle);
            }));
        }
        // The result isn't asserted, because in the rows without a stop there is no save to
        // finish.
        finish(model->saveTask());
        EXPECT_EQ(count(f.engine->calls, "start"), c.starts);
        EXPECT_EQ(count(f.engine->calls, "stop"), c.stops);
    }
}

// The presses come at 0, 0.5, 0.8 and 0.95. The one at 0.5 does nothing but becomes the reference
// time, so 0.8 is 0.3 s later and ignored, and 0.95 is 0.45 s later and stops. Had it not counted,
// the press at 0.8 would have stopped the recording.
TEST(AppRecording, APressWhileStartingChangesNothingButCountsAsTheLastPress)
{
    RecordingFixture f;
    // Keeps the start waiting long enough for the second press to fall into it.
    f.capture->delay = std::chrono::milliseconds(30);
    f.capture->states[qs::CapturePermission::inputMonitoring] = qs::PermissionState::granted;
    auto model = f.make();
    f.clock->monotonic = 0;
    model->toggleRecording();
    ASSERT_TRUE(model->phase().is(Kind::starting));
    f.clock->monotonic = 0.5;
    model->toggleRecording(); // accepted, but nothing happens while starting
    EXPECT_TRUE(model->phase().is(Kind::starting));
    ASSERT_TRUE(waitUntil([&] { return model->phase().is(Kind::recording); }));
    f.clock->monotonic = 0.8;
    model->toggleRecording(); // 0.3 s after the press made while starting
    EXPECT_TRUE(model->phase().is(Kind::recording));
    f.clock->monotonic = 0.95;
    model->toggleRecording();
    ASSERT_TRUE(finish(model->saveTask()));
    EXPECT_EQ(f.engine->calls, (std::vector<QString>{"start", "stop"}));
}

TEST(AppRecording, WithoutTheCountdownTheStartGoesStraightToRecording)
{
    RecordingFixture f;
    auto model = f.make();
    std::vector<RecordingPhase> phases;
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
    record(*model);
    // Starting is signalled twice: once at the press and once where a countdown would have ended.
    // The next test shows the same two with the countdown between them.
    EXPECT_EQ(phases, (std::vector<RecordingPhase>{RecordingPhase::starting(), RecordingPhase::starting(),
                                                   RecordingPhase::recording()}));
    EXPECT_TRUE(f.clock->sleeps.empty());
    EXPECT_EQ(f.meter->stops, 1) << "the panel's meter stops when a recording begins";
}

TEST(AppRecording, TheCountdownShowsThreeTwoOneAndThenRecords)
{
    RecordingFixture f;
    auto model = f.make();
    model->setCountdownEnabled(true);
    std::vector<RecordingPhase> phases;
    QObject::connect(model.get(), &AppModel::phaseChanged, [&] { phases.push_back(model->phase()); });
    record(*model);
    EXPECT_EQ(phases, (std::vector<RecordingPhase>{RecordingPhase::starting(), RecordingPhase::countdown(3),
                                                   RecordingPhase::countdown(2), RecordingPhase::countdown(1),
                                                   RecordingPhase::starting(), RecordingPhase::recording()}));
    // One sleep for each number shown, so the countdown lasts 3 x 850 = 2550 ms of the fake clock.
    EXPECT_EQ(f.clock->sleeps, std::vector<std::chrono::milliseconds>(3, std::chrono::milliseconds(850)));
}

TEST(AppRecording, CancellingTheCountdownLeavesNothingBehind)
{
    const std::function<void(AppModel &)> cancels[] = {
        [](AppModel &m) { m.toggleRecording(); },
        [](AppModel &m) { m.cancelCountdown(); },
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "record button" : "cancelCountdown");
        RecordingFixture f;
        // Without automatic waking the countdown stays at 3 until the test ends the sleep by hand.
        f.clock->autoWake = false;
        auto model = f.make();
        model->setCountdownEnabled(true);
        f.clock->monotonic = 0;
        model->toggleRecording();
        ASSERT_TRUE(waitUntil([&] { return model->phase() == RecordingPhase::countdown(3); }));
        QSignalSpy attention(model.get(), &AppModel::attentionChanged);
        // Two seconds after the first press, so the record button isn't ignored as a double press.
        f.clock->monotonic = 2;
        cancels[i](*model);
        EXPECT_TRUE(model->phase().is(Kind::idle));
        f.clock->woken = 3; // the sleep under way ends
        // The start task is still waiting in its sleep when the cancel comes. It must run to its
        // end after waking and notice the cancel, or it would show the next number or start the
        // engine.
        ASSERT_TRUE(finish(model->startTask()));
        EXPECT_TRUE(model->phase().is(Kind::idle));
        EXPECT_EQ(f.clock->sleeps.size(), 1u) << "no further number is shown";
        EXPECT_TRUE(f.engine->calls.empty());
        EXPECT_TRUE(f.folders().isEmpty());
        EXPECT_FALSE(model->lastRecordingFailed());
        // A cancel isn't a failure: it gives no banner, no call for attention and no toast.
        EXPECT_EQ(attention.count(), 0);
        EXPECT_FALSE(model->toast());
    }
}

TEST(AppRecording, CancelCountdownActsOnlyDuringTheCountdown)
{
    RecordingFixture f;
    auto model = f.make();
    record(*model);
    // While recording, the call must neither stop nor discard anything; the one folder at the end
    // shows that the recording was kept.
    model->cancelCountdown();
    EXPECT_TRUE(model->phase().is(Kind::recording));
    stopAndWait(*model);
    model->cancelCountdown();
    EXPECT_TRUE(model->phase().is(Kind::idle));
    EXPECT_EQ(f.folders().size(), 1);
}

// The meta file is written before the engine starts, again once it runs, and a last time after the
// stop. The id, the date and the creator stay the same through all three, while the title, the
// state, the duration and the input fields change.
TEST(AppRecording, TheThreeMetaWritesAndTheRequest)
{
    RecordingFixture f;
    f.capture->states[qs::CapturePermission::inputMonitoring] = qs::PermissionState::granted;
    auto model = f.make();
    model->store()->setAccount(qs::Account(QStringLiteral("t@example.test")));
    model->setDefaultScript(qs::CaptionScript::hindi);
    model->setLectureTitle(QStringLiteral("  Algebra\n"));
    std::optional<qs::LectureMeta> first;
    // The engine's start is the moment to catch the first write, since the second one replaces it
    // as soon as the engine runs.
    f.engine->onStart = [&](const qs::RecordingRequest &request) { first = metaOf(request.folder); };
    record(*model);

    ASSERT_EQ(f.engine->starts.size(), 1u);
    const qs::RecordingRequest &request = f.engine->starts.front();
    EXPECT_EQ(request.sourceID, "display:1");
    EXPECT_EQ(request.microphoneID, std::optional<QString>("mic.b"));
    EXPECT_EQ(request.excludedBundleID, std::optional<QString>("app.quillstead.Quillstead"));
    EXPECT_TRUE(request.includedWindowIDs.empty());
    EXPECT_TRUE(request.hidesPointer);
    // The folder is named after the local time of the start, to the minute.
    EXPECT_EQ(QFileInfo(request.folder).fileName(),
              QLocale::c().toString(f.clock->now.toLocalTime(), "yyyy-MM-dd HH-mm"));
    EXPECT_EQ(model->recordingFolder(), std::optional<QString>(request.folder));

    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "Algebra");
    EXPECT_EQ(first->recordedAt, f.clock->now);
    EXPECT_EQ(first->duration, 0);
    EXPECT_EQ(first->state, qs::LectureMeta::State::recording);
    EXPECT_EQ(first->script, qs::CaptionScript::hindi);
    EXPECT_EQ(first->source, "Main");
    EXPECT_FALSE(first->inputLogged);
    // Checks that the optional is empty, not that it holds false: before the engine runs, nothing
    // is said about the pointer. The second write gives true and the last one false.
    EXPECT_FALSE(first->pointerHidden);
    EXPECT_EQ(first->creator, std::optional<qs::Creator>(qs::Creator(std::nullopt, "t@example.test")));

    const auto second = metaOf(request.folder);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->id, first->id);
    EXPECT_TRUE(second->inputLogged);
    EXPECT_EQ(second->pointerHidden, std::optional<bool>(true));
    EXPECT_EQ(second->state, qs::LectureMeta::State::recording);

    // Changed after the start, so the last write must take the title as it stands at the save.
    model->setLectureTitle(QStringLiteral("Geometry"));
    // Both flags are false here although the second write said true, so the last write must follow
    // what the engine reports at the stop, not what was asked for at the start.
    f.engine->result = qs::RecordingResult{42.5, false, false};
    stopAndWait(*model);
    const auto last = metaOf(request.folder);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->id, first->id);
    EXPECT_EQ(last->title, "Geometry");
    EXPECT_EQ(last->duration, 42.5);
    EXPECT_EQ(last->state, qs::LectureMeta::State::recorded);
    EXPECT_FALSE(last->inputLogged);
    EXPECT_EQ(last->pointerHidden, std::optional<bool>(false));
    EXPECT_EQ(last->recordedAt, first->recordedAt);
    EXPECT_EQ(last->creator, first->creator);

    // A successful save empties the title field for the next class; a failed one keeps it.
    EXPECT_TRUE(model->lectureTitle().isEmpty());
    EXPECT_FALSE(model->recordingFolder());
    ASSERT_TRUE(model->openLectureID());
    EXPECT_EQ(*model->openLectureID(), first->id);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::library);
    EXPECT_FALSE(model->lastRecordingFailed());
}

TEST(AppRecording, TitlesAtTheStartAndAtTheSave)
{
    struct Case {
        const char *atStart;
        const char *atSave;
        const char *first;
        const char *final;
    };
    // A title of nothing but white space counts as empty. At the start it gives "Untitled class";
    // at the save it leaves the title written at the start, so "Algebra" followed by " \n" stays
    // "Algebra".
    const Case cases[] = {
        {" \n\t ", "", "Untitled class", "Untitled class"},
        {"Algebra", "Geometry", "Algebra", "Geometry"},
        {"Algebra", " \n", "Algebra", "Algebra"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.atStart);
        RecordingFixture f;
        auto model = f.make();
        model->setLectureTitle(c.atStart);
        record(*model);
        const QString folder = *model->recordingFolder();
        EXPECT_EQ(metaOf(folder)->title, c.first);
        model->setLectureTitle(c.atSave);
        stopAndWait(*model);
        EXPECT_EQ(metaOf(folder)->title, c.final);
    }
}

TEST(AppRecording, WithoutInputMonitoringThePointerStaysInThePicture)
{
    RecordingFixture f; // input monitoring never asked; the request is refused
    auto model = f.make();
    record(*model);
    // The permission is asked for once and refused, and the recording goes on without it.
    EXPECT_EQ(f.capture->requests, std::vector<qs::CapturePermission>{qs::CapturePermission::inputMonitoring});
    EXPECT_FALSE(f.engine->starts.front().hidesPointer);
    const auto second = metaOf(*model->recordingFolder());
    EXPECT_FALSE(second->inputLogged);
    // Holds false, not an empty value: once the engine runs, the file says that the pointer is
    // visible.
    EXPECT_EQ(second->pointerHidden, std::optional<bool>(false));
}

TEST(AppRecording, TheWebcamBubbleIsIncludedOnlyForADisplay)
{
    for (const char *source : {"display:1", "window:7"}) {
        SCOPED_TRACE(source);
        RecordingFixture f;
        f.capture->states[qs::CapturePermission::camera] = qs::PermissionState::granted;
        auto model = f.make();
        model->setWebcamEnabled(true);
        model->setSelectedSourceID(QString(source));
        int asked = 0;
        // Stands in for the webcam window and gives its number as 42. For a window source the
        // count must stay at 0: the webcam isn't even asked for, rather than asked for and left
        // out of the request.
        model->showWebcam = [&]() -> QCoro::Task<std::optional<quint32>> {
            ++asked;
            co_return 42u;
        };
        record(*model);
        const bool display = QString(source).startsWith("display");
        EXPECT_EQ(asked, display ? 1 : 0);
        EXPECT_EQ(f.engine->starts.front().sourceID, source);
        EXPECT_EQ(f.engine->starts.front().includedWindowIDs,
                  display ? std::vector<std::uint32_t>{42} : std::vector<std::uint32_t>{});
    }
}

TEST(AppRecording, TheTickerCopiesTheEngineAndShowsNoLevelWhilePaused)
{
    RecordingFixture f;
    auto model = f.make();
    record(*model);
    f.engine->elapsedValue = 4.2;
    f.engine->levelValue = 0.6;
    f.engine->pen = true;
    // The values arrive with the next tick of the model's timer, so they are waited for, not read
    // at once.
    ASSERT_TRUE(waitUntil([&] { return model->elapsed() == 4.2 && model->micLevel() == 0.6 && model->penActive(); }));

    model->togglePause();
    EXPECT_TRUE(model->phase().is(Kind::paused));
    // The fake's level is still 0.6, so a level of 0 can come only from the model. Waiting for 4.3
    // makes sure that a tick has passed since the pause.
    f.engine->elapsedValue = 4.3;
    ASSERT_TRUE(waitUntil([&] { return model->elapsed() == 4.3; }));
    EXPECT_EQ(model->micLevel(), 0);

    model->togglePause();
    EXPECT_TRUE(model->phase().is(Kind::recording));
    ASSERT_TRUE(waitUntil([&] { return model->micLevel() == 0.6; }));
    EXPECT_EQ(f.engine->calls, (std::vector<QString>{"start", "pause", "resume"}));

    stopAndWait(*model);
    // The save resets the shown values and stops the timer, although the fake engine still holds
    // 4.3 and an active pen.
    EXPECT_EQ(model->elapsed(), 0);
    EXPECT_FALSE(model->penActive());
    EXPECT_FALSE(model->ticker()->isActive());
}

// Every failure of a start: its banner or toast, and nothing left on disk.
TEST(AppRecording, FailuresOfTheStart)
{
    // The function before sets up the fakes ahead of the model, and after works on the finished
    // model. Either may be empty, which is why both are tested before the call.
    struct Case {
        const char *name;
        std::function<void(RecordingFixture &)> before;
        std::function<void(AppModel &)> after;
        QString title;   // empty: no banner
        QString message; // the banner's, or the toast's
        bool engineStarted;
    };
    const QString didnt = "Recording didn't start";
    const QString needsScreen = "Quillstead needs Screen Recording permission first.";
    // The rows follow the start from its first check to the engine. A missing screen permission
    // gives a toast, the others a banner. An invalid clock date makes the first meta write fail.
    // Only in the last row is the engine called, and by then the folder and its meta file exist
    // and must be removed again.
    const Case cases[] = {
        {"simulated missing permission", {},
         [](AppModel &m) { m.setSimulated({qs::SimulatedState::permissionMissing}); }, {}, needsScreen, false},
        {"screen recording refused at the request",
         [](RecordingFixture &f) { f.capture->states[qs::CapturePermission::screenRecording] = qs::PermissionState::notAsked; },
         {}, {}, needsScreen, false},
        {"microphone not granted",
         [](RecordingFixture &f) { f.capture->states[qs::CapturePermission::microphone] = qs::PermissionState::notGranted; },
         {}, didnt, "Quillstead can't hear you. Turn on Microphone for Quillstead in Settings.", false},
        {"no capture source", [](RecordingFixture &f) { f.capture->sources.clear(); }, {}, didnt,
         "Quillstead couldn't find a screen to record. If you just allowed Screen Recording, quit Quillstead and "
         "open it again.",
         false},
        {"first meta.json not written", [](RecordingFixture &f) { f.clock->now = QDateTime(); }, {}, didnt,
         "The recording date is not a valid date.", false},
        {"engine did not start",
         [](RecordingFixture &f) { f.engine->startFails = "The display you chose is no longer available."; }, {},
         didnt, "The display you chose is no longer available.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        if (c.before)
            c.before(f);
        auto model = f.make();
        if (c.after)
            c.after(*model);
        // Some class is open beforehand, so the check for none below shows that the start closed
        // it.
        model->setOpenLectureID(QUuid::createUuid());
        const int attention = model->attention();
        model->startRecording();
        ASSERT_TRUE(finish(model->startTask()));
        EXPECT_TRUE(model->phase().is(Kind::idle));
        EXPECT_EQ(count(f.engine->calls, "start"), c.engineStarted ? 1 : 0);
        EXPECT_TRUE(f.folders().isEmpty()) << f.folders().join(", ").toStdString();
        EXPECT_FALSE(model->recordingFolder());
        EXPECT_FALSE(model->openLectureID());
        EXPECT_EQ(model->sidebar(), qs::SidebarItem::library);
        // Compared with the count from before the start, so a failure that asked for attention
        // twice would be caught.
        EXPECT_EQ(model->attention(), attention + 1);
        if (c.title.isEmpty()) {
            ASSERT_TRUE(model->toast());
            EXPECT_EQ(model->toast()->text, c.message);
            EXPECT_EQ(model->toast()->kind, qs::ToastKind::error);
            EXPECT_FALSE(model->lastRecordingFailed());
        } else {
            EXPECT_TRUE(model->lastRecordingFailed());
            EXPECT_EQ(model->failureTitle(), c.title);
            EXPECT_EQ(model->failureMessage(), c.message);
        }
    }
}

// The parent of the chosen folder is a plain file, so no folder can be made inside it. This
// failure comes inside startRecording itself, so the phase is idle again without any waiting.
TEST(AppRecording, AFolderThatCannotBeCreatedNamesTheSettingAsWritten)
{
    RecordingFixture f;
    auto model = f.make();
    qstest::writeFile(f.dir.filePath("occupied"), "a file, not a folder");
    const QString setting = f.dir.filePath("occupied/Library");
    model->setOutputFolder(setting);
    model->startRecording();
    EXPECT_TRUE(model->phase().is(Kind::idle));
    EXPECT_EQ(model->failureTitle(), "Recording didn't start");
    EXPECT_EQ(model->failureMessage(),
              "Quillstead couldn't create a folder in " + setting + ". Choose another folder in Settings.");
    EXPECT_TRUE(f.engine->calls.empty());
}

TEST(AppRecording, ASecondMetaWriteThatFailsLetsTheRecordingGoOn)
{
    RecordingFixture f;
    auto model = f.make();
    // A folder in the place of "meta.json" makes the second write fail.
    f.engine->onStart = [](const qs::RecordingRequest &request) {
        // The engine's start falls between the first write and the second, so the first succeeds
        // and the second finds a folder where its file should go.
        const QString meta = QDir(request.folder).filePath("meta.json");
        QFile::remove(meta);
        QDir().mkpath(meta + "/keep");
    };
    record(*model);
    // The failed write isn't shown to the user at all: no banner and no call for attention.
    EXPECT_FALSE(model->lastRecordingFailed());
    EXPECT_EQ(model->attention(), 0);
    EXPECT_TRUE(QFileInfo(QDir(*model->recordingFolder()).filePath("meta.json")).isDir());
}

// Every failure of a save: the banner, what stays on disk and what "meta.json" says.
TEST(AppRecording, FailuresOfTheSave)
{
    struct Case {
        const char *name;
        std::function<void(RecordingFixture &, const QString &folder)> during;
        bool folderKept;
        QString title;
        // Empty where the wording isn't fixed by the test; then it is enough that there is some
        // message.
        QString message;
    };
    const QString wasnt = "Recording wasn't saved";
    // What counts is whether there is a movie with content. If it is empty or missing, the folder
    // is removed; otherwise it stays, even though the stop failed. In the last row the stop
    // succeeds, but a duration that is not a number can't be written to the meta file, so the
    // movie is kept and the save still counts as failed.
    const Case cases[] = {
        {"stop failed after the movie had content",
         [](RecordingFixture &f, const QString &) { f.engine->stopFails = "The movie couldn't be finished."; }, true,
         wasnt, "The movie couldn't be finished."},
        {"stop failed before any picture",
         [](RecordingFixture &f, const QString &folder) {
             f.engine->stopFails = "Nothing was recorded.";
             QFile::resize(QDir(folder).filePath("original.mov"), 0);
         },
         false, wasnt, "Nothing was recorded."},
        {"stop failed and there is no movie",
         [](RecordingFixture &f, const QString &folder) {
             f.engine->stopFails = "Nothing was recorded.";
             QFile::remove(QDir(folder).filePath("original.mov"));
         },
         false, wasnt, "Nothing was recorded."},
        {"final meta.json not written",
         [](RecordingFixture &f, const QString &) { f.engine->result.duration = std::nan(""); }, true, wasnt, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        auto model = f.make();
        model->setLectureTitle("Algebra");
        record(*model);
        const QString folder = *model->recordingFolder();
        // Runs while the recording is under way, because the movie file must exist before it can
        // be emptied or removed.
        c.during(f, folder);
        model->setLectureTitle("Typed while recording");
        stopAndWait(*model);
        EXPECT_TRUE(model->lastRecordingFailed());
        EXPECT_EQ(model->failureTitle(), c.title);
        if (!c.message.isEmpty())
            EXPECT_EQ(model->failureMessage(), c.message);
        else
            EXPECT_FALSE(model->failureMessage().isEmpty());
        EXPECT_EQ(QFileInfo::exists(folder), c.folderKept);
        if (c.folderKept) {
            const auto meta = metaOf(folder);
            ASSERT_TRUE(meta);
            // The file is still as the start left it, with state recording, duration 0 and the
            // first title, so a kept folder can be told from a finished class.
            EXPECT_EQ(meta->state, qs::LectureMeta::State::recording);
            EXPECT_EQ(meta->duration, 0);
            EXPECT_EQ(meta->title, "Algebra");
        }
        // The title typed during the recording isn't lost with the failed save, but it doesn't
        // reach the meta file either.
        EXPECT_EQ(model->lectureTitle(), "Typed while recording");
        EXPECT_FALSE(model->openLectureID());
        EXPECT_FALSE(model->recordingFolder());
        EXPECT_TRUE(model->jobs().empty());
    }
}

TEST(AppRecording, AMetaFileUnreadableAfterTheStopIsWrittenAgainAndTheClassAppears)
{
    RecordingFixture f;
    auto model = f.make();
    record(*model);
    const QString folder = *model->recordingFolder();
    // Spoils the file while recording, so the save can't build on what the start had written.
    qstest::writeFile(QDir(folder).filePath("meta.json"), "{ not json");
    stopAndWait(*model);
    EXPECT_FALSE(model->lastRecordingFailed());
    const auto meta = metaOf(folder);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
    ASSERT_TRUE(model->openLectureID());
    // The id is taken from the rewritten file; the test doesn't ask for it to be the one from
    // before.
    EXPECT_EQ(*model->openLectureID(), meta->id);
    EXPECT_TRUE(model->store()->lecture(meta->id));
}

// Nobody calls stopRecording here. The model must save by itself, show a banner although the save
// succeeded, and leave the class in the library without opening it.
TEST(AppRecording, AnEngineThatStopsByItselfIsSavedButNotOpened)
{
    struct Case {
        const char *name;
        bool paused;
        bool simulated;
        QString message;
    };
    const Case cases[] = {
        {"while recording", false, false, "The screen you were recording was disconnected."},
        {"while paused", true, false, "The screen you were recording was disconnected."},
        {"simulated from the debug menu", false, true, "Simulated from the Debug menu."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingFixture f;
        auto model = f.make();
        record(*model);
        const QString folder = *model->recordingFolder();
        if (c.paused)
            model->togglePause();
        if (c.simulated) {
            model->setSimulated({qs::SimulatedState::recordingFailed});
            f.engine->elapsedValue = 3;
        } else {
            f.engine->stopByItself(c.message);
        }
        // The save starts on its own some time after the engine's message, so the task may not
        // exist yet and is tested for null first.
        ASSERT_TRUE(waitUntil([&] { return model->saveTask() && model->saveTask()->isFinished(); }));
        EXPECT_TRUE(model->phase().is(Kind::idle));
        EXPECT_EQ(model->failureTitle(), "Recording stopped unexpectedly");
        EXPECT_EQ(model->failureMessage(), c.message + " We saved everything up to that moment.");
        EXPECT_TRUE(model->lastRecordingFailed());
        EXPECT_FALSE(model->openLectureID());
        const auto meta = metaOf(folder);
        ASSERT_TRUE(meta);
        EXPECT_EQ(meta->state, qs::LectureMeta::State::recorded);
        EXPECT_TRUE(model->store()->lecture(meta->id));
        // The engine has ended by itself, yet the save still goes through one stop, and not more
        // than one.
        EXPECT_EQ(count(f.engine->calls, "stop"), 1);
    }
}

TEST(AppRecording, ATranscriptIsQueuedOnlyWhenTheModelIsOnDisk)
{
    for (bool onDisk : {true, false}) {
        SCOPED_TRACE(onDisk ? "on disk" : "not on disk");
        RecordingFixture f;
        if (onDisk)
            f.transcriber->downloaded.insert(qs::repositoryName(qs::WhisperModel::largeV3));
        // This model is there in both runs, so the second run shows that having some other model
        // on disk isn't enough.
        f.transcriber->downloaded.insert(qs::repositoryName(qs::WhisperModel::small));
        auto model = f.make();
        record(*model);
        stopAndWait(*model);
        ASSERT_TRUE(model->openLectureID());
        // Jobs are kept by the id of their class, and a saved recording is opened, so the open
        // class gives the key.
        const auto job = model->jobs().find(*model->openLectureID());
        EXPECT_EQ(job != model->jobs().end(), onDisk);
        if (job != model->jobs().end())
            EXPECT_EQ(job->second.kind, qs::TranscriptionJob::Kind::transcript);
    }
}

TEST(AppRecording, SavingWithSampleDataShownSwitchesToTheRealLibrary)
{
    RecordingFixture f;
    auto model = f.make();
    model->setShowsSampleData(true);
    // Makes sure the samples are really shown; otherwise the switch checked below would prove
    // nothing.
    ASSERT_FALSE(model->store()->lectures().isEmpty());
    record(*model);
    const QString folder = *model->recordingFolder();
    EXPECT_FALSE(metaOf(folder)->creator) << "no creator while sample data is shown";
    stopAndWait(*model);
    EXPECT_FALSE(model->showsSampleData());
    // Just the new recording: the samples are gone from the store, not mixed with it.
    ASSERT_EQ(model->store()->lectures().size(), 1);
    EXPECT_EQ(model->store()->lectures().first().folder, std::optional<QString>(folder));
    EXPECT_EQ(model->openLectureID(), std::optional<QUuid>(model->store()->lectures().first().id));
}

// The model is destroyed while its start is still waiting for the capture fake. The task must then
// end without touching the model and without starting the engine.
TEST(AppRecording, TheModelGoingAwayDuringAStartLeavesNoDanglingWork)
{
    RecordingFixture f;
    f.capture->delay = std::chrono::milliseconds(20);
    auto model = f.make();
    model->startRecording();
    // The handle is copied out first, since the model can't be asked for it after the reset and
    // the task must still be waited for.
    const auto task = model->startTask();
    model.reset();
    ASSERT_TRUE(finish(task));
    EXPECT_TRUE(f.engine->calls.empty());
}
