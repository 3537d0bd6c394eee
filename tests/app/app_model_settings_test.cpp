/*
 * Checks how settings travel between the settings file and the app model, and what the model does
 * when one is assigned. A test puts values into the fixture's file before it builds the model,
 * because they are read and checked at that moment; later assignments are checked and written back
 * one by one. A model made with false shows samples and saves only the onboarding flag, while a
 * live one uses the file, the library folder and the permissions. The last tests cover the
 * engine's unexpected stop, toasts and opening a lecture, which also work on a live model.
 */
#include "app_fakes.h"

#include "accounts/server_access_provider.h"
#include "library/lecture_folders.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>

#include <cmath>

using namespace qs;
using namespace apptest;

TEST(AppModelSample, WritesNothingButOnboardingAndShowsTheSamples)
{
    ModelFixture f;
    auto model = f.make(false);

    EXPECT_FALSE(model->isLive());
    // The samples are made from the current time, which moves on between the two calls, so only
    // their number is compared.
    EXPECT_EQ(model->store()->lectures().size(), LectureStore::sampleLectures(QDateTime::currentDateTime()).size());
    EXPECT_FALSE(model->store()->lectures().isEmpty());
    EXPECT_EQ(model->sources(), CaptureEnvironment::sampleSources());
    EXPECT_EQ(model->microphones(), CaptureEnvironment::sampleMicrophones());
    EXPECT_EQ(model->permissions(), CaptureEnvironment::samplePermissions());
    EXPECT_EQ(model->selectedSourceID(), std::optional<QString>("sample:0"));
    EXPECT_EQ(model->selectedMicID(), std::optional<QString>(CaptureEnvironment::sampleMicrophones().first().id));
    EXPECT_DOUBLE_EQ(model->micLevel(), 0.55);
    EXPECT_EQ(model->freeDiskBytes(), 3'200'000'000);

    // Settings change, but nothing reaches the disk.
    model->setOutputFolder(f.dir.filePath("elsewhere"));
    model->setSpeedUpFactor(3);
    model->setCountdownEnabled(false);
    model->setSelectedSourceID(std::nullopt);
    model->setBasicNotesOnly(true);
    // On a live model this same call asks for the camera; here it must ask nothing.
    model->setWebcamEnabled(true);
    EXPECT_TRUE(f.capture->requests.empty());
    EXPECT_TRUE(f.storedKeys().isEmpty());

    // The sample library stays: no scan, no free-space reading.
    const auto lectures = model->store()->lectures();
    // On a live model this would scan the folder, and the samples would be lost.
    model->reloadLibrary();
    EXPECT_EQ(model->store()->lectures(), lectures);
    EXPECT_EQ(f.freeBytesCalls, 0);

    // The one setting a sample model does save, so the stored keys go from none to just this one.
    model->setOnboardingComplete(true);
    EXPECT_EQ(f.storedKeys(), QStringList{"onboardingComplete"});
    // The ini format keeps text, so a stored bool is compared as the string "true" here and in the
    // tests below.
    EXPECT_EQ(f.stored("onboardingComplete").toString(), "true");
}

TEST(AppModelSample, KeepsSampleCaptureStateAndIgnoresRefreshes)
{
    ModelFixture f;
    auto model = f.make(false);
    QSignalSpy sources(model.get(), &AppModel::sourcesChanged);
    QSignalSpy microphones(model.get(), &AppModel::microphonesChanged);
    QSignalSpy permissions(model.get(), &AppModel::permissionsChanged);

    // The spies were attached after building, so a signal counted below could only come from these
    // three calls.
    QCoro::waitFor(model->refreshSources());
    model->panelDidOpen();
    model->refreshPermissions();
    EXPECT_EQ(sources.count(), 0);
    EXPECT_EQ(microphones.count(), 0);
    EXPECT_EQ(permissions.count(), 0);
    EXPECT_EQ(model->panelTimer(), nullptr);
    EXPECT_TRUE(f.meter->starts.empty());
    EXPECT_EQ(f.capture->sourceListings, 0);

    EXPECT_EQ(model->permission(CapturePermission::screenRecording), PermissionState::granted);
    EXPECT_EQ(model->permission(CapturePermission::microphone), PermissionState::granted);
    EXPECT_EQ(model->permission(CapturePermission::inputMonitoring), PermissionState::notAsked);
    EXPECT_EQ(model->permission(CapturePermission::camera), PermissionState::notAsked);

    // The camera was never asked for, yet a sample model asks nothing: it goes straight to the
    // settings page, as a live one does after an answer.
    EXPECT_EQ(model->allow(CapturePermission::camera), nullptr);
    EXPECT_EQ(f.settingsOpened, std::vector{CapturePermission::camera});
    EXPECT_TRUE(f.capture->requests.empty());

    EXPECT_FALSE(model->needsScreenPermission());
    // The sample's 3'200'000'000 free bytes are below the limit of a live model, but here only the
    // simulated state makes the disk count as almost full.
    EXPECT_FALSE(model->isDiskAlmostFull());
    model->setSimulated({SimulatedState::permissionMissing, SimulatedState::diskAlmostFull});
    EXPECT_TRUE(model->needsScreenPermission());
    EXPECT_TRUE(model->isDiskAlmostFull());
}

TEST(AppModelSample, OnboardingStartsFromTheGivenValueElseTheStoredOne)
{
    ModelFixture f;
    // With no start value given, the model takes the stored one.
    f.store_("onboardingComplete", true);
    EXPECT_TRUE(f.make(false)->onboardingComplete());

    qs::AppModel::Collaborators c;
    c.onboardingComplete = false;
    c.environment = FakeCapture::environment(f.capture);
    c.defaults = f.settings;
    // The file still holds true from above, so false can only come from the given value.
    AppModel given(std::move(c));
    EXPECT_FALSE(given.onboardingComplete());
    EXPECT_EQ(f.stored("onboardingComplete").toString(), "true"); // the start value isn't written back
}

TEST(AppModelLive, FirstLaunchWritesOnlyWebcamAndBasicNotes)
{
    ModelFixture f;
    auto model = f.make();

    EXPECT_TRUE(model->isLive());
    // These two are written back while the model is built, even when they are unchanged. The other
    // settings get a key only when they are assigned, so a later change of a default still reaches
    // users who never chose a value.
    EXPECT_EQ(f.storedKeys(), (QStringList{"basicNotesOnly", "webcam"}));
    EXPECT_EQ(f.stored("basicNotesOnly").toString(), "false");
    EXPECT_EQ(f.stored("webcam").toString(), "false");

    EXPECT_EQ(model->defaultScript(), CaptionScript::hinglish);
    EXPECT_EQ(model->outputFolder(), LibraryLocation::defaultSetting());
    EXPECT_TRUE(model->countdownEnabled());
    EXPECT_FALSE(model->webcamEnabled());
    EXPECT_EQ(model->recordShortcut(), RecordShortcut::standard());
    EXPECT_EQ(model->selectedSourceID(), std::nullopt);
    EXPECT_EQ(model->selectedMicID(), std::nullopt);
    EXPECT_EQ(model->whisperModel(), WhisperModel::largeV3);
    EXPECT_DOUBLE_EQ(model->speedUpFactor(), 2.0);
    EXPECT_DOUBLE_EQ(model->captionSize(), 1.0);
    EXPECT_TRUE(model->burnInCaptions());
    EXPECT_TRUE(model->cutFillers());

    // Connecting empties the samples, lists the microphones and reads the permissions.
    EXPECT_TRUE(model->sources().isEmpty());
    EXPECT_EQ(model->microphones(), f.capture->microphones);
    EXPECT_EQ(model->permissions(), f.capture->states);
    EXPECT_TRUE(model->store()->lectures().isEmpty());
    // The library's root is the expanded path, not the setting as it is written, which may begin
    // with "~".
    EXPECT_EQ(model->store()->root(), std::optional<QString>(model->outputURL()));
    // The fixture's reading has replaced the start value of 3'200'000'000.
    EXPECT_EQ(model->freeDiskBytes(), 7'000'000'000);
}

TEST(AppModelLive, EveryAssignmentIsWrittenUnderItsKey)
{
    ModelFixture f;
    auto model = f.make();
    model->setDefaultScript(CaptionScript::hindi);
    model->setCountdownEnabled(false);
    model->setSelectedSourceID(QStringLiteral("display:1"));
    model->setSelectedMicID(QStringLiteral("mic.c"));
    model->setWhisperModel(WhisperModel::small);
    model->setSpeedUpFactor(3.5);
    model->setCaptionSize(1.5);
    model->setBurnInCaptions(false);
    model->setCutFillers(false);
    model->setRecordShortcut(RecordShortcut(0x74, RecordShortcut::commandKey | RecordShortcut::shiftKey, "T"));
    // The last three are taken like the others but must leave no key behind, which the loop below
    // checks.
    model->setTypeScale(1.3);
    model->setLaunchAtLogin(true);
    model->setIsEditingShortcut(true);

    EXPECT_EQ(f.stored("captionScript").toString(), "hindi");
    EXPECT_EQ(f.stored("countdown").toString(), "false");
    EXPECT_EQ(f.stored("sourceID").toString(), "display:1");
    EXPECT_EQ(f.stored("microphoneID").toString(), "mic.c");
    EXPECT_EQ(f.stored("whisperModel").toString(), "small");
    EXPECT_DOUBLE_EQ(f.stored("speedUpFactor").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(f.stored("captionSize").toDouble(), 1.5);
    EXPECT_EQ(f.stored("burnInCaptions").toString(), "false");
    EXPECT_EQ(f.stored("cutFillers").toString(), "false");
    // The shortcut is stored as JSON and compared after parsing, so the order of its keys in the
    // file doesn't matter.
    const QJsonDocument shortcut = QJsonDocument::fromJson(f.stored("recordShortcut").toByteArray());
    EXPECT_EQ(RecordShortcut::fromJson(shortcut.object()),
              RecordShortcut(0x74, RecordShortcut::commandKey | RecordShortcut::shiftKey, "T"));
    for (const char *unstored : {"typeScale", "launchAtLogin", "isEditingShortcut"})
        EXPECT_FALSE(f.storedKeys().contains(unstored)) << unstored;

    // None removes the key; the next launch starts with none.
    model->setSelectedSourceID(std::nullopt);
    EXPECT_FALSE(f.storedKeys().contains("sourceID"));

    // A second launch reads every value back.
    model.reset();
    // Built on the same settings as the first model, which is gone by now, so the values can only
    // come from what was stored.
    auto again = f.make();
    EXPECT_EQ(again->defaultScript(), CaptionScript::hindi);
    EXPECT_FALSE(again->countdownEnabled());
    // The key was removed above, so the "display:1" assigned earlier must not return.
    EXPECT_EQ(again->selectedSourceID(), std::nullopt);
    EXPECT_EQ(again->selectedMicID(), std::optional<QString>("mic.c"));
    EXPECT_EQ(again->whisperModel(), WhisperModel::small);
    EXPECT_DOUBLE_EQ(again->speedUpFactor(), 3.5);
    EXPECT_DOUBLE_EQ(again->captionSize(), 1.5);
    EXPECT_FALSE(again->burnInCaptions());
    EXPECT_FALSE(again->cutFillers());
    EXPECT_EQ(again->recordShortcut(), RecordShortcut(0x74, RecordShortcut::commandKey | RecordShortcut::shiftKey, "T"));
    // Assigned as 1.3 in the first model but never stored, so the second starts from the default
    // again.
    EXPECT_DOUBLE_EQ(again->typeScale(), 1.0);
}

// Equal values are not filtered out: 2.0 is already the default, and both assignments must still
// be announced.
TEST(AppModelLive, SettingsAnnounceEveryAssignment)
{
    ModelFixture f;
    auto model = f.make();
    QSignalSpy spy(model.get(), &AppModel::speedUpFactorChanged);
    model->setSpeedUpFactor(2.0);
    model->setSpeedUpFactor(2.0);
    EXPECT_EQ(spy.count(), 2);
}

// Each scan announces the lectures once and reads the free space once, so both counts must agree.
// A stored folder equal to the default costs no second scan; only a different one brings the count
// to 2.
TEST(AppModelLive, StoredFolderScansOnceWhenDefaultTwiceOtherwise)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        int scans;
    };
    QTemporaryDir other;
    const QString otherFolder = other.filePath("Library");
    const std::vector<Case> cases{
        {"no key", std::nullopt, 1},
        {"the default", LibraryLocation::defaultSetting(), 1},
        {"another folder", otherFolder, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        if (c.stored)
            f.store_("outputFolder", *c.stored);
        // The store is made here, ahead of the model, so that the spy is listening before the
        // scans that happen while the model is built.
        f.store = std::make_shared<LectureStore>(QList<Lecture>());
        QSignalSpy scans(f.store.get(), &LectureStore::lecturesChanged);
        auto model = f.make();
        EXPECT_EQ(scans.count(), c.scans);
        EXPECT_EQ(f.freeBytesCalls, c.scans);
        EXPECT_EQ(model->outputFolder(), c.stored.value_or(LibraryLocation::defaultSetting()));
        // Whatever the number of scans, the library must end on the folder that the setting names.
        EXPECT_EQ(model->store()->root(), LibraryLocation::expand(model->outputFolder()));
    }
}

TEST(AppModelLive, TheLibraryComesFromTheChosenFolder)
{
    ModelFixture f;
    const QString library = f.dir.filePath("Library");
    const QString a = LectureFolders::create(library, QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    const QString b = LectureFolders::create(library, QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
    for (const QString &folder : {a, b}) {
        // Both folders get their metadata and a movie before the model is pointed at the library,
        // because assigning the folder is what scans it.
        LectureMeta meta;
        meta.id = QUuid::createUuid();
        meta.title = QFileInfo(folder).fileName();
        meta.recordedAt = QDateTime::currentDateTime();
        meta.state = LectureMeta::State::recorded;
        LectureFolders::write(meta, folder);
        qstest::writeFile(QDir(folder).filePath(LectureFolders::movieName), "movie");
    }
    auto model = f.make();
    model->setOutputFolder(library);
    EXPECT_EQ(model->store()->lectures().size(), 2);

    // This empties only the visible list; the lectures stay in the store, so switching it off
    // brings both back.
    model->setShowsEmptyLibrary(true);
    EXPECT_TRUE(model->visibleLectures().isEmpty());
    model->setShowsEmptyLibrary(false);
    EXPECT_EQ(model->visibleLectures().size(), 2);
}

TEST(AppModelLive, AssigningTheSameFolderWritesAgainWithoutRescanning)
{
    ModelFixture f;
    f.store = std::make_shared<LectureStore>(QList<Lecture>());
    auto model = f.make();
    // With the key gone, finding it again below proves that the assignment wrote it, though the
    // value was the same.
    f.settings->remove("outputFolder");
    f.settings->sync();
    // Attached after building, so the first scan isn't counted; the free-space readings are
    // counted from here for the same reason.
    QSignalSpy scans(f.store.get(), &LectureStore::lecturesChanged);
    const int reads = f.freeBytesCalls;

    model->setOutputFolder(model->outputFolder());
    EXPECT_EQ(f.stored("outputFolder").toString(), model->outputFolder());
    EXPECT_EQ(scans.count(), 0);
    EXPECT_EQ(f.freeBytesCalls, reads);

    // A different folder is the counterpart: it scans once and moves the library's root.
    model->setOutputFolder(f.dir.filePath("Other"));
    EXPECT_EQ(scans.count(), 1);
    EXPECT_EQ(model->store()->root(), std::optional<QString>(f.dir.filePath("Other")));
}

TEST(AppModelLive, WebcamStoredOnWithoutTheCameraReadsOffAndIsWrittenBack)
{
    ModelFixture f;
    f.store_("webcam", true);
    auto model = f.make();
    // Stored on but without camera access: the model shows the webcam as off and corrects the file
    // too. A launch must not ask for the camera by itself, so there are no requests.
    EXPECT_FALSE(model->webcamEnabled());
    EXPECT_EQ(f.stored("webcam").toString(), "false");
    EXPECT_TRUE(f.capture->requests.empty());

    // Turning it on later asks for the camera.
    f.capture->grants = true;
    const auto asked = model->askForCamera();
    ASSERT_TRUE(finish(asked));
    // The camera was granted just before, so switching on needs no second question and the count
    // stays at one.
    model->setWebcamEnabled(true);
    EXPECT_EQ(f.capture->requests.size(), 1u);
}

TEST(AppModelLive, WebcamStoredOnWithTheCameraStaysOnWithoutAsking)
{
    ModelFixture f;
    f.store_("webcam", true);
    // Granted before the model is built, since the stored value is checked against the permission
    // at that moment.
    f.capture->states[CapturePermission::camera] = PermissionState::granted;
    auto model = f.make();
    EXPECT_TRUE(model->webcamEnabled());
    EXPECT_EQ(f.stored("webcam").toString(), "true");
    EXPECT_TRUE(f.capture->requests.empty());
}

TEST(AppModelLive, TurningTheWebcamOnAsksForTheCamera)
{
    for (const bool grants : {true, false}) {
        SCOPED_TRACE(grants ? "granted" : "refused");
        ModelFixture f;
        f.capture->grants = grants;
        auto model = f.make();
        QSignalSpy permissions(model.get(), &AppModel::permissionsChanged);
        model->setWebcamEnabled(true);
        // The question is asked in a task that can run on after the setter returns, so the test
        // waits until the fake has received it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.capture->requests.empty(); }, 2000));
        // Lets waiting events run, so that the answer has reached the model before the checks.
        QTest::qWait(0);
        EXPECT_EQ(f.capture->requests, std::vector{CapturePermission::camera});
        // Either answer changes the permission from not asked, so it is announced once whether the
        // camera was granted or refused.
        EXPECT_EQ(permissions.count(), 1);
        EXPECT_EQ(model->permission(CapturePermission::camera),
                  grants ? PermissionState::granted : PermissionState::notGranted);
        if (grants) {
            EXPECT_TRUE(model->webcamEnabled());
            EXPECT_FALSE(model->toast());
            EXPECT_TRUE(f.settingsOpened.empty());
            EXPECT_EQ(f.stored("webcam").toString(), "true");
        } else {
            // A refusal switches the webcam back off and stores that, so the next launch doesn't
            // begin with a camera it can't use.
            EXPECT_FALSE(model->webcamEnabled());
            ASSERT_TRUE(model->toast());
            EXPECT_EQ(model->toast()->text, "Turn on Camera for Quillstead in Settings to use the webcam.");
            EXPECT_EQ(model->toast()->kind, ToastKind::error);
            EXPECT_EQ(f.settingsOpened, std::vector{CapturePermission::camera});
            EXPECT_EQ(f.stored("webcam").toString(), "false");
            EXPECT_EQ(f.capture->requests.size(), 1u); // switching off asks nothing more
        }
    }
}

TEST(AppModelLive, UnreadableStoredValuesAreIgnoredAndLeftInPlace)
{
    struct Case {
        const char *key;
        QVariant stored;
    };
    // One bad value for each case. The shortcuts are not JSON, lack the modifiers, or hold the key
    // code as a string. Names must match in case as well: "Hindi" is refused, while "hindi" is
    // what the model writes. For the numbers, 1 is already too small for the speed-up and 4.01 too
    // large, and the caption size fails at 0.49.
    const std::vector<Case> cases{
        {"recordShortcut", QByteArray("not json")},
        {"recordShortcut", QByteArray(R"({"keyCode": 15, "keyLabel": "R"})")},
        {"recordShortcut", QByteArray(R"({"keyCode": "15", "modifiers": 1572864, "keyLabel": "R"})")},
        {"captionScript", "Hindi"},
        {"captionScript", "urdu"},
        {"whisperModel", "largev3"},
        {"whisperModel", "large-V3"},
        {"whisperModel", "LargeV3"},
        {"speedUpFactor", "1"},
        {"speedUpFactor", "4.01"},
        {"speedUpFactor", "nan"},
        {"speedUpFactor", "inf"},
        {"speedUpFactor", "fast"},
        {"captionSize", "0.49"},
        {"captionSize", "2.5"},
        {"captionSize", "-inf"},
        {"outputFolder", "relative/folder"},
        {"outputFolder", ""},
        {"countdown", "maybe"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        ModelFixture f;
        f.store_(c.key, c.stored);
        // Read back through the same function as after the launch, so both sides have passed
        // through the file format alike.
        const QVariant before = f.stored(c.key);
        auto model = f.make();
        // Every setting is checked in each case, as one unreadable value must neither be taken nor
        // disturb its neighbours.
        EXPECT_EQ(model->recordShortcut(), RecordShortcut::standard());
        EXPECT_EQ(model->defaultScript(), CaptionScript::hinglish);
        EXPECT_EQ(model->whisperModel(), WhisperModel::largeV3);
        EXPECT_DOUBLE_EQ(model->speedUpFactor(), 2.0);
        EXPECT_DOUBLE_EQ(model->captionSize(), 1.0);
        EXPECT_EQ(model->outputFolder(), LibraryLocation::defaultSetting());
        EXPECT_TRUE(model->countdownEnabled());
        // A launch falls back to the default in memory only; it must not overwrite what it could
        // not read.
        EXPECT_EQ(f.stored(c.key), before);
    }
}

TEST(AppModelLive, StoredValuesInRangeAreTaken)
{
    struct Case {
        const char *key;
        QVariant stored;
        std::function<bool(const AppModel &)> check;
    };
    // The values at the edge that still count: a speed-up of exactly 4, and caption sizes of
    // exactly 0.5 and 2. The shortcut has its keys in another order, and "~/Lectures" must come
    // out as a full path under the home folder.
    const std::vector<Case> cases{
        {"speedUpFactor", "4", [](const AppModel &m) { return m.speedUpFactor() == 4; }},
        {"speedUpFactor", "1.25", [](const AppModel &m) { return m.speedUpFactor() == 1.25; }},
        {"captionSize", "0.5", [](const AppModel &m) { return m.captionSize() == 0.5; }},
        {"captionSize", "2", [](const AppModel &m) { return m.captionSize() == 2; }},
        {"captionScript", "english", [](const AppModel &m) { return m.defaultScript() == CaptionScript::english; }},
        {"whisperModel", "small", [](const AppModel &m) { return m.whisperModel() == WhisperModel::small; }},
        {"outputFolder", "~/Lectures", [](const AppModel &m) { return m.outputURL() == QDir::homePath() + "/Lectures"; }},
        {"recordShortcut", QByteArray(R"({"modifiers": 1179648, "keyLabel": "K", "keyCode": 107})"),
         [](const AppModel &m) { return m.recordShortcut() == RecordShortcut(107, 1179648, "K"); }},
        {"basicNotesOnly", true, [](const AppModel &m) { return m.basicNotesOnly(); }},
        {"cutFillers", false, [](const AppModel &m) { return !m.cutFillers(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.toString().toStdString());
        ModelFixture f;
        f.store_(c.key, c.stored);
        auto model = f.make();
        EXPECT_TRUE(c.check(*model));
    }
}

TEST(AppModelLive, AssignmentsTheStoredChecksRefuseKeepTheOldValue)
{
    struct Case {
        const char *name;
        const char *key;
        std::function<void(AppModel &)> assign;
    };
    // Setters keep to the same limits as the stored values, so nothing can be saved that the next
    // launch would refuse. NaN needs its own case because it compares false with every number, and
    // so slips past a check that only looks for values too small or too large.
    const std::vector<Case> cases{
        {"speed-up 0", "speedUpFactor", [](AppModel &m) { m.setSpeedUpFactor(0); }},
        {"speed-up 1", "speedUpFactor", [](AppModel &m) { m.setSpeedUpFactor(1); }},
        {"speed-up 4.5", "speedUpFactor", [](AppModel &m) { m.setSpeedUpFactor(4.5); }},
        {"speed-up nan", "speedUpFactor", [](AppModel &m) { m.setSpeedUpFactor(std::nan("")); }},
        {"caption size -5", "captionSize", [](AppModel &m) { m.setCaptionSize(-5); }},
        {"caption size 2.5", "captionSize", [](AppModel &m) { m.setCaptionSize(2.5); }},
        {"caption size inf", "captionSize", [](AppModel &m) { m.setCaptionSize(INFINITY); }},
        {"relative folder", "outputFolder", [](AppModel &m) { m.setOutputFolder("relative/folder"); }},
        {"empty folder", "outputFolder", [](AppModel &m) { m.setOutputFolder(""); }},
        {"another user's home", "outputFolder", [](AppModel &m) { m.setOutputFolder("~other/Lectures"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModelFixture f;
        auto model = f.make();
        // None of these three is the default, so a kept value can be told from a fallback: a
        // refused speed-up must leave 3, not 2.
        model->setSpeedUpFactor(3);
        model->setCaptionSize(1.5);
        model->setOutputFolder(f.dir.filePath("Library"));
        const QVariant before = f.stored(c.key);
        // Taken after the folder above was assigned, since that assignment scans by itself.
        const int scans = f.freeBytesCalls;
        QSignalSpy speed(model.get(), &AppModel::speedUpFactorChanged);
        QSignalSpy size(model.get(), &AppModel::captionSizeChanged);
        // Each case assigns just one setting, so the three spies are added up below and must give
        // exactly one signal.
        QSignalSpy folder(model.get(), &AppModel::outputFolderChanged);
        c.assign(*model);
        EXPECT_DOUBLE_EQ(model->speedUpFactor(), 3);
        EXPECT_DOUBLE_EQ(model->captionSize(), 1.5);
        EXPECT_EQ(model->outputFolder(), f.dir.filePath("Library"));
        // The folder shown is the folder recordings go to.
        EXPECT_EQ(model->outputURL(), f.dir.filePath("Library"));
        // A refused value must not reach the file either, or it would turn up again at the next
        // launch.
        EXPECT_EQ(f.stored(c.key), before);
        EXPECT_EQ(f.freeBytesCalls, scans) << "no rescan";
        // Views bound to the setting are told, so they show the kept value again.
        EXPECT_EQ(speed.count() + size.count() + folder.count(), 1);
    }
}

TEST(AppModelLive, BasicNotesOnlyIsReadOneWayByTheModelAndTheServerAccess)
{
    struct Case {
        QVariant stored; // invalid: no key
        bool on;
    };
    // Only a true bool and the exact text "true" count as on. QVariant::toBool would also take 1,
    // "1", "yes" and "TRUE", so a reader built on it would disagree with these cases.
    const std::vector<Case> cases{
        {true, true}, {"true", true}, {false, false}, {"false", false}, {"1", false},
        {1, false},   {"yes", false}, {"TRUE", false}, {QVariant(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        ModelFixture f;
        if (c.stored.isValid())
            f.store_("basicNotesOnly", c.stored);
        // The setting is read from the file through a separate QSettings, without the model, to
        // compare the two ways of reading.
        QSettings disk(f.dir.filePath("settings.ini"), QSettings::IniFormat);
        EXPECT_EQ(basicNotesOnlySetting(disk), c.on);
        auto model = f.make();
        EXPECT_EQ(model->basicNotesOnly(), c.on);
        // What the model writes back reads the same way.
        QSettings after(f.dir.filePath("settings.ini"), QSettings::IniFormat);
        EXPECT_EQ(basicNotesOnlySetting(after), c.on);
    }
}

TEST(AppModelLive, EngineStopReachesTheModelOnlyWhileItExists)
{
    ModelFixture f;
    auto model = f.make();
    // Building the model is what sets this callback on the engine.
    ASSERT_TRUE(f.engine->onUnexpectedStop);
    // A copy, so that it can still be called after the model is gone.
    const auto callback = f.engine->onUnexpectedStop;

    callback("The screen went away."); // idle: nothing
    EXPECT_FALSE(model->lastRecordingFailed());

    // Set directly, with no real recording started; the callback only needs the model to be in
    // this phase.
    model->setPhase(RecordingPhase::recording());
    QSignalSpy attention(model.get(), &AppModel::attentionChanged);
    callback("The screen went away.");
    EXPECT_TRUE(model->lastRecordingFailed());
    EXPECT_EQ(model->failureTitle(), "Recording stopped unexpectedly");
    // The engine gives the reason, and the model adds the sentence about what was saved.
    EXPECT_EQ(model->failureMessage(), "The screen went away. We saved everything up to that moment.");
    EXPECT_EQ(attention.count(), 1);

    model.reset();
    callback("Late message."); // the model is gone: nothing happens
}

TEST(AppModelLive, ToastsAndNavigation)
{
    ModelFixture f;
    auto model = f.make();
    model->show("Saved.", ToastKind::success);
    const auto first = model->toast();
    // The same text and kind again must give a toast that compares unequal to the first, so that a
    // view can tell a repeated message from the one it already shows.
    model->show("Saved.", ToastKind::success);
    ASSERT_TRUE(first && model->toast());
    EXPECT_NE(*first, *model->toast());
    EXPECT_EQ(model->toast()->kind, ToastKind::success);

    // This lecture is in no library; opening it takes its ID and doesn't depend on finding it in
    // the store.
    Lecture outside;
    outside.id = QUuid::createUuid();
    // Starts on another page, so that the move to the library below is a real change.
    model->setSidebar(SidebarItem::settings);
    QSignalSpy order(model.get(), &AppModel::openLectureIDChanged);
    model->open(outside, DetailTab::video);
    EXPECT_EQ(model->sidebar(), SidebarItem::library);
    EXPECT_EQ(model->detailTab(), DetailTab::video);
    EXPECT_EQ(model->openLectureID(), std::optional<QUuid>(outside.id));
    EXPECT_EQ(order.count(), 1);
}
