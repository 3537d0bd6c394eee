// A stand-in for the desktop's screen saver and for logind, for tests: serves
// org.freedesktop.ScreenSaver and org.freedesktop.login1 on the session bus
// and prints every inhibitor taken and released, one line each.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

namespace {

// Flushed line by line because stdout into a pipe is block-buffered, and a reader waiting for the
// next line would otherwise get it late.
void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        const uint cookie = ++last_;
        // Both texts go in through one arg() call, so a "%3" inside the application name stays as
        // text and isn't filled with the reason.
        say(QStringLiteral("screensaver inhibit %1 \"%2\" \"%3\"").arg(cookie).arg(application, reason));
        return cookie;
    }
    void UnInhibit(uint cookie) { say(QStringLiteral("screensaver release %1").arg(cookie)); }

private:
    // Incremented before use, so the first cookie is 41.
    uint last_ = 40;
};

class LoginManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        int ends[2];
        // With no pipe the caller gets an invalid descriptor and nothing is printed.
        if (pipe(ends) != 0)
            return {};
        const int number = ++last_;
        say(QStringLiteral("login inhibit %1 \"%2\" \"%3\" \"%4\" \"%5\"").arg(number).arg(what, who, why, mode));
        // The inhibitor lasts until the caller closes its end.
        auto *watch = new QSocketNotifier(ends[0], QSocketNotifier::Read, this);
        // Fires when the pipe has data and also when its last write end is closed. read() tells
        // the two apart: a byte is discarded and the watch goes on, while 0 at the end of the pipe
        // means release.
        connect(watch, &QSocketNotifier::activated, this, [watch, number, fd = ends[0]] {
            char byte;
            if (read(fd, &byte, 1) > 0)
                return;
            say(QStringLiteral("login release %1").arg(number));
            // The watch stops before the descriptor is closed, so a closed or reused number is
            // never polled. Deletion is deferred because this runs inside the notifier's own
            // signal.
            watch->setEnabled(false);
            watch->deleteLater();
            close(fd);
        });
        QDBusUnixFileDescriptor handed(ends[1]); // takes a copy
        // Without this close the process would hold a write end itself, and the caller's close
        // would never show as the end of the pipe.
        close(ends[1]);
        return handed;
    }

private:
    int last_ = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaver screenSaver;
    LoginManager login;
    // Objects go before names, so a client that finds a name also finds its object.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &login, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))
        || !bus.registerService(QStringLiteral("org.freedesktop.login1"))) {
        std::fprintf(stderr, "awake service: the names can't be taken: %s\n",
                     bus.lastError().message().toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("ready"));
    return app.exec();
}

#include "main.moc"
