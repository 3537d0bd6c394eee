/*
 * Puts the countdown, the HUD and the webcam bubble on the real screens behind the factory's
 * interfaces. The factory wraps a window in a small holder whose destructor takes the window down
 * through dropWindow, so letting go of the holder ends the window. The countdown notes the focused
 * X window, shows itself and then grabs the keyboard, with retries; dismiss undoes this in reverse
 * order. Screens travel as ScreenArea values and are looked up again where a QScreen is needed.
 */
#include "ui/recording/overlay_windows.h"

#include "app/app_model.h"
#include "design/hard_shadow_modifier.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "platform/xcb.h"
#include "ui/recording/countdown_overlay.h"
#include "ui/recording/recording_hud.h"
#include "ui/recording/webcam_bubble.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace qs {
namespace {

// The first try is immediate, so 20 attempts mean at most 19 waits of 50 ms, about 950 ms before
// the grab is given up.
constexpr int kGrabRetryMs = 50;
constexpr int kGrabAttempts = 20;

ScreenArea areaOf(const QScreen *screen)
{
    return {screen->name(), screen->geometry(), screen->availableGeometry()};
}

// Name and geometry must both match. A screen that has gone or changed its resolution since the
// area was taken falls back to the primary one, which is null when there is no screen.
QScreen *screenNamed(const ScreenArea &area)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->name() == area.name && screen->geometry() == area.geometry)
            return screen;
    return QGuiApplication::primaryScreen();
}

// Windows go while one of their own buttons or keys may still be handling the
// event that ended their phase: inside a running event loop they are hidden
// now and deleted once that event is over, otherwise at once.
void dropWindow(QWidget *window)
{
    window->hide();
    // Without a running loop a deferred delete would wait for one that may not start again, so the
    // window is deleted directly.
    if (QThread::currentThread()->loopLevel() > 0)
        window->deleteLater();
    else
        delete window;
}

// The window is held by a plain pointer, not a unique_ptr, because it may have to outlive its
// holder until the current event is over.
class LiveHUD final : public OverlayWindow {
public:
    explicit LiveHUD(AppModel &model) : window_(new HUDWindow(model)) {}
    ~LiveHUD() override { dropWindow(window_); }
    void bringToFront() override { window_->showInFront(); }
    QSize size() const override { return window_->size(); }
    QPoint position() const override { return window_->pos(); }
    void moveTo(const QPoint &position) override { window_->move(position); }

private:
    HUDWindow *window_;
};

class LiveCountdown final : public OverlayWindow {
public:
    LiveCountdown(AppModel &model, const ScreenArea &screen) : window_(new CountdownWindow(model, screen)) {}
    ~LiveCountdown() override
    {
        // The focus goes back now, not when the deferred delete runs. The window's own destructor
        // calls dismiss again, which by then finds nothing left to hide or restore.
        window_->dismiss();
        dropWindow(window_);
    }
    void bringToFront() override { window_->bringToFront(); }
    QSize size() const override { return window_->size(); }
    QPoint position() const override { return window_->pos(); }
    void moveTo(const QPoint &position) override { window_->move(position); }

private:
    CountdownWindow *window_;
};

class LiveWebcam final : public WebcamWindow {
public:
    // Ownership leaves the unique_ptr here so that the destructor can hand the bubble to
    // dropWindow.
    explicit LiveWebcam(std::unique_ptr<WebcamBubble> bubble) : bubble_(bubble.release()) {}
    ~LiveWebcam() override
    {
        bubble_->close();
        dropWindow(bubble_);
    }
    quint32 windowNumber() const override { return quint32(bubble_->winId()); }
    void close() override { bubble_->close(); }

private:
    WebcamBubble *bubble_;
};

} // namespace

HUDWindow::HUDWindow(AppModel &model, QWidget *parent) : FloatingWindow(&HUDWindow::shape, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    // The window follows the layout's size hint, so it resizes with the HUD and cannot be resized
    // by hand.
    column->setSizeConstraint(QLayout::SetFixedSize);
    hud_ = new RecordingHUD(model);
    column->addWidget(hud_);
    adjustSize(); // placed by its size before it is first shown
}

QRegion HUDWindow::shape(QSize size)
{
    // The capsule starts at (8, 8). A 300 wide window leaves 300 - 16 = 284 less the shadow room
    // for it; its height is the HUD's constant and does not depend on the window's height.
    const QRectF capsule(kPadding, kPadding, size.width() - 2 * kPadding - RecordingHUD::kShadowRoom,
                         RecordingHUD::kHeight);
    const QPainterPath face = roundedRectPath(capsule, metrics::Radius::pill);
    const QPainterPath shadow =
        roundedRectPath(capsule.translated(metrics::HardShadow::offset, metrics::HardShadow::offset),
                        metrics::Radius::pill);
    return QRegion(face.toFillPolygon().toPolygon()).united(QRegion(shadow.toFillPolygon().toPolygon()));
}

