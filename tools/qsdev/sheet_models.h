#pragma once

#include "sheet.h"

#include "app/app_model.h"
#include "app/still_app_model.h"
#include "ui/kit/scheduler.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace qsdev {

using qs::StillEngine;
using qs::StillMeter;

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
