/*
 * Checks how the app model takes permissions, sources, microphones, free disk space and the input
 * level from its surroundings, and when it announces a change. The tests change the fakes behind a
 * ModelFixture and then have the model read again; one test uses the live capture environment
 * instead. Permissions and lists change in the model only after a refresh, while the system's
 * default microphone is looked up at the time of asking. Listing sources and asking for permission
 * run as tasks, so a test waits for them before it checks the result.
 */
#include "app_fakes.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QSignalSpy>
#include <QTimer>

using namespace qs;
using namespace apptest;

TEST(AppModelCapture, PermissionsArePublishedOnlyOnChange)
{
    ModelFixture f;
    auto model = f.make();
    QSignalSpy spy(model.get(), &AppModel::permissionsChanged);
    // Building the model has already read the states, so these two refreshes find nothing new and
    // must stay silent.
    model->refreshPermissions();
    model->refreshPermissions();
    EXPECT_EQ(spy.count(), 0);

    f.capture->states[CapturePermission::inputMonitoring] = PermissionState::granted;
    model->refreshPermissions();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->permission(CapturePermission::inputMonitoring), PermissionState::granted);
    model->refreshPermissions();
    EXPECT_EQ(spy.count(), 1);

    // A permission with no entry in the map reads as not asked, so an empty map is a valid state.
    model->setPermissions({});
    EXPECT_EQ(model->permission(CapturePermission::camera), PermissionState::notAsked);
}

TEST(AppModelCapture, RefreshListsSourcesAlwaysAndMicrophonesOnChange)
{
    ModelFixture f;
    auto model = f.make();
    EXPECT_TRUE(model->sources().isEmpty()); // until the first listing
    QSignalSpy sources(model.get(), &AppModel::sourcesChanged);
    QSignalSpy microphones(model.get(), &AppModel::microphonesChanged);
    // Building the model reads the free space too, so the refreshes are counted from here.
    const int reads = f.freeBytesCalls;

    QCoro::waitFor(model->refreshSources());
    QCoro::waitFor(model->refreshSources());
    EXPECT_EQ(model->sources(), f.capture->sources);
    // The second listing equals the first and is announced all the same, while the unchanged
    // microphones are not announced at all.
    EXPECT_EQ(sources.count(), 2);
    EXPECT_EQ(microphones.count(), 0);
    EXPECT_EQ(f.freeBytesCalls, reads + 2);

    f.capture->microphones.removeFirst();
    QCoro::waitFor(model->refreshSources());
    EXPECT_EQ(microphones.count(), 1);
    EXPECT_EQ(model->microphones(), f.capture->microphones);
}

TEST(AppModelCapture, WithoutScreenAccessEveryRefreshEmptiesTheSources)
{
    ModelFixture f;
    auto model = f.make();
    QCoro::waitFor(model->refreshSources());
    ASSERT_FALSE(model->sources().isEmpty());

    f.capture->states[CapturePermission::screenRecording] = PermissionState::notGranted;
    f.capture->microphones.append(MicrophoneInfo{"mic.d", "Mic D"});
    // Taken before the refresh, to show below that without screen access the sources are emptied
    // without being listed. The microphones are still read, so Mic D arrives.
    const int listings = f.capture->sourceListings;
    QCoro::waitFor(model->refreshSources());
    EXPECT_TRUE(model->sources().isEmpty());
    EXPECT_EQ(model->microphones(), f.capture->microphones);
    EXPECT_EQ(f.capture->sourceListings, listings);
    EXPECT_EQ(model->currentSource(), std::nullopt);
    EXPECT_TRUE(model->needsScreenPermission());
}

TEST(AppModelCapture, CurrentSourceFallsBackToTheFirst)
{
    ModelFixture f;
    auto model = f.make();
    QCoro::waitFor(model->refreshSources());
    struct Case {
        std::optional<QString> selected;
        QString expected;
    };
    // The choice counts only while its source is listed: "window:7" is found and used, but
    // "window:99" is not, so the first source, "display:1", is current.
    for (const Case &c : std::vector<Case>{{std::nullopt, "display:1"}, {"window:7", "window:7"}, {"window:99", "display:1"}}) {
        SCOPED_TRACE(c.selected.value_or("none").toStdString());
        model->setSelectedSourceID(c.selected);
        ASSERT_TRUE(model->currentSource());
        EXPECT_EQ(model->currentSource()->id, c.expected);
    }
    // The choice stays stored while its source is gone.
    EXPECT_EQ(f.stored("sourceID").toString(), "window:99");
    // With nothing listed there is no first source to fall back to, so the result is empty even
    // though a choice is stored.
    model->setSources({});
    EXPECT_EQ(model->currentSource(), std::nullopt);
}

