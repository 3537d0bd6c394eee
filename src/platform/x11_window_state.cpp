/*
 * Reads and changes window state on an X server: the sticky state, the keyboard focus and the
 * presence of a compositor. Each query waits for its reply, and a missing reply becomes a plain
 * negative result (an empty list, false, XCB_ATOM_NONE or nullopt), not an exception. Changes go
 * out as checked requests, so a refusal by the server is known before the function returns.
 * Nothing is kept between calls; the caller supplies an open connection each time.
 */
#include "platform/x11_window_state.h"

#include "platform/xcb.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qs::x11 {
namespace {

constexpr std::uint32_t kNetWmStateAdd = 1;

std::vector<xcb_atom_t> states(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property)
{
    // The length is counted in 32-bit units, so at most 1024 atoms are read. The first 0 leaves
    // the property in place after reading.
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr));
    std::vector<xcb_atom_t> atoms;
    // A window without the property answers with format 0 and no type, which ends here as an empty
    // list.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return atoms;
    // The length is in bytes: 12 bytes are 3 atoms.
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    const auto *data = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    atoms.assign(data, data + std::max(count, 0));
    return atoms;
}

// A mapped window with an unmapped ancestor counts as mapped here, while focusIfViewable() turns
// it down.
bool isMapped(xcb_connection_t *connection, xcb_window_t window)
{
    xcb::Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

} // namespace

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb::Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool makeSticky(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window)
{
    const xcb_atom_t netWmState = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = atom(connection, "_NET_WM_STATE_STICKY");
    if (netWmState == XCB_ATOM_NONE || sticky == XCB_ATOM_NONE)
        return false;

    if (isMapped(connection, window)) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = netWmState;
        message.data.data32[0] = kNetWmStateAdd;
        message.data.data32[1] = sticky;
        message.data.data32[3] = 1; // a normal application asks
        // A window manager selects substructure redirect on the root, so this mask brings the
        // event to it. A passed check shows only that the server took the event, not that the
        // window manager acted on it.
        const xcb_void_cookie_t sent = xcb_send_event_checked(
            connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&message));
        xcb::Error error(xcb_request_check(connection, sent));
        if (error)
            return false;
    }
    // The property too: a window manager reads it when it maps the window, and
    // without one it is the window's only record of the state.
    std::vector<xcb_atom_t> atoms = states(connection, window, netWmState);
    // Replace mode below overwrites the whole list, so the atoms just read are written back along
    // with this one. Two other states become three; a list that already holds it is written back
    // as it was.
    if (std::find(atoms.begin(), atoms.end(), sticky) == atoms.end())
        atoms.push_back(sticky);
    const xcb_void_cookie_t changed =
        xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32,
                                    std::uint32_t(atoms.size()), atoms.data());
    xcb::Error error(xcb_request_check(connection, changed));
    return !error;
}

bool hasState(xcb_connection_t *connection, xcb_window_t window, const char *stateName)
{
    const xcb_atom_t netWmState = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t wanted = atom(connection, stateName);
    if (netWmState == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return false;
    const std::vector<xcb_atom_t> atoms = states(connection, window, netWmState);
    return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

std::optional<xcb_window_t> inputFocus(xcb_connection_t *connection)
{
    xcb::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->focus;
}

bool focusIfViewable(xcb_connection_t *connection, xcb_window_t window)
{
    // These two values are focus settings, not windows, so their attributes can't be asked for.
    if (window == XCB_NONE || window == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    xcb::Reply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    // The server refuses focus for a window that isn't viewable. The window may still be unmapped
    // after this test; the checked request then reports an error and the result is false.
    if (!reply || reply->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    const xcb_void_cookie_t set =
        xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb::Error error(xcb_request_check(connection, set));
    return !error;
}

bool compositorRunning(xcb_connection_t *connection, int screenNumber)
{
    // Screen 0 gives _NET_WM_CM_S0. The lookup creates a missing atom, so a valid atom proves
    // nothing and the selection's owner decides.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    const xcb_atom_t selection = atom(connection, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb::Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply && reply->owner != XCB_NONE;
}

} // namespace qs::x11
