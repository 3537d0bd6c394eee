#pragma once

#include "app/app_model.h"
#include "app/level_meter.h"
#include "capture/recording_engine.h"

#include <QFuture>

#include <memory>

namespace qs {

// A recording engine that records nothing: an app model in a sheet or a
// benchmark only needs one to be live.
struct StillEngine final : RecordingEngine {
    double elapsed() const override { return 0; }
    double level() const override { return 0; }
    bool isPenActive() const override { return false; }
    QFuture<void> start(const RecordingRequest &) override { return QtFuture::makeReadyFuture(); }
    void pause() override {}
    void resume() override {}
    QFuture<RecordingResult> stop() override { return QtFuture::makeReadyFuture(RecordingResult{}); }
};

// A level meter that stays silent.
struct StillMeter final : LevelMeter {
    void start(const std::optional<QString> &) override {}
    void stop() override {}
    double level() const override { return 0; }
};

// A capture environment with the given permission states that lists no
// sources or microphones and refuses every request.
CaptureEnvironment stillEnvironment(PermissionMap states);

// Seams that report the starting free space and a silent meter, and move
// nothing to the trash nor show anything in Files.
AppModel::Seams stillSeams();

// A live app model over the classes in library, read into store: settings in
// the file settingsPath, an engine that records nothing, notes made without a
// server, every permission granted, no sources or microphones, and nothing
// moved to the trash or shown in Files.
std::unique_ptr<AppModel> makeStillAppModel(const QString &settingsPath, const QString &library,
                                            std::shared_ptr<LectureStore> store);

} // namespace qs
