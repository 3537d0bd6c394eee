#pragma once

#include "sheet.h"

#include "app/app_model.h"
#include "app/level_meter.h"
#include "capture/recording_engine.h"
#include "ui/kit/scheduler.h"

#include <QFuture>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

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

// A sheet page that owns the app models its views read; the views go first.
class ModelPage : public SheetPage {
public:
    using SheetPage::SheetPage;
    ~ModelPage() override;

    // A sample model, or a live one over an engine that records nothing and
    // the given permission states, with the account client when one is given;
    // settings and library in a temporary folder. The model has read whether a
    // session is stored.
    qs::AppModel &model(bool live, qs::PermissionMap states = qs::CaptureEnvironment::samplePermissions(),
                        std::optional<qs::AccountClient> accounts = std::nullopt);

    qs::ManualScheduler &scheduler() { return scheduler_; }

private:
    QTemporaryDir dir_;
    std::vector<std::unique_ptr<qs::AppModel>> models_;
    qs::ManualScheduler scheduler_;
};

} // namespace qsdev
