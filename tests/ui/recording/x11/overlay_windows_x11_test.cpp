/*
 * Puts the recording overlays on a live X server and checks what becomes of them there. Several
 * tests open a second xcb connection and ask the server itself about window states, attributes and
 * grabs, so that Qt's own view is not the only witness. Requests and events cross between
 * processes, so the tests wait with settle or poll a condition in a bounded loop. The direct tests
 * build one window around a model whose phase they set; the controller test lets the phase alone
 * create and remove the windows. Each test skips itself unless Qt runs on xcb.
 */
#include "../recording_fixture.h"

#include "platform/x11_window_state.h"
#include "platform/xcb.h"
#include "ui/recording/countdown_overlay.h"
#include "ui/recording/floating_window.h"
#include "ui/recording/overlay_windows.h"
#include "ui/recording/recording_hud.h"
#include "ui/recording/recording_overlay_controller.h"
#include "ui/recording/webcam_bubble.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>

#include <gtest/gtest.h>

using namespace qs;
using recordingtest::RecordingFixture;

namespace {

// The platform plugin decides, not the presence of an X server: under another plugin winId() names
// no X window, and the server would have nothing to say about it.
bool onX11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Lets the X server and Qt exchange what is pending.
void settle(int ms = 100)
{
    // qWait keeps the event loop turning; a plain sleep would leave Qt's own X events unread.
    QTest::qWait(ms);
}

// Whether another client could take the keyboard now (nobody else holds it).
bool keyboardFree()
{
    // The connection of its own makes this a different client to the server. A grab is refused
    // only while another client holds one, so asking over Qt's connection would not notice a grab
    // made there.
    xcb::Display x = xcb::connect();
    // The asynchronous modes keep pointer and key events flowing during the probe; a synchronous
    // grab would freeze them.
    const xcb_grab_keyboard_cookie_t cookie = xcb_grab_keyboard(x.connection.get(), 0, x.screen->root, XCB_CURRENT_TIME,
                                                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Waits for the server's answer. No reply, as after a broken connection, counts as not free.
    xcb::Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(x.connection.get(), cookie, nullptr));
    const bool free = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    // Sent after a refusal too, since the server ignores an ungrab from a client without a grab.
    // After a success the probe itself holds the keyboard, so the flush below sends the release
    // out before the result is used.
    xcb_ungrab_keyboard(x.connection.get(), XCB_CURRENT_TIME);
    xcb_flush(x.connection.get());
    return free;
}

// Asks the server whether the window bypasses the window manager. An unknown window yields an
// error instead of a reply and so reads as false.
bool overrideRedirect(xcb_window_t window)
{
    xcb::Display x = xcb::connect();
    xcb::Reply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        x.connection.get(), xcb_get_window_attributes(x.connection.get(), window), nullptr));
    return reply && reply->override_redirect;
}

} // namespace

// Leads the compositor check from absent to present and back to absent. A real compositor would
// already own the selection, hence the second skip.
TEST(OverlayWindowsX11, CompositorIsTheOwnerOfTheSelection)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    xcb::Display x = xcb::connect();
    xcb_connection_t *c = x.connection.get();
    if (x11::compositorRunning(c, x.screenNumber))
        GTEST_SKIP() << "a compositor runs on this display";
    // The same function has to turn true and then false again further down, so its answer must
    // follow the selection and not be kept from this first call.
    EXPECT_FALSE(OverlayX11::compositorRunning());

    // Another client takes the compositor's selection, as a compositor does.
    const xcb_window_t owner = xcb_generate_id(c);
    // A selection has to be owned by a window, but the window need not be mapped. An InputOnly
    // window must have depth 0 and border 0; XCB_COPY_FROM_PARENT is 0, which satisfies the depth.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, x.screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    // Each screen has a selection of its own: screen 0 gives _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(x.screenNumber);
    xcb_set_selection_owner(c, owner, x11::atom(c, name.constData()), XCB_CURRENT_TIME);
    xcb_flush(c);
    // Asked on c first: the server handles one connection's requests in order, so the selection is
    // taken before this question is answered.
    EXPECT_TRUE(x11::compositorRunning(c, x.screenNumber));
    EXPECT_TRUE(OverlayX11::compositorRunning());
    {
        // The HUD is built while the selection is held, and the block destroys it before the owner
        // goes.
        RecordingFixture f;
        auto model = f.make(false);
        HUDWindow hud(*model);
        EXPECT_TRUE(hud.isTranslucent());
        EXPECT_TRUE(hud.testAttribute(Qt::WA_TranslucentBackground));
    }
    // Destroying the owner window leaves the selection without an owner, so no separate release is
    // needed.
    xcb_destroy_window(c, owner);
    xcb_flush(c);
    EXPECT_FALSE(OverlayX11::compositorRunning());
}

