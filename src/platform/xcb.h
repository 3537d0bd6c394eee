#pragma once

#include "platform/qs_error.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// Ownership of XCB handles. Replies and errors are malloc'd by XCB and freed
// with free(); a connection is closed with xcb_disconnect.
namespace qs::xcb {

struct ConnectionDeleter {
    void operator()(xcb_connection_t *c) const noexcept { xcb_disconnect(c); }
};
struct FreeDeleter {
    void operator()(void *p) const noexcept { std::free(p); }
};

using Connection = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;
using Error = Reply<xcb_generic_error_t>;

// The X server could not be reached or refused a request.
class XcbError : public QsError {
public:
    using QsError::QsError;
};

struct Display {
    Connection connection;
    int screenNumber = 0;
    xcb_screen_t *screen = nullptr; // owned by the connection's setup data
};

// Opens a new connection to the X display (DISPLAY when name is null).
// Throws XcbError when no X server answers.
Display connect(const char *name = nullptr);

// True when the desktop session is Wayland rather than X11.
bool isWaylandSession();

} // namespace qs::xcb
