#include "capture/awake_activity.h"

#include <QDBusInterface>
#include <QDBusReply>

namespace qs {
namespace {

constexpr int kCallTimeoutMs = 2000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

AwakeActivity::AwakeActivity(const QString &reason, const QDBusConnection &session, const QDBusConnection &login)
    : session_(session)
{
    if (session_.isConnected()) {
        QDBusInterface screenSaver(kScreenSaverService, kScreenSaverPath, kScreenSaverService, session_);
        screenSaver.setTimeout(kCallTimeoutMs);
        const QDBusReply<quint32> cookie =
            screenSaver.call(QStringLiteral("Inhibit"), QStringLiteral("Quillstead"), reason);
        if (cookie.isValid())
            cookie_ = cookie.value();
    }
    if (login.isConnected()) {
        QDBusInterface manager(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                               QStringLiteral("org.freedesktop.login1.Manager"), login);
        manager.setTimeout(kCallTimeoutMs);
        const QDBusReply<QDBusUnixFileDescriptor> lock =
            manager.call(QStringLiteral("Inhibit"), QStringLiteral("sleep:idle"), QStringLiteral("Quillstead"), reason,
                         QStringLiteral("block"));
        if (lock.isValid())
            sleepLock_ = lock.value();
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY") && !xcb::isWaylandSession()) {
        try {
            display_ = xcb::connect();
        } catch (const xcb::XcbError &) {
            // No X screen saver to hold off.
        }
    }
    poke();
}

AwakeActivity::~AwakeActivity()
{
    if (cookie_ && session_.isConnected()) {
        QDBusInterface screenSaver(kScreenSaverService, kScreenSaverPath, kScreenSaverService, session_);
        screenSaver.setTimeout(kCallTimeoutMs);
        screenSaver.call(QStringLiteral("UnInhibit"), *cookie_);
    }
    // sleepLock_ closes its descriptor, which ends logind's inhibitor.
}

void AwakeActivity::poke()
{
    xcb_connection_t *c = display_.connection.get();
    if (!c || xcb_connection_has_error(c))
        return;
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
    xcb_flush(c);
}

} // namespace qs
