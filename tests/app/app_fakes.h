/*
 * Stands in for the surroundings of qs::AppModel so that a test can build a real model and steer
 * it without a screen, a microphone or the user's own settings. A fixture owns a temporary folder
 * and shared pointers to its fakes, and make() wires them into the model's collaborators and
 * seams. Test and model then hold the same objects: the test changes a field and the model meets
 * it on its next call, or the model calls and the test reads the record. Waiting is done by
 * spinning the event loop, which the coroutines and timers here need to make progress.
 */
#pragma once

#include "app/app_model.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QCoroTimer>
#include <QDir>
#include <QPromise>
#include <QTimer>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <vector>

namespace apptest {

inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    // toStdString() encodes as UTF-8, so a character such as the × in "1920 × 1080" survives.
    return os << text.toStdString();
}

// An engine that records nothing; the app model only needs one to be live.
struct FakeEngine final : qs::RecordingEngine {
    double elapsed() const override { return 0; }
    double level() const override { return 0; }
    bool isPenActive() const override { return false; }
    // The future is already finished when it is returned, so starting this engine needs no turn of
    // the event loop.
    QFuture<void> start(const qs::RecordingRequest &) override { return QtFuture::makeReadyFuture(); }
    void pause() override {}
    void resume() override {}
    QFuture<qs::RecordingResult> stop() override { return QtFuture::makeReadyFuture(qs::RecordingResult{}); }
};

// The capture layer, scripted by the test.
struct FakeCapture {
    // Reads go through at(), which adds no missing entry, so keep a line here for any permission a
    // test may read.
    qs::PermissionMap states{{qs::CapturePermission::screenRecording, qs::PermissionState::granted},
                             {qs::CapturePermission::microphone, qs::PermissionState::granted},
                             {qs::CapturePermission::inputMonitoring, qs::PermissionState::notAsked},
                             {qs::CapturePermission::camera, qs::PermissionState::notAsked}};
    // What a request answers, and the state it leaves behind.
    bool grants = false;
    // In the order the requests were answered; one still waiting out the delay isn't here yet.
    std::vector<qs::CapturePermission> requests;
    QList<qs::CaptureSourceInfo> sources{{"display:1", "Main", "1920 × 1080", false, {}},
                                         {"window:7", "Board", "Browser window", true, {}}};
    int sourceListings = 0;
    QList<qs::MicrophoneInfo> microphones{{"mic.a", "Mic A"}, {"mic.b", "Mic B"}, {"mic.c", "Mic C"}};
    // The second of the three microphones, so picking the default and picking the first give
    // different answers.
    std::optional<QString> defaultMicrophone = QStringLiteral("mic.b");
    int permissionReads = 0;
    // How long a request and a listing take; zero answers at once.
    std::chrono::milliseconds delay{0};

    // The lambdas share ownership of the fake and read its fields when called, so a test can
    // change them after the model is made. The two coroutines keep their captured pointer in the
    // lambda object, not in the coroutine frame, so the environment has to live until their tasks
    // end.
    static qs::CaptureEnvironment environment(const std::shared_ptr<FakeCapture> &fake)
    {
        return qs::CaptureEnvironment{
            .permission =
                [fake](qs::CapturePermission p) {
                    ++fake->permissionReads;
                    return fake->states.at(p);
                },
            .request = [fake](qs::CapturePermission p) -> QCoro::Task<bool> {
                if (fake->delay.count() > 0)
                    co_await QCoro::sleepFor(fake->delay);
                fake->requests.push_back(p);
                // A refusal is remembered too: with grants false, the camera goes from notAsked to
                // notGranted, and a later read of the permission reports that.
                fake->states[p] = fake->grants ? qs::PermissionState::granted : qs::PermissionState::notGranted;
                co_return fake->grants;
            },
            .sources = [fake]() -> QCoro::Task<QList<qs::CaptureSourceInfo>> {
                if (fake->delay.count() > 0)
                    co_await QCoro::sleepFor(fake->delay);
                // Counted after the delay, so a listing still in progress doesn't show in the
                // count.
                ++fake->sourceListings;
                co_return QList<qs::CaptureSourceInfo>(fake->sources); // a copy: co_return moves its operand
            },
            .microphones = [fake] { return fake->microphones; },
            .defaultMicrophoneID = [fake] { return fake->defaultMicrophone; },
        };
    }
};

// Records how the model drives the meter. The level stays at value whether or not the meter is
// running, and stop() counts a call even when nothing was started.
struct FakeMeter final : qs::LevelMeter {
    double value = 0.3;
    std::vector<std::optional<QString>> starts;
    int stops = 0;
    bool running = false;
    void start(const std::optional<QString> &id) override
    {
        starts.push_back(id);
        running = true;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    double level() const override { return value; }
};

// A temporary settings file and the fakes around one app model.
struct ModelFixture {
    // Declared before settings because the settings path is built from it. Members are destroyed
    // in reverse, so the folder also goes after the fixture's hold on the settings file.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeMeter> meter = std::make_shared<FakeMeter>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    // Null unless the test sets it, which has to happen before make() copies the pointer.
    std::shared_ptr<qs::LectureStore> store;
    std::optional<qint64> freeBytes = 7'000'000'000;
    int freeBytesCalls = 0;
    std::vector<qs::CapturePermission> settingsOpened;
    bool desktopHasSettings = true;

