#pragma once

#include "capture/capture_catalog.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qs {

class AppModel;

// A screen as the overlays place themselves on it.
struct ScreenArea {
    QString name;
    QRect geometry;  // the whole screen
    QRect available; // without panels and docks
    bool operator==(const ScreenArea &) const = default;
};

// A floating window of the recording: the countdown or the HUD.
class OverlayWindow {
public:
    virtual ~OverlayWindow() = default;
    // Shows the window in front: the countdown takes the keyboard, the HUD
    // never takes the focus.
    virtual void bringToFront() = 0;
    virtual QSize size() const = 0;
    virtual QPoint position() const = 0;
    virtual void moveTo(const QPoint &position) = 0;
};

// The open webcam bubble.
class WebcamWindow {
public:
    virtual ~WebcamWindow() = default;
    // The X window number the recording must include.
    virtual quint32 windowNumber() const = 0;
    // Stops the camera and takes the bubble off the screen.
    virtual void close() = 0;
};

// Where the overlay controller gets its windows and screens, so the phase
// table runs with fakes.
class OverlayFactory {
public:
    virtual ~OverlayFactory() = default;
    virtual std::optional<ScreenArea> primaryScreen() const = 0;
    virtual std::vector<ScreenArea> screens() const = 0;
    // The displays of the capture catalogue; empty when they cannot be read.
    virtual std::vector<DisplayInfo> displays() const = 0;
    virtual std::unique_ptr<OverlayWindow> makeCountdown(AppModel &model, const ScreenArea &screen) = 0;
    virtual std::unique_ptr<OverlayWindow> makeHUD(AppModel &model) = 0;
    // None when the camera cannot be used.
    virtual std::unique_ptr<WebcamWindow> openWebcam(const ScreenArea &screen) = 0;
};

} // namespace qs
