/*
 * Switches between sample and real data, and plays a pretend recording when there is no engine.
 * beginSimulatedRecording starts the ticker, simulatedTick moves the time, level and pen, and
 * finishSimulatedRecording, called by stopRecording, adds a class to the store.
 */
#include "app/app_model.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qs {

void AppModel::setShowsSampleData(bool value)
{
    showsSampleData_ = value;
    emit showsSampleDataChanged();
    setOpenLectureID(std::nullopt);
    if (value) {
        store_->showSampleData();
        return;
    }
    reloadLibrary();
    QPointer<AppModel> self(this);
    accountRefresh_ = TaskHandle::start([self](TaskHandle &) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshAccount();
    });
}

void AppModel::beginSimulatedRecording()
{
    setPhase(RecordingPhase::recording());
    startTicker(simulatedTickInterval, [](AppModel &model) { model.simulatedTick(); });
}

void AppModel::simulatedTick()
{
    if (!phase_.is(RecordingPhase::Kind::recording))
        return;
    setElapsed(elapsed_ + 0.25);
    const double draw = seams_.random ? seams_.random() : QRandomGenerator::global()->generateDouble();
    // A draw from 0 to 1 moves the level by -0.18 to +0.18, so it wanders instead of jumping.
    setMicLevel(std::clamp(micLevel_ + (draw * 0.36 - 0.18), 0.1, 1.0));
    // At 0.25 a tick this counts the ticks; the pen flips at every sixth, so at 1.5, 3.0 and so
    // on.
    const auto ticks = static_cast<long long>(std::floor(elapsed_ * 4));
    if (ticks % 6 == 0)
        setPenActive(!penActive_);
    if (simulated_.contains(SimulatedState::recordingFailed) && elapsed_ >= 3) {
        if (ticker_)
            ticker_->stop();
        setPhase(RecordingPhase::idle());
        setLastRecordingFailed(true);
        setSidebar(SidebarItem::library);
        setOpenLectureID(std::nullopt);
    }
}

void AppModel::finishSimulatedRecording()
{
    setPhase(RecordingPhase::idle());
    const double minutes = elapsed_ * 60;
    // An elapsed time of 0.5 gives 30 and is raised to 45; 2 gives 120 and stays.
    const double duration = minutes <= 45 ? 45 : minutes;
    const QUuid id = store_->addRecordedLecture(lectureTitle_, duration);
    setLectureTitle(QString());
    setShowsEmptyLibrary(false);
    setSidebar(SidebarItem::library);
    setOpenLectureID(id);
}

} // namespace qs
