#pragma once

#include "app/app_model.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace apptest {

inline std::ostream &operator<<(std::ostream &os, const QString &text)
{
    return os << text.toStdString();
}

// An engine that records nothing; the app model only needs one to be live.
struct FakeEngine final : qs::RecordingEngine {
    double elapsed() const override { return 0; }
    double level() const override { return 0; }
    bool isPenActive() const override { return false; }
    QFuture<void> start(const qs::RecordingRequest &) override { return QtFuture::makeReadyFuture(); }
    void pause() override {}
    void resume() override {}
    QFuture<qs::RecordingResult> stop() override { return QtFuture::makeReadyFuture(qs::RecordingResult{}); }
};

// The capture layer, scripted by the test.
struct FakeCapture {
    qs::PermissionMap states{{qs::CapturePermission::screenRecording, qs::PermissionState::granted},
                             {qs::CapturePermission::microphone, qs::PermissionState::granted},
                             {qs::CapturePermission::inputMonitoring, qs::PermissionState::notAsked},
                             {qs::CapturePermission::camera, qs::PermissionState::notAsked}};
    // What a request answers, and the state it leaves behind.
    bool grants = false;
    std::vector<qs::CapturePermission> requests;
    QList<qs::CaptureSourceInfo> sources{{"display:1", "Main", "1920 × 1080", false, {}},
                                         {"window:7", "Board", "Browser window", true, {}}};
    int sourceListings = 0;
    QList<qs::MicrophoneInfo> microphones{{"mic.a", "Mic A"}, {"mic.b", "Mic B"}, {"mic.c", "Mic C"}};
    std::optional<QString> defaultMicrophone = QStringLiteral("mic.b");
    int permissionReads = 0;
    // How long a request and a listing take; zero answers at once.
    std::chrono::milliseconds delay{0};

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
                fake->states[p] = fake->grants ? qs::PermissionState::granted : qs::PermissionState::notGranted;
                co_return fake->grants;
            },
            .sources = [fake]() -> QCoro::Task<QList<qs::CaptureSourceInfo>> {
                if (fake->delay.count() > 0)
                    co_await QCoro::sleepFor(fake->delay);
                ++fake->sourceListings;
                co_return QList<qs::CaptureSourceInfo>(fake->sources); // a copy: co_return moves its operand
            },
            .microphones = [fake] { return fake->microphones; },
            .defaultMicrophoneID = [fake] { return fake->defaultMicrophone; },
        };
    }
};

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
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    std::shared_ptr<FakeMeter> meter = std::make_shared<FakeMeter>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<qs::LectureStore> store;
    std::optional<qint64> freeBytes = 7'000'000'000;
    int freeBytesCalls = 0;
    std::vector<qs::CapturePermission> settingsOpened;
    bool desktopHasSettings = true;

    std::unique_ptr<qs::AppModel> make(bool live = true)
    {
        qs::AppModel::Seams seams;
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
        settings->sync();
        QSettings disk(dir.filePath("settings.ini"), QSettings::IniFormat);
        QStringList keys = disk.allKeys();
        keys.sort();
        return keys;
    }
    QVariant stored(const QString &key)
    {
        settings->sync();
        QSettings disk(dir.filePath("settings.ini"), QSettings::IniFormat);
        return disk.value(key);
    }
    void store_(const QString &key, const QVariant &value)
    {
        settings->setValue(key, value);
        settings->sync();
    }
};

inline bool finish(const std::shared_ptr<qs::TaskHandle> &task)
{
    return !task || QTest::qWaitFor([&] { return task->isFinished(); }, 5000);
}

} // namespace apptest
