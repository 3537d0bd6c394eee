/*
 * Sends notifications over D-Bus once the server has told what it can show. The first notification
 * waits in a list while the capabilities are asked for; the answer is kept, the list is sent, and
 * later notifications go out directly. A failed send forgets the answer, so the next notification
 * asks again. Replies arrive through watchers on the event loop, which must run for anything
 * waiting to leave.
 */
#include "shell/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <utility>

namespace qs {

namespace {

constexpr int kCallTimeoutMs = 5000;

} // namespace

DesktopNotifier::DesktopNotifier(QString service, QObject *parent) : QObject(parent), service_(std::move(service)) {}

QDBusMessage DesktopNotifier::call(const QString &method) const
{
    return QDBusMessage::createMethodCall(service_, path, interface, method);
}

QString DesktopNotifier::bodyFor(const QString &body, const QStringList &capabilities)
{
    return capabilities.contains(QStringLiteral("body-markup")) ? body.toHtmlEscaped() : body;
}

void DesktopNotifier::notify(const QString &title, const QString &body)
{
    if (capabilities_) {
        send({title, body});
        return;
    }
    waiting_.append({title, body});
    askCapabilities();
}

void DesktopNotifier::askCapabilities()
{
    // One question serves all waiting notifications: three sent before the answer make one
    // GetCapabilities call and three Notify calls.
    if (asking_)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        waiting_.clear();
        return;
    }
    asking_ = true;
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities")), kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        asking_ = false;
        const QDBusPendingReply<QStringList> reply = *finished;
        // Emptied before the error check, so a failed question leaves nothing behind to be sent
        // late.
        const QList<Pending> waiting = std::exchange(waiting_, {});
        // No server: these notifications are dropped, and the next one asks again.
        if (reply.isError())
            return;
        capabilities_ = reply.value();
        for (const Pending &notification : waiting)
            send(notification);
    });
}

void DesktopNotifier::send(const Pending &notification)
{
    // Needs capabilities_ to be set; both callers make sure of that before they call.
    const QString body = bodyFor(notification.body, *capabilities_);
    QDBusMessage message = call(QStringLiteral("Notify"));
    // The argument types must match the Notify signature, hence the explicit uint and int. Id 0
    // asks for a new notification instead of replacing one, and -1 leaves the display time to the
    // server.
    message << QStringLiteral("Quillstead") << uint(0) << QStringLiteral("app.quillstead.Quillstead")
            << notification.title << body << QStringList() << QVariantMap() << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notification, body](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (static_cast<QDBusPendingReply<uint>>(*finished).isError()) {
                    // The server went away: ask again next time.
                    capabilities_.reset();
                    return;
                }
                emit sent(notification.title, body);
            });
}

} // namespace qs
