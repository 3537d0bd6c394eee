#pragma once

#include <QPoint>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>

namespace qs {

// The X side of the overlay windows, on Qt's own connection. Off X11 both do
// nothing and answer false.
namespace OverlayX11 {
// A compositing manager owns _NET_WM_CM_S<n> of the default screen.
bool compositorRunning();
// Asks for the window on every desktop; call before the window is shown.
bool makeSticky(QWidget *window);
// The X window holding the keyboard focus now (0 when none or unknown).
quint32 focusedWindow();
// After a window that took the keyboard goes: when the focus fell to nobody
// (no window manager hands it on), it returns to `previous` if that window
// is still viewable.
void restoreFocus(quint32 previous, quint32 leaving);
} // namespace OverlayX11

// A frameless top-level window that floats over other windows on every
// desktop and never takes the focus: the HUD and the webcam bubble. It is
// translucent when a compositor runs, else cut to its shape by a mask. A drag
// on its background moves it: through the window manager when there is one,
// else by following the pointer.
class FloatingWindow : public QWidget {
    Q_OBJECT
public:
    // shape: the window's visible region for its size, used as the mask
    // without a compositor.
    explicit FloatingWindow(std::function<QRegion(QSize)> shape, QWidget *parent = nullptr);

    bool isTranslucent() const { return translucent_; }
    // Shows or raises the window without activating it.
    void showInFront();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<QRegion(QSize)> shape_;
    bool translucent_;
    std::optional<QPoint> grab_; // the pointer's offset from the window's corner while dragging by hand
};

} // namespace qs
