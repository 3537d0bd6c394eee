/*
 * Keeps the model's permissions, screen sources, microphones and free space in step with the
 * system, and runs the microphone level meter while the panel is open. Opening the panel starts a
 * refresh, which reads permissions first because screen sources are fetched only once screen
 * recording is granted. Permission requests and source listing are coroutines; they hold a
 * QPointer and test it after a wait, since the model may be destroyed meanwhile. The current
 * source and microphone are worked out from the stored lists on demand, so a selection may name a
 * device that is no longer listed.
 */
#include "app/app_model.h"

#include <QTimer>

namespace qs {

void AppModel::refreshPermissions()
{
    if (!engine_)
        return;
    PermissionMap now;
    for (const CapturePermission p : allCapturePermissions)
        now[p] = environment_.permission(p);
    if (now != permissions_)
        setPermissions(now);
}

void AppModel::updateFreeSpace()
{
    if (!seams_.freeBytes)
        return;
    // An empty result leaves the last known figure in place.
    if (const auto bytes = seams_.freeBytes(outputURL()))
        setFreeDiskBytes(*bytes);
}

std::shared_ptr<TaskHandle> AppModel::askForCamera()
{
    // A null handle means there is nothing to wait for. An earlier refusal does not stop here; it
    // goes through the request again.
    if (!engine_ || environment_.permission(CapturePermission::camera) == PermissionState::granted)
        return nullptr;
    QPointer<AppModel> self(this);
    auto request = environment_.request;
    return TaskHandle::start([self, request](TaskHandle &) -> QCoro::Task<void> {
        const bool granted = co_await request(CapturePermission::camera);
        if (!self)
            co_return;
        // Runs before the result is tested, so the stored map is updated after a refusal as well
        // as a grant.
        self->refreshPermissions();
        if (granted)
            co_return;
        self->setWebcamEnabled(false);
        self->show(cameraRefusedText, ToastKind::error);
        self->seams_.openSettings(CapturePermission::camera);
    });
}

PermissionState AppModel::permission(CapturePermission permission) const
{
    // A permission with no entry, as before the first refresh, counts as not asked.
    const auto it = permissions_.find(permission);
    return it == permissions_.end() ? PermissionState::notAsked : it->second;
}

std::shared_ptr<TaskHandle> AppModel::allow(CapturePermission permission)
{
    // Asks the environment directly, not the stored map, which may be stale. Both granted and
    // refused permissions lead to the settings page; only an unasked one is requested.
    if (!engine_ || environment_.permission(permission) != PermissionState::notAsked) {
        // Without a settings page of its own the desktop gets the help text.
        if (!seams_.openSettings(permission))
            show(Permissions::settingsPage(permission).helpText, ToastKind::info);
        return nullptr;
    }
    QPointer<AppModel> self(this);
    auto request = environment_.request;
    return TaskHandle::start([self, request, permission](TaskHandle &) -> QCoro::Task<void> {
        co_await request(permission);
        if (!self)
            co_return;
        self->refreshPermissions();
        co_await self->refreshSources();
    });
}

QCoro::Task<void> AppModel::refreshSources()
{
    if (!engine_)
        co_return;
    refreshPermissions();
    const MicrophoneList listed = environment_.microphones();
    if (listed != microphones_)
        setMicrophones(listed);

    // Stays empty without the permission, so sources from an earlier refresh are cleared below.
    SourceList found;
    if (permission(CapturePermission::screenRecording) == PermissionState::granted) {
        QPointer<AppModel> self(this);
        const auto sources = environment_.sources; // kept in this frame across the wait
        found = co_await sources();
        if (!self)
            co_return;
    }
    setSources(found);
    updateFreeSpace();
}

void AppModel::panelDidOpen()
{
    if (!engine_)
        return;
    // The meter takes the microphone as the lists stand before the refresh.
    const std::optional<MicrophoneInfo> microphone = currentMicrophone();

    QPointer<AppModel> self(this);
    panelRefresh_ = TaskHandle::start([self](TaskHandle &) -> QCoro::Task<void> {
        if (self)
            co_await self->refreshSources();
    });

    levelMonitor_->start(microphone ? std::optional<QString>(microphone->id) : std::nullopt);

    // Opening twice without a close replaces the timer, so two never tick at once.
    delete panelTimer_;
    panelTimer_ = new QTimer(this);
    panelTimer_->setInterval(panelInterval);
    panelTimer_->setTimerType(Qt::PreciseTimer);
    connect(panelTimer_, &QTimer::timeout, this, &AppModel::panelTick);
    panelTimer_->start();
}

void AppModel::panelTick()
{
    // During a recording the recording ticker owns the level.
    if (phase_.is(RecordingPhase::Kind::idle))
        setMicLevel(levelMonitor_->level());
}

void AppModel::panelDidClose()
{
    delete panelTimer_;
    // Must be null after the delete: chooseMicrophone reads this pointer as "panel open", and the
    // next panelDidOpen deletes it again.
    panelTimer_ = nullptr;
    levelMonitor_->stop();
}

void AppModel::chooseMicrophone(const QString &id)
{
    setSelectedMicID(id);
    if (panelTimer_)
        levelMonitor_->start(id);
}

std::optional<CaptureSourceInfo> AppModel::currentSource() const
{
    // A selected ID missing from the list falls through to the first source: with 7 selected and 3
    // and 5 listed, the result is 3.
    if (selectedSourceID_)
        for (const CaptureSourceInfo &source : sources_)
            if (source.id == *selectedSourceID_)
                return source;
    if (sources_.isEmpty())
        return std::nullopt;
    return sources_.first();
}

std::optional<MicrophoneInfo> AppModel::currentMicrophone() const
{
    // The order is selection, system default, then first listed. If the selected microphone is
    // unplugged and the default is listed, the default is returned while the stored selection
    // stays unchanged.
    if (selectedMicID_)
        for (const MicrophoneInfo &microphone : microphones_)
            if (microphone.id == *selectedMicID_)
                return microphone;
    if (environment_.defaultMicrophoneID)
        if (const auto systemDefault = environment_.defaultMicrophoneID())
            for (const MicrophoneInfo &microphone : microphones_)
                if (microphone.id == *systemDefault)
                    return microphone;
    if (microphones_.isEmpty())
        return std::nullopt;
    return microphones_.first();
}

bool AppModel::isDiskAlmostFull() const
{
    // Tested before the engine, so the simulated state also shows without one.
    if (simulated_.contains(SimulatedState::diskAlmostFull))
        return true;
    if (!engine_)
        return false;
    return freeDiskBytes_ < almostFullBytes;
}

bool AppModel::needsScreenPermission() const
{
    if (simulated_.contains(SimulatedState::permissionMissing))
        return true;
    // Reads the stored map, so the answer is as recent as the last refreshPermissions.
    return engine_ && permission(CapturePermission::screenRecording) != PermissionState::granted;
}

} // namespace qs
