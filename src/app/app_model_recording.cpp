#include "app/app_model.h"

#include <QTimer>

namespace qs {

bool AppModel::isRecordingActive() const
{
    return phase_.is(RecordingPhase::Kind::recording) || phase_.is(RecordingPhase::Kind::paused);
}

void AppModel::recordingStoppedByItself(const QString &message)
{
    if (!isRecordingActive())
        return;
    fail(QStringLiteral("Recording stopped unexpectedly"), message + QStringLiteral(" We saved everything up to that moment."));
    stopRecording();
}

void AppModel::fail(const QString &title, const QString &message)
{
    setFailureTitle(title);
    setFailureMessage(message);
    setLastRecordingFailed(true);
    setSidebar(SidebarItem::library);
    setOpenLectureID(std::nullopt);
    setAttention(attention_ + 1);
}

void AppModel::refuseForScreenPermission()
{
    setSidebar(SidebarItem::library);
    setOpenLectureID(std::nullopt);
    show(QStringLiteral("Quillstead needs Screen Recording permission first."), ToastKind::error);
    setAttention(attention_ + 1);
}

void AppModel::stopRecording()
{
    if (!isRecordingActive())
        return;
    if (ticker_)
        ticker_->stop();
    // FIXME: saving a recording is not built yet; the phase stays as it is.
}

} // namespace qs
