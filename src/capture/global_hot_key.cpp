/*
 * Claims a key combination on the X root window and runs a callback when it is pressed.
 * registerShortcut() drops the old grabs, opens the connection on first use, and grabs every
 * keycode and lock-key variant; if one is refused, all are released and the last working shortcut
 * is tried instead. Presses arrive on the connection's socket, where a notifier calls
 * readEvents(). Successful grabs are listed in the connection, and ungrab() works from that list.
 */
#include "capture/global_hot_key.h"

#include "platform/xcb.h"

#include <QSocketNotifier>

#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <vector>

namespace qs {
namespace {

constexpr xcb_keysym_t kNumLockKeysym = 0xff7f; // XK_Num_Lock

struct KeySymbolsDeleter {
    void operator()(xcb_key_symbols_t *s) const noexcept { xcb_key_symbols_free(s); }
};

struct Grab {
    xcb_keycode_t keycode;
    std::uint16_t modifiers;
};

} // namespace

struct GlobalHotKey::Connection {
    xcb::Display display;
    // Declared after display so it is destroyed first: the symbol table was allocated on that
    // connection.
    std::unique_ptr<xcb_key_symbols_t, KeySymbolsDeleter> symbols;
    // Stands when findNumLock() gets no answer or finds no match.
    std::uint16_t numLockMask = XCB_MOD_MASK_2;
    std::vector<Grab> grabs;

    xcb_connection_t *get() const { return display.connection.get(); }
    xcb_window_t root() const { return display.screen->root; }

    std::vector<xcb_keycode_t> keycodes(xcb_keysym_t keysym) const
    {
        std::vector<xcb_keycode_t> list;
        // The list is malloc'd and ends with XCB_NO_SYMBOL.
        xcb::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym));
        for (const xcb_keycode_t *c = codes.get(); c && *c != XCB_NO_SYMBOL; ++c)
            list.push_back(*c);
        return list;
    }

    // Which modifier bit Num Lock sets on this server (usually Mod2).
    void findNumLock()
    {
        const std::vector<xcb_keycode_t> numLock = keycodes(kNumLockKeysym);
        xcb::Reply<xcb_get_modifier_mapping_reply_t> map(
            xcb_get_modifier_mapping_reply(get(), xcb_get_modifier_mapping(get()), nullptr));
        if (!map || numLock.empty())
            return;
        const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
        const int perModifier = map->keycodes_per_modifier;
        for (int mod = 0; mod < 8; ++mod) {
            for (int i = 0; i < perModifier; ++i) {
                // The table is eight rows of perModifier codes, zero marking an unused slot. With
                // 4 per row, index 17 is in row 4, giving mask 1 << 4 = 16, which is Mod2.
                const xcb_keycode_t code = codes[mod * perModifier + i];
                if (code && std::find(numLock.begin(), numLock.end(), code) != numLock.end()) {
                    numLockMask = std::uint16_t(1u << mod);
                    return;
                }
            }
        }
    }
};

GlobalHotKey::GlobalHotKey(std::function<void()> action, QObject *parent)
    : QObject(parent), action_(std::move(action))
{
}

GlobalHotKey::~GlobalHotKey()
{
    ungrab();
}

bool GlobalHotKey::ensureConnection()
{
    if (connection_)
        return true;
    if (xcb::isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // Held locally until the connection and symbol table exist, so a failed attempt leaves
    // connection_ empty and the next call tries again.
    auto connection = std::make_unique<Connection>();
    try {
        connection->display = xcb::connect();
    } catch (const xcb::XcbError &) {
        return false;
    }
    connection->symbols.reset(xcb_key_symbols_alloc(connection->get()));
    if (!connection->symbols)
        return false;
    connection->findNumLock();
    connection_ = std::move(connection);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(connection_->get()), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

bool GlobalHotKey::grab(const RecordShortcut &shortcut)
{
    if (!ensureConnection())
        return false;
    Connection &c = *connection_;
    const std::vector<xcb_keycode_t> codes = c.keycodes(shortcut.keyCode);
    if (codes.empty())
        return false;
    const std::uint16_t base = shortcut.xModifiers();
    // A grab matches the modifier state exactly, so a lock key that is on would hide the press. A
    // keysym with two keycodes therefore needs eight grabs.
    const std::uint16_t variants[] = {0, XCB_MOD_MASK_LOCK, c.numLockMask,
                                      std::uint16_t(XCB_MOD_MASK_LOCK | c.numLockMask)};
    // Send every grab first, then check them: another client's grab of the same
    // combination fails with an access error.
    std::vector<std::pair<Grab, xcb_void_cookie_t>> sent;
    for (xcb_keycode_t code : codes) {
        for (std::uint16_t lock : variants) {
            const Grab g{code, std::uint16_t(base | lock)};
            sent.emplace_back(g, xcb_grab_key_checked(c.get(), 1, c.root(), g.modifiers, g.keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool ok = true;
    // Goes on after a refusal: each cookie is checked, and the grabs that succeeded are listed so
    // ungrab() can release them.
    for (const auto &[g, cookie] : sent) {
        xcb::Error error(xcb_request_check(c.get(), cookie));
        if (error)
            ok = false;
        else
            c.grabs.push_back(g);
    }
    if (!ok)
        ungrab();
    return ok;
}

void GlobalHotKey::ungrab()
{
    current_.reset();
    if (!connection_)
        return;
    for (const Grab &g : connection_->grabs)
        xcb_ungrab_key(connection_->get(), g.keycode, connection_->root(), g.modifiers);
    connection_->grabs.clear();
    // Ungrab requests wait in XCB's output buffer until flushed; other clients couldn't take the
    // combination before that.
    xcb_flush(connection_->get());
}

bool GlobalHotKey::registerShortcut(const std::optional<RecordShortcut> &shortcut)
{
    ungrab();
    restored_.reset();
    if (!shortcut)
        return true;
    if (!shortcut->isValid())
        return false;
    if (grab(*shortcut)) {
        current_ = shortcut;
        lastRegistered_ = shortcut;
        // Checking the grabs read the socket; a press may wait in XCB's queue already.
        QMetaObject::invokeMethod(this, [this] { readEvents(); }, Qt::QueuedConnection);
        return true;
    }
    // The shortcut that was just refused isn't tried a second time. A successful fallback still
    // returns false, since the requested shortcut isn't active.
    if (lastRegistered_ && *lastRegistered_ != *shortcut && grab(*lastRegistered_)) {
        current_ = lastRegistered_;
        restored_ = lastRegistered_;
    }
    return false;
}

void GlobalHotKey::readEvents()
{
    if (!connection_)
        return;
    xcb_connection_t *c = connection_->get();
    bool pressed = false;
    // Empties the whole queue first, so several waiting presses run the action once.
    while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
        xcb::Reply<xcb_generic_event_t> owned(e);
        // The top bit marks events sent by another client and isn't part of the type.
        if ((owned->response_type & 0x7f) == XCB_KEY_PRESS)
            pressed = true;
    }
    // A closed socket keeps reading as ready, so an enabled notifier would go on firing.
    if (xcb_connection_has_error(c)) {
        // The X server went away: nothing more will arrive.
        notifier_->setEnabled(false);
        current_.reset();
    }
    if (pressed && current_ && action_)
        action_();
}

} // namespace qs