// The HUD floats on every desktop, above other windows, and never takes the
// focus; without a compositor a mask cuts it to the capsule.
TEST(OverlayWindowsX11, HUDIsStickyOnTopAndNeverFocused)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    RecordingFixture f;
    auto model = f.make(false);
    model->setPhase(RecordingPhase::recording());
    // Gives the focus a place to be before the HUD shows, so that a HUD taking it would be
    // noticed.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    settle();

    HUDWindow hud(*model);
    hud.showInFront();
    settle();
    ASSERT_TRUE(hud.isVisible());
    EXPECT_TRUE(hud.windowFlags() & Qt::Tool);
    EXPECT_TRUE(hud.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(hud.windowFlags() & Qt::WindowStaysOnTopHint);
    // Sticky has no counterpart among Qt's window flags, so these states are read from the
    // window's properties on the server.
    xcb::Display x = xcb::connect();
    const auto id = xcb_window_t(hud.winId());
    EXPECT_TRUE(x11::hasState(x.connection.get(), id, "_NET_WM_STATE_STICKY"));
    EXPECT_TRUE(x11::hasState(x.connection.get(), id, "_NET_WM_STATE_ABOVE"));
    EXPECT_NE(QGuiApplication::focusWindow(), hud.windowHandle());
    // A translucent window can leave its corners unpainted; only an opaque one needs the mask.
    if (!hud.isTranslucent()) {
        EXPECT_FALSE(hud.mask().isEmpty());
        EXPECT_FALSE(hud.mask().contains(QPoint(1, 1))) << "the corner outside the capsule is cut away";
        // Halfway across and at the capsule's mid-height, with the window's padding above it
        // added.
        EXPECT_TRUE(hud.mask().contains(QPoint(hud.width() / 2, RecordingHUD::kHeight / 2 + HUDWindow::kPadding)));
    }
    EXPECT_EQ(hud.size(), hud.hud()->size() + QSize(16, 16));
}

// Without a window manager the HUD follows the pointer when dragged by its background.
TEST(OverlayWindowsX11, HUDIsDraggedByItsBackground)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    RecordingFixture f;
    auto model = f.make(false);
    model->setPhase(RecordingPhase::recording());
    HUDWindow hud(*model);
    hud.move(300, 200);
    hud.showInFront();
    settle();
    const QPoint start = hud.pos();
    const QPoint grip(14, 30); // left of the dot, on the capsule
    QTest::mousePress(&hud, Qt::LeftButton, {}, grip);
    if (hud.pos() == start) {
        // In a move event the changed button is NoButton and the held ones come next; LeftButton
        // there is what makes this a drag and not hovering. In window coordinates the pointer goes
        // from (14, 30) to (64, 70).
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(50, 40)),
                         QPointF(hud.mapToGlobal(grip + QPoint(50, 40))), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&hud, &move);
    }
    QTest::mouseRelease(&hud, Qt::LeftButton, {}, grip + QPoint(50, 40));
    settle();
    // The events above are made inside this process. A window manager that took over the move sees
    // no pointer motion and leaves the window where it was.
    if (hud.pos() == start)
        GTEST_SKIP() << "a window manager moves the window";
    // A window that started at (300, 200) ends at (350, 240): the same offset as the pointer.
    EXPECT_EQ(hud.pos(), start + QPoint(50, 40));
}

