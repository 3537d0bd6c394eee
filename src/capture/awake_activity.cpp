/*
 * Holds off blanking and sleep through up to three independent channels, all requested in the
 * constructor and each skipped when it can't be had. The two D-Bus calls give back a token, a
 * cookie or a file descriptor, that has to be kept for as long as the hold is wanted. The X
 * channel has no token: its idle timer merely starts over, so poke() must be called again and
 * again while the hold is needed.
 */
#include "capture/awake_activity.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace qs {
namespace {

// The constructor makes up to two blocking calls in a row, so unresponsive services can hold it up
// for about four seconds.
constexpr int kCallTimeoutMs = 2000;

const QString kScreenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kScreenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");

// A plain call, without the introspection a QDBusInterface would make first.
QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

} // namespace

AwakeActivity::AwakeActivity(const QString &reason, const QDBusConnection &session, const QDBusConnection &login)
    : session_(session)
{
    if (session_.isConnected()) {
        const QDBusReply<quint32> cookie = call(session_, kScreenSaverService, kScreenSaverPath, kScreenSaverService,
                                                QStringLiteral("Inhibit"), {QStringLiteral("Quillstead"), reason});
        if (cookie.isValid())
            cookie_ = cookie.value();
    }
    if (login.isConnected()) {
        const QDBusReply<QDBusUnixFileDescriptor> lock =
            call(login, QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                 QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"),
                 {QStringLiteral("sleep:idle"), QStringLiteral("Quillstead"), reason, QStringLiteral("block")});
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
    if (cookie_ && session_.isConnected())
        call(session_, kScreenSaverService, kScreenSaverPath, kScreenSaverService, QStringLiteral("UnInhibit"),
             {QVariant::fromValue(*cookie_)});
    // sleepLock_ closes its descriptor, which ends logind's inhibitor.
}

void AwakeActivity::poke()
{
    // The constructor may have left display_ unconnected, and a connection can break later; poke()
    // then does nothing.
    xcb_connection_t *c = display_.connection.get();
    if (!c || xcb_connection_has_error(c))
        return;
    xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
    // xcb buffers requests, so without the flush the reset could sit unsent while the timer runs
    // out.
    xcb_flush(c);
}

} // namespace qs