TEST(AppModelCapture, CurrentMicrophoneFallsBackToTheSystemDefaultThenTheFirst)
{
    ModelFixture f;
    auto model = f.make();
    model->chooseMicrophone("mic.c");
    EXPECT_EQ(model->currentMicrophone()->id, "mic.c");

    // Unplugged: the system default, else the first.
    f.capture->microphones = {{"mic.a", "Mic A"}, {"mic.b", "Mic B"}};
    QCoro::waitFor(model->refreshSources());
    EXPECT_EQ(model->currentMicrophone()->id, "mic.b");
    // No refresh is needed after this: the default is looked up again at the next call.
    f.capture->defaultMicrophone = std::nullopt;
    EXPECT_EQ(model->currentMicrophone()->id, "mic.a");
    // A default that isn't in the list is passed over as if there were none.
    f.capture->defaultMicrophone = "mic.gone";
    EXPECT_EQ(model->currentMicrophone()->id, "mic.a");

    // Plugged back in: current again without a new choice.
    f.capture->microphones.append(MicrophoneInfo{"mic.c", "Mic C"});
    QCoro::waitFor(model->refreshSources());
    // The fallback never replaced the stored choice, which is why mic.c can come back by itself.
    EXPECT_EQ(model->selectedMicID(), std::optional<QString>("mic.c"));
    EXPECT_EQ(model->currentMicrophone()->id, "mic.c");

    model->setMicrophones({});
    EXPECT_EQ(model->currentMicrophone(), std::nullopt);
}

TEST(AppModelCapture, DiskAlmostFullBelowFiveGigabytes)
{
    struct Case {
        std::optional<qint64> free;
        qint64 published;
        bool almostFull;
    };
    // The limit itself still counts as enough: 5'000'000'000 is not almost full, one byte less is.
    const std::vector<Case> cases{
        {5'000'000'000, 5'000'000'000, false},
        {4'999'999'999, 4'999'999'999, true},
        {std::nullopt, 3'200'000'000, true}, // unreadable: the start value stays
        {0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.free ? std::to_string(*c.free) : "unreadable");
        // Each case needs its own model, because the reading under test is the one made while it
        // is built.
        ModelFixture f;
        f.freeBytes = c.free;
        auto model = f.make();
        EXPECT_EQ(model->freeDiskBytes(), c.published);
        EXPECT_EQ(model->isDiskAlmostFull(), c.almostFull);
    }

    ModelFixture f;
    auto model = f.make();
    EXPECT_FALSE(model->isDiskAlmostFull());
    // A simulated state wins over the real reading, which is still 7'000'000'000 here.
    model->setSimulated({SimulatedState::diskAlmostFull});
    EXPECT_TRUE(model->isDiskAlmostFull());
    f.freeBytes = std::nullopt;
    // A failed reading keeps the last good value and does not return to the start value.
    model->updateFreeSpace();
    EXPECT_EQ(model->freeDiskBytes(), 7'000'000'000);
}

TEST(AppModelCapture, AllowAsksOnlyWhatWasNeverAsked)
{
    ModelFixture f;
    auto model = f.make();
    f.capture->grants = true;
    const auto task = model->allow(CapturePermission::inputMonitoring);
    // A task comes back only when a question is really asked; when the settings page is opened
    // instead, the result is null.
    ASSERT_TRUE(task);
    ASSERT_TRUE(finish(task));
    EXPECT_EQ(f.capture->requests, std::vector{CapturePermission::inputMonitoring});
    EXPECT_EQ(model->permission(CapturePermission::inputMonitoring), PermissionState::granted);
    EXPECT_EQ(model->sources(), f.capture->sources); // the lists were refreshed too
    EXPECT_TRUE(f.settingsOpened.empty());

    // Answered before (granted or refused): the settings page instead.
    f.capture->states[CapturePermission::camera] = PermissionState::notGranted;
    EXPECT_EQ(model->allow(CapturePermission::camera), nullptr);
    EXPECT_EQ(model->allow(CapturePermission::screenRecording), nullptr);
    EXPECT_EQ(f.settingsOpened, (std::vector{CapturePermission::camera, CapturePermission::screenRecording}));
    // Still just the input monitoring request from above; neither later call asked anything.
    EXPECT_EQ(f.capture->requests.size(), 1u);
    EXPECT_FALSE(model->toast());

    // A desktop without such a page gets the help text.
    f.desktopHasSettings = false;
    model->allow(CapturePermission::camera);
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, Permissions::settingsPage(CapturePermission::camera).helpText);
    EXPECT_EQ(model->toast()->kind, ToastKind::info);
}

TEST(AppModelCapture, PanelLevelTimer)
{
    ModelFixture f;
    auto model = f.make();
    model->chooseMicrophone("mic.c"); // panel closed: no metering
    EXPECT_TRUE(f.meter->starts.empty());

    // Opening an open panel starts the meter again but keeps to one timer, so the starts below are
    // two and the timers one.
    model->panelDidOpen();
    model->panelDidOpen();
    ASSERT_TRUE(model->panelTimer());
    EXPECT_EQ(model->findChildren<QTimer *>().size(), 1);
    EXPECT_EQ(model->panelTimer()->interval(), 100);
    EXPECT_TRUE(model->panelTimer()->isActive());
    EXPECT_EQ(f.meter->starts, (std::vector<std::optional<QString>>{QString("mic.c"), QString("mic.c")}));
    ASSERT_TRUE(finish(model->panelRefreshTask()));
    EXPECT_EQ(model->sources(), f.capture->sources);

    f.meter->value = 0.3;
    // The level reaches the model through the panel's timer, so it has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->micLevel() == 0.3; }, 2000));

    // While recording, the recording ticker owns the level.
    model->setPhase(RecordingPhase::recording());
    f.meter->value = 0.9;
    // Long enough for three ticks of the 100 ms timer, so a level that stays at 0.3 was held back
    // and not merely late.
    QTest::qWait(350);
    EXPECT_EQ(model->micLevel(), 0.3);
    model->setPhase(RecordingPhase::idle());
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->micLevel() == 0.9; }, 2000));

    model->chooseMicrophone("mic.a");
    EXPECT_EQ(f.meter->starts.back(), std::optional<QString>("mic.a"));

    model->panelDidClose();
    EXPECT_EQ(model->panelTimer(), nullptr);
    EXPECT_TRUE(model->findChildren<QTimer *>().isEmpty());
    EXPECT_FALSE(f.meter->running);
    // With the panel closed a new choice must not start the meter, or the microphone would be open
    // with nobody watching the level.
    const auto starts = f.meter->starts.size();
    model->chooseMicrophone("mic.b");
    EXPECT_EQ(f.meter->starts.size(), starts);
}