    // The seams for free space and system settings capture this fixture, so it must outlive the
    // model. With live false the model gets no engine, while the other collaborators stay the
    // same.
    std::unique_ptr<qs::AppModel> make(bool live = true)
    {
        qs::AppModel::Seams seams;
        // Reads the member at call time: a test can fill the disk, or set nullopt for an unknown
        // amount, while the model is running.
        seams.freeBytes = [this](const QString &) {
            ++freeBytesCalls;
            return freeBytes;
        };
        seams.openSettings = [this](qs::CapturePermission p) {
            settingsOpened.push_back(p);
            return desktopHasSettings;
        };
        seams.levelMonitor = meter;
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        qs::AppModel::Collaborators c;
        c.store = store;
        if (live)
            c.engine = engine;
        c.environment = FakeCapture::environment(capture);
        c.defaults = settings;
        return std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
    }

    // What is on disk, read afresh.
    QStringList storedKeys()
    {
        // Writes out pending changes first, so that the second QSettings on the same path finds
        // them.
        settings->sync();
        QSettings disk(dir.filePath("settings.ini"), QSettings::IniFormat);
        QStringList keys = disk.allKeys();
        // Sorted so that a test can compare with a fixed list.
        keys.sort();
        return keys;
    }
    QVariant stored(const QString &key)
    {
        settings->sync();
        QSettings disk(dir.filePath("settings.ini"), QSettings::IniFormat);
        // A missing key gives an invalid QVariant, which tells it apart from a stored empty value.
        return disk.value(key);
    }
    // The underscore keeps the name apart from the store member; C++ doesn't allow a field and a
    // method of one name.
    void store_(const QString &key, const QVariant &value)
    {
        settings->setValue(key, value);
        settings->sync();
    }
};

// Waits up to five seconds for the task and returns false on a timeout. A null task counts as
// finished.
inline bool finish(const std::shared_ptr<qs::TaskHandle> &task)
{
    return !task || QTest::qWaitFor([&] { return task->isFinished(); }, 5000);
}

// An engine the test scripts: what it reports, whether start and stop fail,
// and what the movie holds at the stop. Records every call.
struct ScriptedEngine final : qs::RecordingEngine {
    double elapsedValue = 0;
    double levelValue = 0.6;
    bool pen = false;
    std::optional<QString> startFails; // the error's text
    std::optional<QString> stopFails;
    QByteArray movieBytes = "movie";   // written to "original.mov" by start()
    qs::RecordingResult result{12.5, true, true};
    std::vector<qs::RecordingRequest> starts;
    std::vector<QString> calls;        // "start", "pause", "resume", "stop"
    std::function<void(const qs::RecordingRequest &)> onStart; // runs inside start()
    int stopDelayMs = 0; // how long stop() takes

