#pragma once

#include <xcb/xcb.h>

#include <optional>

namespace qs::x11 {

// Asks for a window on every desktop (_NET_WM_STATE_STICKY). A window not yet
// mapped gets the state added to its own property, which a window manager
// reads when it maps the window; a mapped one is asked for through the root
// window, as window managers expect. Without a window manager the property
// is all there is. Returns false when the X server refused a request.
bool makeSticky(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window);

// The window's _NET_WM_STATE atoms hold the named one.
bool hasState(xcb_connection_t *connection, xcb_window_t window, const char *stateName);

// A compositing manager runs on the screen: some client owns _NET_WM_CM_S<n>.
bool compositorRunning(xcb_connection_t *connection, int screenNumber);

// The window holding the keyboard focus: XCB_NONE, XCB_INPUT_FOCUS_POINTER_ROOT
// or a window; none when the server did not answer.
std::optional<xcb_window_t> inputFocus(xcb_connection_t *connection);
// Gives the focus back to a window that is still mapped and viewable; false
// (and no request) otherwise.
bool focusIfViewable(xcb_connection_t *connection, xcb_window_t window);

// The atom of a name, interned when missing; XCB_ATOM_NONE on failure.
xcb_atom_t atom(xcb_connection_t *connection, const char *name);

} // namespace qs::x11
