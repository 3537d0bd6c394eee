#include "ui/views/shortcut_field.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <xcb/xcb_keysyms.h>

#include <gtest/gtest.h>

#include <memory>

using namespace qs;

namespace {

// The first X key code of a keysym on Qt's own connection, or 0.
xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 0;
    std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t *)> symbols(
        xcb_key_symbols_alloc(x11->connection()), xcb_key_symbols_free);
    std::unique_ptr<xcb_keycode_t, void (*)(void *)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym), free);
    return codes ? codes.get()[0] : 0;
}

} // namespace

// A real key press carries its X key code: the key is its unshifted keysym,
// so Ctrl+Shift+1 records "1", not "!".
TEST(ShortcutKeysX11, KeyIsTheLevelZeroKeysymOfTheKeyCode)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X display";
    struct Case {
        xcb_keysym_t keysym;
        Qt::Key qtKey; // what Qt reports with Shift held
        const char *text;
        const char *label;
    };
    const Case cases[] = {{'1', Qt::Key_Exclam, "!", "1"}, {'r', Qt::Key_R, "R", "R"}, {0xffc2, Qt::Key_F5, "", "F5"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const xcb_keycode_t code = keycodeOf(c.keysym);
        ASSERT_NE(code, 0);
        const QKeyEvent press(QEvent::KeyPress, c.qtKey, Qt::ControlModifier | Qt::ShiftModifier, code, 0, 0,
                              QString::fromUtf8(c.text));
        EXPECT_EQ(ShortcutKeys::keysymOf(press), c.keysym);
        const ShortcutKeys::Decision d = ShortcutKeys::decide(ShortcutKeys::keysymOf(press), press.modifiers());
        EXPECT_EQ(d.outcome, ShortcutKeys::Outcome::accept);
        EXPECT_EQ(d.shortcut.keyLabel, QString::fromUtf8(c.label));
        EXPECT_EQ(d.shortcut.keyCode, c.keysym);
    }
}
