/*
 * Exercises a system-wide shortcut by sending synthetic key presses from xdotool to an X server
 * that belongs to the test. GlobalHotKey's action increments a local counter, and waitFor runs the
 * Qt event loop on the same thread until the counter moves or time runs out. OtherClient holds a
 * combination over a second connection, which makes a registration fail. PrivateDisplay has to
 * come first in a test, because it sets the DISPLAY that the connections and child processes then
 * use.
 */
#include "capture/global_hot_key.h"
#include "input_monitor_test_support.h"
#include "platform/xcb.h"
#include "support/test_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

using qs::GlobalHotKey;
using qs::RecordShortcut;

namespace {

// The ASSERT returns from this helper only, so the calling test records the failure and carries
// on.
void xdotool(const QStringList &args)
{
    const qstest::ProcessResult r = qstest::runProgram(QStringLiteral("xdotool"), args, 10000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

// Runs the event loop until count reaches want or a second has passed.
void waitFor(const int &count, int want)
{
    QElapsedTimer clock;
    clock.start();
    // Gives up after 1500 ms. A want that is never reached is how the tests show that nothing
    // happened, at the cost of the full wait.
    while (count < want && clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

const RecordShortcut kCtrlAltT(0x74, RecordShortcut::commandKey | RecordShortcut::optionKey, "T");

// Another X client holding a key combination on the root window.
struct OtherClient {
    // Connects as soon as the object is created. The server drops a client's grabs when its
    // connection closes, so the object must live as long as the combination has to stay taken.
    qs::xcb::Display display = qs::xcb::connect();

    void grab(xcb_keysym_t keysym, std::uint16_t modifiers)
    {
        xcb_connection_t *c = display.connection.get();
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
        // The keycode list is an allocation of its own, so the symbol table can be freed before
        // the list is read.
        qs::xcb::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        xcb_key_symbols_free(symbols);
        ASSERT_TRUE(codes);
        // The checked request waits for the server's answer, so the grab is in place, or known to
        // have failed, when this function returns.
        qs::xcb::Error error(xcb_request_check(
            c, xcb_grab_key_checked(c, 1, display.screen->root, modifiers, codes.get()[0], XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC)));
        ASSERT_FALSE(error);
    }
};

} // namespace

TEST(GlobalHotKey, WithoutAnXSessionOnlyNoneSucceeds)
{
    const QByteArray old = qgetenv("XDG_SESSION_TYPE");
    qputenv("XDG_SESSION_TYPE", "wayland");
    GlobalHotKey hotKey([] {});
    EXPECT_FALSE(hotKey.registerShortcut(RecordShortcut::standard()));
    // Clearing the shortcut needs no X server, so it succeeds even here.
    EXPECT_TRUE(hotKey.registerShortcut(std::nullopt));
    EXPECT_FALSE(hotKey.registeredShortcut());
    qputenv("XDG_SESSION_TYPE", old);
}

TEST(GlobalHotKey, PressRunsTheActionAlsoWithNumLockAndCapsLock)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    int presses = 0;
    GlobalHotKey hotKey([&presses] { ++presses; });
    ASSERT_TRUE(hotKey.registerShortcut(RecordShortcut::standard()));
    ASSERT_TRUE(hotKey.registerShortcut(RecordShortcut::standard())); // again: ungrab, grab
    xdotool({"key", "ctrl+alt+r"});
    waitFor(presses, 1);
    EXPECT_EQ(presses, 1);

    // The first two keys switch the locks on and the last two switch them off again. X matches a
    // grab on its exact modifiers, so lock bits would hide the press from a plain Ctrl+Alt grab.
    xdotool({"key", "Num_Lock", "Caps_Lock", "ctrl+alt+r", "Num_Lock", "Caps_Lock"});
    waitFor(presses, 2);
    EXPECT_EQ(presses, 2);

    // Without a shortcut the press goes by.
    EXPECT_TRUE(hotKey.registerShortcut(std::nullopt));
    xdotool({"key", "ctrl+alt+r"});
    // The count is already 2, so asking for 3 waits out the whole 1500 ms and gives a stray press
    // time to arrive.
    waitFor(presses, 3);
    EXPECT_EQ(presses, 2);

    // Shift alone is not enough, and nothing stays registered.
    EXPECT_TRUE(hotKey.registerShortcut(RecordShortcut::standard()));
    EXPECT_FALSE(hotKey.registerShortcut(RecordShortcut(0x72, RecordShortcut::shiftKey, "R")));
    EXPECT_FALSE(hotKey.registeredShortcut());
    xdotool({"key", "ctrl+alt+r"});
    waitFor(presses, 3);
    EXPECT_EQ(presses, 2);
}

TEST(GlobalHotKey, RefusedShortcutRegistersThePreviousOneAgain)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    OtherClient other;
    // The same keysym and modifiers as kCtrlAltT, with Mod1 as Alt. X refuses a second client's
    // grab of a combination that is already held.
    other.grab(0x74, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);

    int presses = 0;
    GlobalHotKey hotKey([&presses] { ++presses; });
    EXPECT_FALSE(hotKey.registerShortcut(kCtrlAltT));
    EXPECT_FALSE(hotKey.restoredShortcut()); // nothing to go back to

    ASSERT_TRUE(hotKey.registerShortcut(RecordShortcut::standard()));
    EXPECT_TRUE(hotKey.registerShortcut(std::nullopt)); // the shortcut field listens
    // The cleared state just before this is not what comes back: the fallback is the last shortcut
    // that was really registered, Ctrl+Alt+R.
    EXPECT_FALSE(hotKey.registerShortcut(kCtrlAltT));
    EXPECT_EQ(hotKey.restoredShortcut(), RecordShortcut::standard());
    EXPECT_EQ(hotKey.registeredShortcut(), RecordShortcut::standard());
    xdotool({"key", "ctrl+alt+r"});
    waitFor(presses, 1);
    EXPECT_EQ(presses, 1);
}

TEST(GlobalHotKey, HarnessReportsAPressAndATakenCombination)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    {
        QProcess hotkey;
        hotkey.start(QStringLiteral(QS_QSDEV), {"hotkey", "ctrl+alt+r", "--seconds", "10"});
        ASSERT_TRUE(hotkey.waitForStarted(10000));
        // The first line of output tells that the grab exists. A key sent earlier could be lost.
        ASSERT_TRUE(hotkey.waitForReadyRead(10000)) << hotkey.readAllStandardError().constData();
        EXPECT_EQ(hotkey.readLine().trimmed(), "registered Ctrl+Alt+R");
        xdotool({"key", "ctrl+alt+r"});
        ASSERT_TRUE(hotkey.waitForFinished(10000));
        EXPECT_EQ(hotkey.exitCode(), 0) << hotkey.readAllStandardError().constData();
        EXPECT_EQ(hotkey.readAllStandardOutput().trimmed(), "pressed Ctrl+Alt+R");
    }
    OtherClient other;
    other.grab(0x72, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    const qstest::ProcessResult taken = qstest::runQsdev({"hotkey", "ctrl+alt+r", "--seconds", "1"});
    EXPECT_EQ(taken.exitCode, 1);
    EXPECT_TRUE(taken.err.contains("couldn't be registered")) << taken.err.constData();
    EXPECT_TRUE(taken.out.isEmpty());
}
