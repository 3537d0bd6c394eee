#pragma once

#include "app/level_meter.h"
#include "capture/recording_engine.h"

#include <QFuture>

namespace qsdev {

// A recording engine that records nothing: a sheet's app model only needs one to be live.
struct StillEngine final : qs::RecordingEngine {
    double elapsed() const override { return 0; }
    double level() const override { return 0; }
    bool isPenActive() const override { return false; }
    QFuture<void> start(const qs::RecordingRequest &) override { return QtFuture::makeReadyFuture(); }
    void pause() override {}
    void resume() override {}
    QFuture<qs::RecordingResult> stop() override { return QtFuture::makeReadyFuture(qs::RecordingResult{}); }
};

// A level meter that stays silent.
struct StillMeter final : qs::LevelMeter {
    void start(const std::optional<QString> &) override {}
    void stop() override {}
    double level() const override { return 0; }
};

} // namespace qsdev