// The countdown covers the screen past the window manager, takes the keyboard
// for Escape and lets it go when it goes.
TEST(OverlayWindowsX11, CountdownCoversTheScreenAndReleasesTheKeyboard)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    RecordingFixture f;
    auto model = f.make(false);
    model->setPhase(RecordingPhase::countdown(3));
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const ScreenArea area{screen->name(), screen->geometry(), screen->availableGeometry()};
    // Holds the focus before the countdown comes, so there is somewhere for it to return to.
    QWidget typing;
    typing.resize(300, 100);
    typing.show();
    typing.activateWindow();
    settle();
    // Compared with typing's window only at the end, since another client may have kept the focus.
    const quint32 before = OverlayX11::focusedWindow();
    {
        CountdownWindow window(*model, area);
        window.bringToFront();
        // The grab is not expected at once: up to 100 rounds of 50 ms give it about 5 seconds, and
        // the loop ends as soon as it holds.
        for (int i = 0; i < 100 && !window.hasKeyboard(); ++i)
            settle(50);
        EXPECT_TRUE(window.hasKeyboard());
        EXPECT_EQ(window.geometry(), screen->geometry());
        // Override-redirect keeps the window manager from placing or resizing the window, which
        // lets it cover panels as well.
        EXPECT_TRUE(overrideRedirect(xcb_window_t(window.winId())));
        // Confirms hasKeyboard() from the side of another client.
        EXPECT_FALSE(keyboardFree());
        // Nothing waits between the phase and the number, so the overlay must follow the model
        // synchronously.
        model->setPhase(RecordingPhase::countdown(2));
        EXPECT_EQ(window.overlay()->number(), 2);

        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (!xdotool.isEmpty()) {
            // The key is injected at the server and has to come through the grab; a QTest key
            // would be handed straight to the widget.
            QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Escape")});
            for (int i = 0; i < 100 && !model->phase().is(RecordingPhase::Kind::idle); ++i)
                settle(50);
            EXPECT_EQ(model->phase(), RecordingPhase::idle()) << "Escape from the keyboard cancels";
        }
        // The phase is idle by now if xdotool ran and still countdown(2) if not; hiding has to
        // free the keyboard in both cases.
        window.hide();
        settle(50);
        EXPECT_TRUE(keyboardFree()) << "hiding lets the keyboard go";
        // Takes the keyboard again, so that the destructor at the end of the block has a grab to
        // release.
        window.bringToFront();
        for (int i = 0; i < 100 && !window.hasKeyboard(); ++i)
            settle(50);
        EXPECT_TRUE(window.hasKeyboard());
    }
    settle(50);
    EXPECT_TRUE(keyboardFree()) << "the destructor lets the keyboard go";
    // Typing goes on where it was, unless another client took the focus meanwhile.
    const quint32 after = OverlayX11::focusedWindow();
    xcb::Display x = xcb::connect();
    // Says nothing unless typing had the focus at first. The focus may then be on another client's
    // window, but not on none, the pointer root or the root window.
    if (before == quint32(typing.winId()))
        EXPECT_TRUE(after != XCB_NONE && after != XCB_INPUT_FOCUS_POINTER_ROOT && after != x.screen->root)
            << "the focus fell to nobody";
}