TEST(AppModelCapture, PanelMetersTheSystemDefaultWithoutMicrophones)
{
    ModelFixture f;
    // Cleared before the model is built, since building it lists the microphones. The meter is
    // then started without an ID.
    f.capture->microphones.clear();
    auto model = f.make();
    model->panelDidOpen();
    EXPECT_EQ(f.meter->starts, (std::vector<std::optional<QString>>{std::nullopt}));
    model->panelDidClose();
    EXPECT_EQ(f.meter->stops, 1);
}

TEST(AppModelCapture, PanelMetersTheSoundServersMicrophone)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the test environment";
    QTemporaryDir dir;
    AppModel::Collaborators c;
    // The engine stays a fake, as only the capture side is tested against the real system.
    c.engine = std::make_shared<FakeEngine>();
    c.environment = CaptureEnvironment::live();
    c.defaults = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    AppModel model(std::move(c));
    ASSERT_EQ(model.currentMicrophone()->id, "qs_mic");

    // The virtual microphone hears silence, so the meter falls from its start value to 0.
    model.panelDidOpen();
    ASSERT_TRUE(finish(model.panelRefreshTask()));
    ASSERT_FALSE(model.sources().isEmpty());
    EXPECT_TRUE(model.sources().first().id.startsWith("display:"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model.micLevel() < 0.05; }, 3000)) << model.micLevel();
    model.panelDidClose();
    EXPECT_EQ(model.panelTimer(), nullptr);
}

TEST(AppModelCapture, WorkOutlivingTheModelDoesNothing)
{
    ModelFixture f;
    // The delay keeps the requests and the refresh unfinished at the moment the model goes.
    f.capture->delay = std::chrono::milliseconds(30);
    auto model = f.make();
    QPointer<AppModel> watch(model.get());
    model->setWebcamEnabled(true); // the camera request is under way
    const auto allowing = model->allow(CapturePermission::inputMonitoring);
    model->panelDidOpen();
    // Fetched now, because the model can't be asked for it after the reset; the handle outlives
    // the model.
    const auto refreshing = model->panelRefreshTask();
    model.reset();
    ASSERT_TRUE(finish(allowing));
    ASSERT_TRUE(finish(refreshing));
    // The webcam's own camera request has no handle here, so the wait outlasts its 30 ms delay.
    QTest::qWait(80);
    EXPECT_FALSE(watch);
    // The camera and input monitoring: both requests had gone out before the model went.
    EXPECT_EQ(f.capture->requests.size(), 2u);
    EXPECT_TRUE(f.settingsOpened.empty()); // the refused camera found no model to act on
}

TEST(AppModelCapture, StateMayChangeWhileSourcesAreListed)
{
    ModelFixture f;
    f.capture->delay = std::chrono::milliseconds(30);
    auto model = f.make();
    auto refresh = TaskHandle::start([&](TaskHandle &) { return model->refreshSources(); });
    // Shows that the listing is still under way; otherwise the choice below would not fall in the
    // middle of it.
    EXPECT_FALSE(refresh->isFinished());
    model->chooseMicrophone("mic.a"); // the GUI thread stays free meanwhile
    ASSERT_TRUE(finish(refresh));
    EXPECT_EQ(model->sources(), f.capture->sources);
    EXPECT_EQ(model->selectedMicID(), std::optional<QString>("mic.a"));
}
