#include "app/app_model.h"

#include <QCoroSignal>

namespace qs {

bool AppModel::hasUnsavedRecording() const
{
    if (!engine_)
        return false;
    switch (phase_.kind) {
    case RecordingPhase::Kind::starting:
    case RecordingPhase::Kind::recording:
    case RecordingPhase::Kind::paused:
    case RecordingPhase::Kind::saving:
        return true;
    case RecordingPhase::Kind::idle:
    case RecordingPhase::Kind::countdown:
        return false;
    }
    return false;
}

bool AppModel::hasUnfinishedWork() const
{
    return hasUnsavedRecording() || exportJob_.has_value();
}

QCoro::Task<void> AppModel::saveBeforeQuitting()
{
    QPointer<AppModel> self(this);
    co_await TaskHandle::wait(startTask_);
    if (!self)
        co_return;
    if (isRecordingActive())
        stopRecording();
    co_await TaskHandle::wait(saveTask_);
}

QCoro::Task<void> AppModel::finishBeforeQuitting()
{
    QPointer<AppModel> self(this);
    if (hasUnsavedRecording()) {
        // A save that hangs must not keep the application from quitting; the
        // library scan repairs a folder left behind.
        auto saving = TaskHandle::start([self](TaskHandle &) -> QCoro::Task<void> {
            if (self)
                co_await self->saveBeforeQuitting();
        });
        if (!saving->isFinished())
            co_await qCoro(saving.get(), &TaskHandle::finished, quitLimit_);
        if (!self)
            co_return;
    }
    if (const std::shared_ptr<TaskHandle> exporting = exportTask_) {
        // Like a save, an export that does not stop in time keeps the quit
        // waiting no longer than the limit.
        exporting->cancel();
        if (!exporting->isFinished())
            co_await qCoro(exporting.get(), &TaskHandle::finished, quitLimit_);
    }
}

} // namespace qs