CountdownWindow::CountdownWindow(AppModel &model, const ScreenArea &screen, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                          | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
{
    const RecordingPhase phase = model.phase();
    QPointer<AppModel> owner(&model);
    // Outside the countdown phase the number starts at 3. The callback checks the model first, as
    // it may be called after the model has gone.
    overlay_ = new CountdownOverlay(phase.is(RecordingPhase::Kind::countdown) ? phase.count : 3, [owner] {
        if (owner)
            owner->cancelCountdown();
    });
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(overlay_);
    // The number comes from the phase; other phases leave the last one until the window goes.
    connect(&model, &AppModel::phaseChanged, this, [this, owner] {
        if (owner && owner->phase().is(RecordingPhase::Kind::countdown))
            overlay_->setNumber(owner->phase().count);
    });

    QScreen *target = screenNamed(screen);
    if (target)
        setScreen(target);
    // This has to be settled before the window is first shown: translucency is chosen when the
    // native window is created, and a later picture would contain the countdown itself. The grab
    // counts from the target's corner, so an area at x 1920 on a target at x 1920 starts at 0.
    if (OverlayX11::compositorRunning()) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else if (target) {
        overlay_->setBackdrop(target->grabWindow(0, screen.geometry.x() - target->geometry().x(),
                                                 screen.geometry.y() - target->geometry().y(),
                                                 screen.geometry.width(), screen.geometry.height()));
    }
    setGeometry(screen.geometry);
}

// Dismissing here, before the base destructor, is done while the overlay child still exists and
// hideEvent still reaches this class.
CountdownWindow::~CountdownWindow()
{
    dismiss();
}

void CountdownWindow::dismiss()
{
    // The keyboard is let go even if the window was not shown. What follows runs once for a
    // showing, so a repeated call does not move the focus a second time.
    release();
    if (!shownOnce_)
        return;
    shownOnce_ = false;
    // The id is read before hiding, and just when a native window exists, because winId would
    // otherwise create one.
    const quint32 leaving = testAttribute(Qt::WA_WState_Created) ? quint32(winId()) : 0;
    hide();
    OverlayX11::restoreFocus(previousFocus_, leaving);
}

void CountdownWindow::bringToFront()
{
    // Noted before show and once for a showing; a second call would otherwise record the countdown
    // itself as the window to return to.
    if (!shownOnce_) {
        previousFocus_ = OverlayX11::focusedWindow();
        shownOnce_ = true;
    }
    show();
    raise();
    activateWindow();
    overlay_->setFocus(Qt::OtherFocusReason);
    // Comes after show, since grab gives up on a hidden window.
    grab(kGrabAttempts);
}

void CountdownWindow::grab(int attempts)
{
    // This also ends the retries: a timer that fires after the window was hidden stops here.
    if (grabbed_ || !isVisible())
        return;
    overlay_->grabKeyboard();
    // Qt reports no failure: the grab holds when the overlay is the grabber
    // and the window is mapped; an unmapped window is tried again shortly.
    grabbed_ = QWidget::keyboardGrabber() == overlay_ && windowHandle() && windowHandle()->isExposed();
    if (!grabbed_ && attempts > 1) {
        QPointer<CountdownWindow> self(this);
        QTimer::singleShot(kGrabRetryMs, this, [self, attempts] {
            if (self)
                self->grab(attempts - 1);
        });
    }
}

void CountdownWindow::release()
{
    // Another widget may have taken the keyboard meanwhile, and its grab must stay.
    if (QWidget::keyboardGrabber() == overlay_)
        overlay_->releaseKeyboard();
    grabbed_ = false;
}

// Covers hides that do not come through dismiss. The focus is not given back here, but clearing
// the grab lets a later bringToFront take the keyboard again.
void CountdownWindow::hideEvent(QHideEvent *event)
{
    release();
    QWidget::hideEvent(event);
}

std::optional<ScreenArea> LiveOverlayFactory::primaryScreen() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return areaOf(screen);
}

std::vector<ScreenArea> LiveOverlayFactory::screens() const
{
    std::vector<ScreenArea> list;
    for (const QScreen *screen : QGuiApplication::screens())
        list.push_back(areaOf(screen));
    return list;
}

std::vector<DisplayInfo> LiveOverlayFactory::displays() const
{
    // The catalogue is read over an X connection, so other Qt platforms report no displays.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    try {
        // The connection is opened for this call and closed on return; a failure that throws ends
        // in the empty list.
        xcb::Display display = xcb::connect();
        return CaptureCatalog::displays(display.connection.get(), display.screen);
    } catch (const std::exception &) {
        return {};
    }
}

std::unique_ptr<OverlayWindow> LiveOverlayFactory::makeCountdown(AppModel &model, const ScreenArea &screen)
{
    return std::make_unique<LiveCountdown>(model, screen);
}

std::unique_ptr<OverlayWindow> LiveOverlayFactory::makeHUD(AppModel &model)
{
    return std::make_unique<LiveHUD>(model);
}

std::unique_ptr<WebcamWindow> LiveOverlayFactory::openWebcam(const ScreenArea &screen)
{
    std::unique_ptr<WebcamBubble> bubble = WebcamBubble::open(screenNamed(screen), screen.available);
    // No bubble gives a null result instead of a holder, because LiveWebcam uses its bubble
    // without checking it.
    if (!bubble)
        return nullptr;
    return std::make_unique<LiveWebcam>(std::move(bubble));
}

} // namespace qs
