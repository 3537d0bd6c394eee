#pragma once

#include "app/app_types.h"
#include "ui/recording/overlay_factory.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace qs {

class AppModel;

// Puts the countdown, the HUD and the webcam bubble on screen and takes them
// away again, following the app model's recording phase alone. Windows are
// made when a phase needs them and deleted when it ends, so each countdown
// and each recording's HUD starts fresh. Installs the app model's webcam hook.
class RecordingOverlayController : public QObject {
    Q_OBJECT
public:
    static constexpr int kHUDRight = 24;
    static constexpr int kHUDTop = 16;
    static constexpr int kBubbleMargin = 24;
    static constexpr std::chrono::milliseconds kWebcamSettle{250};

    RecordingOverlayController(AppModel &model, std::unique_ptr<OverlayFactory> factory, QObject *parent = nullptr);
    ~RecordingOverlayController() override;

    // The HUD's top-left corner: 24 from the right and 16 from the top of the area.
    static QPoint hudPlace(const QRect &available, const QSize &size);
    // The screen a capture source's display is on: the catalogue's display of
    // that number, matched to a screen by name, then by geometry; else the
    // primary screen.
    static std::optional<ScreenArea> screenFor(const std::optional<CaptureSourceInfo> &source,
                                               const std::vector<DisplayInfo> &displays,
                                               const std::vector<ScreenArea> &screens,
                                               const std::optional<ScreenArea> &primary);

    void update(const RecordingPhase &phase);
    // Opens a bubble on the recorded display's screen and answers its window
    // number once it settled; none (after a toast) when no bubble opened.
    QCoro::Task<std::optional<quint32>> showWebcam();

    OverlayWindow *countdown() const { return countdown_.get(); }
    OverlayWindow *hud() const { return hud_.get(); }
    WebcamWindow *webcam() const { return webcam_.get(); }
    // Updates made so far, one per change of the phase.
    int updates() const { return updates_; }

private:
    void showCountdown();
    void showHUD();
    void closeWebcam();

    AppModel &model_;
    std::unique_ptr<OverlayFactory> factory_;
    std::unique_ptr<OverlayWindow> countdown_;
    std::unique_ptr<OverlayWindow> hud_;
    std::unique_ptr<WebcamWindow> webcam_;
    std::optional<RecordingPhase> last_;
    int updates_ = 0;
};

} // namespace qs
