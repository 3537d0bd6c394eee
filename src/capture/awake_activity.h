#pragma once

#include "platform/xcb.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <optional>

namespace qs {

// Keeps the computer awake and its screen on while a class is recorded (a
// blanked screen would be recorded as black): the desktop's screen saver
// inhibitor, logind's inhibitor of idle sleep, and the X screen saver's timer
// reset on every poke. Whatever the system does not offer is left out. All is
// released when the activity ends.
class AwakeActivity {
public:
    // login: the bus on which logind is asked; the system bus but in tests.
    AwakeActivity(const QString &reason, const QDBusConnection &session, const QDBusConnection &login);
    ~AwakeActivity();
    AwakeActivity(const AwakeActivity &) = delete;
    AwakeActivity &operator=(const AwakeActivity &) = delete;

    // Restarts the X screen saver's idle timer, as input would.
    void poke();

    bool holdsScreenSaver() const { return cookie_.has_value(); }
    bool holdsSleep() const { return sleepLock_.isValid(); }

private:
    QDBusConnection session_;
    std::optional<quint32> cookie_;
    // logind holds the inhibitor while this descriptor stays open.
    QDBusUnixFileDescriptor sleepLock_;
    xcb::Display display_;
};

} // namespace qs