    double elapsed() const override { return elapsedValue; }
    double level() const override { return levelValue; }
    bool isPenActive() const override { return pen; }
    QFuture<void> start(const qs::RecordingRequest &request) override
    {
        calls.push_back("start");
        starts.push_back(request);
        // Runs before startFails is looked at, so the hook can still decide whether this start
        // fails.
        if (onStart)
            onStart(request);
        // The failure travels in the future instead of being thrown from the call. The attempt is
        // already in calls and starts by now, but no movie is written.
        if (startFails)
            return QtFuture::makeExceptionalFuture(std::make_exception_ptr(qs::QsError(*startFails)));
        QFile movie(request.movieURL());
        if (movie.open(QIODevice::WriteOnly))
            movie.write(movieBytes);
        return QtFuture::makeReadyFuture();
    }
    void pause() override { calls.push_back("pause"); }
    void resume() override { calls.push_back("resume"); }
    QFuture<qs::RecordingResult> stop() override
    {
        calls.push_back("stop");
        // A scripted failure comes before the delay: with both set, stop() fails at once.
        if (stopFails)
            return QtFuture::makeExceptionalFuture<qs::RecordingResult>(
                std::make_exception_ptr(qs::QsError(*stopFails)));
        if (stopDelayMs <= 0)
            return QtFuture::makeReadyFuture(result);
        // Shared because the timer's lambda has to keep the promise alive after stop() returns; a
        // promise destroyed unfinished would cancel the future.
        auto promise = std::make_shared<QPromise<qs::RecordingResult>>();
        QFuture<qs::RecordingResult> future = promise->future();
        promise->start();
        // The result is copied now, so a change to it during the delay doesn't reach this stop.
        // The timer fires only while the event loop runs.
        QTimer::singleShot(stopDelayMs, [promise, r = result] {
            promise->addResult(r);
            promise->finish();
        });
        return future;
    }
    // The engine's one report of a problem, as the live engine makes it.
    void stopByItself(const QString &message)
    {
        // Adds nothing to calls, so a test can tell this from a stop the model asked for. Without
        // a handler it does nothing.
        if (onUnexpectedStop)
            onUnexpectedStop(message);
    }
};

// A transcription service that only answers whether its model is on disk.
struct FakeTranscriber final : qs::TranscriptionService {
    std::set<QString> downloaded;
    bool isDownloaded(const QString &model) const override { return downloaded.contains(model); }
    qs::Transcript transcribe(const QString &, const QString &, const qs::StageProgress &,
                              const qs::CancelToken &) override
    {
        // Throws instead of returning an empty transcript, which could pass for a real one.
        throw qs::QsError("not in this test");
    }
    QList<qs::TranscriptWord> translate(const QString &, const qs::StageProgress &, const qs::CancelToken &) override
    {
        throw qs::QsError("not in this test");
    }
    QString translationModel() const override { return "openai_whisper-small"; }
};

// Time the test moves: the monotonic clock is a number, and each sleep waits
// until the test lets it go (or returns at once when autoWake is set).
struct VirtualClock {
    // Nothing here moves it on, not even a sleep; the test sets it.
    double monotonic = 1000;
    QDateTime now = QDateTime(QDate(2026, 12, 19), QTime(9, 30), Qt::UTC);
    bool autoWake = true;
    std::vector<std::chrono::milliseconds> sleeps;
    // The nth sleep ends once this reaches n, so raising it from 0 to 1 frees the first sleep and
    // leaves the second waiting.
    int woken = 0; // sleeps let go so far

    static qs::AppModel::Clock of(const std::shared_ptr<VirtualClock> &clock)
    {
        qs::AppModel::Clock c;
        c.monotonic = [clock] { return clock->monotonic; };
        c.now = [clock] { return clock->now; };
        c.sleep = [clock](std::chrono::milliseconds duration) -> QCoro::Task<void> {
            // Recorded before the wait, so a test can see a sleep that is still pending.
            clock->sleeps.push_back(duration);
            const size_t mine = clock->sleeps.size();
            // Polls each millisecond. The third sleep has mine == 3 and goes on until woken is 3
            // or autoWake is turned on; if woken is already 3, it doesn't wait at all.
            while (!clock->autoWake && clock->woken < int(mine))
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            // Even an automatic wake passes through the event loop, so a model that sleeps in a
            // loop can't starve other events.
            if (clock->autoWake)
                co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        };
        return c;
    }
};

// One app model over a temporary library with the scripted engine, capture,
// meter, transcriber and clock.
struct RecordingFixture {
    QTemporaryDir dir;
    // Just a path; the fixture doesn't create the folder.
    QString library = dir.filePath("Library");
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeMeter> meter = std::make_shared<FakeMeter>();
    std::shared_ptr<ScriptedEngine> engine = std::make_shared<ScriptedEngine>();
    std::shared_ptr<FakeTranscriber> transcriber = std::make_shared<FakeTranscriber>();
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::optional<qs::AccountClient> accounts;
    std::shared_ptr<qs::LectureStore> store;
    std::function<double()> random;

    // The seams capture none of the fixture itself, only shared fakes. Set store, accounts and
    // random beforehand, since they are copied here.
    std::unique_ptr<qs::AppModel> make(bool live = true)
    {
        qs::AppModel::Seams seams;
        seams.clock = VirtualClock::of(clock);
        seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
        seams.openSettings = [](qs::CapturePermission) { return true; };
        seams.levelMonitor = meter;
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [](const QStringList &) {};
        seams.random = random;
        qs::AppModel::Collaborators c;
        c.store = store;
        if (live)
            c.engine = engine;
        c.transcriber = transcriber;
        c.accounts = accounts;
        c.environment = FakeCapture::environment(capture);
        c.defaults = settings;
        auto model = std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
        // Points a live model at the temporary library and turns the countdown off, so a recording
        // doesn't have to sit through it. A test of the countdown turns it on again.
        if (live) {
            model->setOutputFolder(library);
            model->setCountdownEnabled(false);
        }
        return model;
    }

    // The lecture folders in the library, by name.
    QStringList folders() const
    {
        // Plain files are left out, and a library that doesn't exist yet gives an empty list.
        return QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

inline bool waitUntil(const std::function<bool()> &condition, int ms = 5000)
{
    // Events are processed between checks, so the condition may depend on timers and queued
    // signals. Returns false if it still doesn't hold after ms.
    return QTest::qWaitFor(condition, ms);
}

} // namespace apptest
