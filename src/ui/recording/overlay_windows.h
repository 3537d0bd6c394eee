#pragma once

#include "ui/recording/floating_window.h"
#include "ui/recording/overlay_factory.h"

#include <QWidget>

namespace qs {

class AppModel;
class CountdownOverlay;
class RecordingHUD;

// The HUD in its floating window, padded 8 on every side.
class HUDWindow : public FloatingWindow {
    Q_OBJECT
public:
    static constexpr int kPadding = 8;
    explicit HUDWindow(AppModel &model, QWidget *parent = nullptr);
    RecordingHUD *hud() const { return hud_; }
    // The capsule and its shadow, for a window of that size.
    static QRegion shape(QSize size);

private:
    RecordingHUD *hud_;
};

// The countdown over the whole screen, bypassing the window manager, with the
// keyboard grabbed so that Escape reaches it. The grab is let go when the
// window hides or goes, and the focus goes back where it was. Without a compositor it shows a dimmed picture of the
// screen taken before it appeared.
class CountdownWindow : public QWidget {
    Q_OBJECT
public:
    CountdownWindow(AppModel &model, const ScreenArea &screen, QWidget *parent = nullptr);
    ~CountdownWindow() override;

    CountdownOverlay *overlay() const { return overlay_; }
    bool hasKeyboard() const { return grabbed_; }
    // Shows and raises the window and takes the keyboard.
    void bringToFront();
    // Lets the keyboard go, hides the window and gives the focus back.
    void dismiss();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void grab(int attempts);
    void release();

    CountdownOverlay *overlay_;
    bool grabbed_ = false;
    quint32 previousFocus_ = 0; // the X window that had the keyboard before
    bool shownOnce_ = false;
};

// The real windows and screens.
class LiveOverlayFactory final : public OverlayFactory {
public:
    std::optional<ScreenArea> primaryScreen() const override;
    std::vector<ScreenArea> screens() const override;
    std::vector<DisplayInfo> displays() const override;
    std::unique_ptr<OverlayWindow> makeCountdown(AppModel &model, const ScreenArea &screen) override;
    std::unique_ptr<OverlayWindow> makeHUD(AppModel &model) override;
    std::unique_ptr<WebcamWindow> openWebcam(const ScreenArea &screen) override;
};

} // namespace qs
