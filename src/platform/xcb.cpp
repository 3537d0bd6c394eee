#include "platform/xcb.h"

#include <QString>
#include <QtGlobal>

namespace qs::xcb {

Display connect(const char *name)
{
    int screenNumber = 0;
    // xcb_connect never returns null; a failed connection is an error object
    // that must still be disconnected, so it is owned at once.
    Connection connection(xcb_connect(name, &screenNumber));
    if (const int error = xcb_connection_has_error(connection.get()))
        throw XcbError(QStringLiteral("The X display couldn't be opened (error %1).").arg(error));
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        throw XcbError(QStringLiteral("The X display has no screen %1.").arg(screenNumber));
    Display display;
    display.screen = it.data;
    display.screenNumber = screenNumber;
    display.connection = std::move(connection);
    return display;
}

bool isWaylandSession()
{
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
        return true;
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace qs::xcb
