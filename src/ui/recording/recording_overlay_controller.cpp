/*
 * Maps recording phases to overlay windows: a phase change from the model reaches update(), which
 * creates, raises or drops the countdown, the HUD and the webcam bubble through the factory. The
 * bubble opens by another path, when the model calls the hook installed here, but phase changes
 * still close it. That request waits while the bubble settles, so it has to check afterwards that
 * both the controller and its window are still there. The unique_ptr members own the windows, and
 * a null one means that window is not up.
 */
#include "ui/recording/recording_overlay_controller.h"

#include "app/app_model.h"
#include "ui/recording/recording_texts.h"

#include <QPointer>

namespace qs {
namespace {

// The webcam hook holds the controller weakly: a call after it is gone answers nothing.
QCoro::Task<std::optional<quint32>> openThrough(QPointer<RecordingOverlayController> controller)
{
    // The pointer is a by-value parameter, so the coroutine frame has its own copy to test.
    if (!controller)
        co_return std::nullopt;
    co_return co_await controller->showWebcam();
}

// The display number of "display:N" (the last piece after ":"), if it is one.
std::optional<quint32> displayNumber(const std::optional<CaptureSourceInfo> &source)
{
    if (!source)
        return std::nullopt;
    // Only the last piece is parsed: "display:2" splits into "display" and "2" and gives 2, while
    // "display:" leaves just "display", which is no number and gives none.
    const QStringList pieces = source->id.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint number = pieces.last().toUInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return quint32(number);
}

} // namespace

RecordingOverlayController::RecordingOverlayController(AppModel &model, std::unique_ptr<OverlayFactory> factory,
                                                       QObject *parent)
    : QObject(parent), model_(model), factory_(std::move(factory))
{
    connect(&model, &AppModel::phaseChanged, this, [this] { update(model_.phase()); });
    QPointer<RecordingOverlayController> self(this);
    // The lambda is a plain function that hands the pointer to a coroutine. Were it a coroutine
    // itself, its capture would live in the lambda object and not in the frame.
    model.showWebcam = [self]() { return openThrough(self); };
    // Catches up with a phase that began before the controller existed; last_ is still empty, so
    // this call is not taken for a repeat.
    update(model.phase());
}

RecordingOverlayController::~RecordingOverlayController()
{
    // The bubble gets an explicit close() before it is deleted, which destroying the member alone
    // would not give it.
    closeWebcam();
}

QPoint RecordingOverlayController::hudPlace(const QRect &available, const QSize &size)
{
    // Uses x + width because QRect::right() is one less. An area at (0, 25) that is 1440 wide and
    // a HUD 300 wide give (1440 - 300 - 24, 25 + 16) = (1116, 41).
    return QPoint(available.x() + available.width() - size.width() - kHUDRight, available.y() + kHUDTop);
}

std::optional<ScreenArea> RecordingOverlayController::screenFor(const std::optional<CaptureSourceInfo> &source,
                                                                const std::vector<DisplayInfo> &displays,
                                                                const std::vector<ScreenArea> &screens,
                                                                const std::optional<ScreenArea> &primary)
{
    const std::optional<quint32> number = displayNumber(source);
    if (!number)
        return primary;
    for (const DisplayInfo &display : displays) {
        if (display.number != *number)
            continue;
        // An empty name is skipped, or it would match a screen that has no name either.
        if (!display.name.isEmpty())
            for (const ScreenArea &screen : screens)
                if (screen.name == display.name)
                    return screen;
        for (const ScreenArea &screen : screens)
            if (screen.geometry == display.geometry)
                return screen;
    }
    // Reached when no display has the number or its screen can't be matched. The primary may
    // itself be empty, so callers must test the answer.
    return primary;
}

void RecordingOverlayController::update(const RecordingPhase &phase)
{
    if (last_ && *last_ == phase)
        return;
    last_ = phase;
    ++updates_;
    switch (phase.kind) {
    case RecordingPhase::Kind::countdown:
        showCountdown();
        break;
    case RecordingPhase::Kind::idle:
    case RecordingPhase::Kind::saving:
        countdown_.reset();
        hud_.reset();
        closeWebcam();
        break;
    // Only the countdown goes; a webcam bubble opened by now stays up for the recording.
    case RecordingPhase::Kind::starting:
        countdown_.reset();
        break;
    case RecordingPhase::Kind::recording:
    case RecordingPhase::Kind::paused:
        countdown_.reset();
        showHUD();
        break;
    }
}

void RecordingOverlayController::showCountdown()
{
    // An existing countdown is just raised. Without a screen none is made, and the next countdown
    // update tries again.
    if (!countdown_) {
        const std::optional<ScreenArea> screen = factory_->primaryScreen();
        if (!screen)
            return;
        countdown_ = factory_->makeCountdown(model_, *screen);
    }
    if (countdown_)
        countdown_->bringToFront();
}

void RecordingOverlayController::showHUD()
{
    if (!hud_) {
        hud_ = factory_->makeHUD(model_);
        if (!hud_)
            return;
        // Placed once, after creation, because the position needs the window's size. Pausing and
        // resuming raise the HUD without moving it.
        const std::optional<ScreenArea> screen = factory_->primaryScreen();
        hud_->moveTo(screen ? hudPlace(screen->available, hud_->size()) : QPoint(0, 0));
    }
    hud_->bringToFront();
}

void RecordingOverlayController::closeWebcam()
{
    if (!webcam_)
        return;
    webcam_->close();
    webcam_.reset();
}

QCoro::Task<std::optional<quint32>> RecordingOverlayController::showWebcam()
{
    QPointer<RecordingOverlayController> self(this);
    const std::optional<ScreenArea> screen =
        screenFor(model_.currentSource(), factory_->displays(), factory_->screens(), factory_->primaryScreen());
    // The old bubble goes first, so at most one is open; webcam_ is then null if there is no
    // screen, and the failure branch below handles that too.
    closeWebcam();
    if (screen)
        webcam_ = factory_->openWebcam(*screen);
    if (!webcam_) {
        model_.show(RecordingTexts::webcamFailed, ToastKind::info);
        co_return std::nullopt;
    }
    // Remembered to tell this bubble from one opened by a later call during the wait of 250 ms. It
    // is compared with webcam_ before it is used, since the window may be gone.
    WebcamWindow *opened = webcam_.get();
    const auto sleep = model_.clock().sleep; // kept in this frame across the wait
    co_await sleep(kWebcamSettle);
    // The phase may have moved on and closed the bubble meanwhile.
    if (!self || self->webcam_.get() != opened)
        co_return std::nullopt;
    co_return opened->windowNumber();
}

} // namespace qs
