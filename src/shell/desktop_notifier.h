#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class QDBusMessage;

namespace qs {

// Desktop notifications through org.freedesktop.Notifications on the session
// bus. Every call is asynchronous: no notification service, or one that does
// not answer, never holds the caller up, and the notification is dropped.
// Bodies are escaped only when the server reads markup in them.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    static inline const QString standardService = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");

    // service: the bus name of the notification server.
    explicit DesktopNotifier(QString service = standardService, QObject *parent = nullptr);

    void notify(const QString &title, const QString &body);

    // The body as sent: markup-escaped when the server's capabilities hold "body-markup".
    static QString bodyFor(const QString &body, const QStringList &capabilities);

signals:
    // A notification went out (its title and the body as sent); for tests and logs.
    void sent(const QString &title, const QString &body);

private:
    struct Pending {
        QString title;
        QString body;
    };

    QDBusMessage call(const QString &method) const;
    void askCapabilities();
    void send(const Pending &notification);

    QString service_;
    std::optional<QStringList> capabilities_;
    bool asking_ = false;
    QList<Pending> waiting_;
};

} // namespace qs
