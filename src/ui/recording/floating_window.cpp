/*
 * Connects the floating overlay windows to X11 and handles their dragging. The helpers borrow Qt's
 * connection and do nothing when there is none. The window asks once, at construction, whether a
 * compositor runs, and that answer decides between a translucent background and an opaque one cut
 * by a mask on every resize. A left press first offers the drag to the window system; if that is
 * refused, grab_ holds the offset that the move handler follows until release.
 */
#include "ui/recording/floating_window.h"

#include "platform/x11_window_state.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QWindow>

namespace qs {

namespace OverlayX11 {
namespace {

struct X11 {
    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;
    int screenNumber = 0;
};

std::optional<X11> qtConnection()
{
    auto *native = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!native || !native->connection())
        return std::nullopt;
    X11 x;
    x.connection = native->connection();
    // Qt opens the display's default screen.
    const QByteArray display = qgetenv("DISPLAY");
    const int dot = display.lastIndexOf('.');
    const int colon = display.lastIndexOf(':');
    if (dot > colon && colon >= 0)
        x.screenNumber = display.mid(dot + 1).toInt();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(x.connection));
    for (int i = 0; it.rem && i < x.screenNumber; ++i)
        xcb_screen_next(&it);
    // The display has fewer screens than the number asks for.
    if (!it.rem)
        return std::nullopt;
    x.screen = it.data;
    return x;
}

} // namespace

bool compositorRunning()
{
    const auto x = qtConnection();
    return x && x11::compositorRunning(x->connection, x->screenNumber);
}

bool makeSticky(QWidget *window)
{
    const auto x = qtConnection();
    if (!x || !window)
        return false;
    return x11::makeSticky(x->connection, x->screen->root, xcb_window_t(window->winId()));
}

quint32 focusedWindow()
{
    const auto x = qtConnection();
    if (!x)
        return 0;
    const std::optional<xcb_window_t> focus = x11::inputFocus(x->connection);
    return focus ? quint32(*focus) : 0;
}

void restoreFocus(quint32 previous, quint32 leaving)
{
    const auto x = qtConnection();
    if (!x || previous == 0 || previous == leaving)
        return;
    const std::optional<xcb_window_t> now = x11::inputFocus(x->connection);
    if (!now)
        return;
    // Focus that already moved to some other window is left there; only no focus, pointer-root
    // focus, the root window or the leaving window count as lost.
    const bool lost = *now == XCB_NONE || *now == XCB_INPUT_FOCUS_POINTER_ROOT || *now == x->screen->root
                      || *now == leaving;
    if (lost)
        x11::focusIfViewable(x->connection, previous);
}

} // namespace OverlayX11

FloatingWindow::FloatingWindow(std::function<QRegion(QSize)> shape, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
                          | Qt::NoDropShadowWindowHint),
      shape_(std::move(shape)), translucent_(OverlayX11::compositorRunning())
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    if (translucent_) {
        setAttribute(Qt::WA_TranslucentBackground);
    } else {
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Qt::white);
        setPalette(palette);
    }
}

void FloatingWindow::showInFront()
{
    // Runs on the first showing only: winId() creates the native window, and the sticky request
    // has to precede show().
    if (!testAttribute(Qt::WA_WState_Created)) {
        winId(); // the native window exists now, still unmapped
        OverlayX11::makeSticky(this);
    }
    show();
    raise();
}

void FloatingWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mask depends on the size, so each resize computes it anew.
    if (!translucent_ && shape_)
        setMask(shape_(size()));
}

void FloatingWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // Once the system move starts, grab_ stays empty and the move handler below leaves the window
    // alone.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    grab_ = event->globalPosition().toPoint() - pos();
}

void FloatingWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (!grab_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    // Subtracting the stored offset keeps the grabbed point under the pointer: an offset of (10,
    // 5) with the pointer at (300, 200) puts the corner at (290, 195).
    move(event->globalPosition().toPoint() - *grab_);
}

void FloatingWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        grab_.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace qs
