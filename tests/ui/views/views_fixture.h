/*
 * Builds app models for view tests without a real recorder, microphone or permission dialog. A
 * test sets the fixture's public members, calls make(), and later reads from the same members what
 * the model asked for. The closures for free space, settings pages and revealed files point back
 * into the fixture, so it has to outlive the model. The permission closures hold shared pointers
 * of their own instead.
 */
#pragma once

#include "app/app_model.h"

#include <QSettings>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <vector>

namespace viewstest {

// An engine that records nothing; the app model only needs one to be live.
struct NullEngine final : qs::RecordingEngine {
    double elapsed() const override { return 0; }
    double level() const override { return 0; }
    bool isPenActive() const override { return false; }
    QFuture<void> start(const qs::RecordingRequest &) override { return QtFuture::makeReadyFuture(); }
    void pause() override {}
    void resume() override {}
    QFuture<qs::RecordingResult> stop() override { return QtFuture::makeReadyFuture(qs::RecordingResult{}); }
};

struct NullMeter final : qs::LevelMeter {
    void start(const std::optional<QString> &) override {}
    void stop() override {}
    double level() const override { return 0; }
};

// One app model over a temporary library folder and settings, with the
// permission states, settings pages and file manager recorded.
struct ModelFixture {
    QTemporaryDir dir;
    // Declared after dir because its initialiser asks dir for a path, and members are initialised
    // in declaration order.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    // The permission closures share this map, so a test can change a state after make() and the
    // next read sees it. Reads use at(), which throws for a permission that has no entry.
    std::shared_ptr<qs::PermissionMap> states = std::make_shared<qs::PermissionMap>(qs::PermissionMap{
        {qs::CapturePermission::screenRecording, qs::PermissionState::granted},
        {qs::CapturePermission::microphone, qs::PermissionState::granted},
        {qs::CapturePermission::inputMonitoring, qs::PermissionState::notAsked},
        {qs::CapturePermission::camera, qs::PermissionState::notAsked}});
    std::shared_ptr<std::vector<qs::CapturePermission>> requests = std::make_shared<std::vector<qs::CapturePermission>>();
    std::shared_ptr<int> screenReads = std::make_shared<int>(0);
    std::vector<qs::CapturePermission> settingsOpened;
    std::vector<QStringList> revealed;
    // Read at the time of each query, not copied by make(), so it can be changed while the model
    // lives.
    qint64 freeBytes = 7'000'000'000;
    std::shared_ptr<qs::LectureStore> store; // none: the model's own
    std::shared_ptr<qs::LevelMeter> meter = std::make_shared<NullMeter>();
    std::shared_ptr<qs::TranscriptionService> transcriber;

    std::unique_ptr<qs::AppModel> make(bool live)
    {
        // The library folder must be in the settings before the model is built on them.
        settings->setValue(qs::AppModel::Keys::outputFolder, dir.filePath("library"));
        settings->sync();
        qs::AppModel::Seams seams;
        seams.freeBytes = [this](const QString &) { return std::optional<qint64>(freeBytes); };
        seams.openSettings = [this](qs::CapturePermission p) {
            settingsOpened.push_back(p);
            return true;
        };
        seams.levelMonitor = meter;
        seams.moveToTrash = [](const QString &) {};
        seams.revealFiles = [this](const QStringList &paths) { revealed.push_back(paths); };
        qs::AppModel::Collaborators c;
        if (live)
            c.engine = std::make_shared<NullEngine>();
        c.defaults = settings;
        c.store = store;
        c.transcriber = transcriber;
        // Copies of the shared pointers, so the closures below need not capture the fixture.
        auto states_ = states;
        auto requests_ = requests;
        auto reads = screenReads;
        c.environment = qs::CaptureEnvironment{
            .permission =
                [states_, reads](qs::CapturePermission p) {
                    if (p == qs::CapturePermission::screenRecording)
                        ++*reads;
                    return states_->at(p);
                },
            .request = [states_, requests_](qs::CapturePermission p) -> QCoro::Task<bool> {
                // Each request is recorded and then refused: a microphone that started as granted
                // reads notGranted afterwards.
                requests_->push_back(p);
                (*states_)[p] = qs::PermissionState::notGranted;
                co_return false;
            },
            .sources = []() -> QCoro::Task<QList<qs::CaptureSourceInfo>> { co_return QList<qs::CaptureSourceInfo>(); },
            .microphones = [] { return QList<qs::MicrophoneInfo>(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        return std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
    }
};

} // namespace viewstest