// The bubble floats like the HUD, round, in the lower-right corner of the
// available area; its window number is the X window.
TEST(OverlayWindowsX11, WebcamBubbleFloatsInTheCorner)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    WebcamBubble bubble(nullptr);
    bubble.showOn(screen, screen->availableGeometry());
    settle();
    const QRect area = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On an area of 1920 x 1080 at the origin
    // the bubble's corner is at x = 1920 - 180 - 24 = 1716 and y = 1080 - 180 - 24 = 876.
    EXPECT_EQ(bubble.geometry(), QRect(area.right() + 1 - 180 - 24, area.bottom() + 1 - 180 - 24, 180, 180));
    xcb::Display x = xcb::connect();
    EXPECT_TRUE(x11::hasState(x.connection.get(), xcb_window_t(bubble.winId()), "_NET_WM_STATE_STICKY"));
    EXPECT_TRUE(bubble.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    if (!bubble.isTranslucent()) {
        // The circle has radius 90 around (90, 90); (3, 3) is about 123 away from that centre and
        // so outside.
        EXPECT_FALSE(bubble.mask().contains(QPoint(3, 3)));
        EXPECT_TRUE(bubble.mask().contains(QPoint(90, 90)));
    }
}

// Every display of the catalogue meets the screen it is on.
TEST(OverlayWindowsX11, CatalogueDisplaysMeetTheirScreens)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    LiveOverlayFactory factory;
    const std::vector<DisplayInfo> displays = factory.displays();
    // An empty catalogue would let the loop below pass without checking a display.
    ASSERT_FALSE(displays.empty());
    const std::vector<ScreenArea> screens = factory.screens();
    for (const DisplayInfo &display : displays) {
        SCOPED_TRACE(display.name.toStdString());
        const CaptureSourceInfo source{CaptureSourceInfo::displayID(display.number), display.name, {}, false, {}};
        const auto screen = RecordingOverlayController::screenFor(source, displays, screens, factory.primaryScreen());
        ASSERT_TRUE(screen);
        // The primary screen was passed in too, so finding some screen is not enough: its geometry
        // must be the display's own.
        EXPECT_EQ(screen->geometry, display.geometry);
    }
}

// Escape on the real countdown ends its phase while the countdown still
// handles the key: the window goes once the key is handled, the keyboard is
// free and the focus is back.
TEST(OverlayWindowsX11, EscapeThroughTheControllerDropsTheCountdown)
{
    if (!onX11())
        GTEST_SKIP() << "needs an X display";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "needs xdotool";
    RecordingFixture f;
    auto model = f.make(false);
    RecordingOverlayController controller(*model, std::make_unique<LiveOverlayFactory>());
    model->setPhase(RecordingPhase::countdown(3));
    ASSERT_TRUE(controller.countdown());
    // The grab is watched from outside here. Each probe takes the keyboard for an instant, and the
    // 50 ms between two probes leave the countdown time to take it.
    for (int i = 0; i < 100 && keyboardFree(); ++i)
        settle(50);
    ASSERT_FALSE(keyboardFree());
    // Sent only once the keyboard is held; before that Escape would go to whichever window has the
    // focus.
    QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Escape")});
    for (int i = 0; i < 200 && controller.countdown(); ++i)
        settle(50);
    EXPECT_FALSE(controller.countdown());
    EXPECT_EQ(model->phase(), RecordingPhase::idle());
    for (int i = 0; i < 100 && !keyboardFree(); ++i)
        settle(50);
    EXPECT_TRUE(keyboardFree());
    // The controller can only tell what it still holds. A hidden window stays in
    // topLevelWidgets(), so this scan finds one that was let go without being deleted.
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        EXPECT_EQ(qobject_cast<CountdownWindow *>(w), nullptr) << "the countdown window is deleted, not hidden";

    // The HUD's stop button ends its own window's phase the same way.
    model->setPhase(RecordingPhase::recording());
    ASSERT_TRUE(controller.hud());
    settle();
    HUDWindow *hud = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<HUDWindow *>(w))
            hud = h;
    ASSERT_TRUE(hud);
    // Becomes null when the window is destroyed, where the plain pointer would dangle.
    QPointer<HUDWindow> watched(hud);
    // Clicked from the event loop, as a real click arrives.
    StopButton *stop = hud->hud()->stopButton();
    // With stop as the timer's context the click is dropped if the button is destroyed first.
    QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton, {}, QPoint(15, 15)); });
    settle();
    EXPECT_FALSE(controller.hud());
    EXPECT_TRUE(watched.isNull());
}
