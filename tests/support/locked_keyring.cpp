/*
 * Gives a test a private D-Bus session and keyring, then locks and unlocks the login collection
 * there. Outside, runInOwnKeyring() starts this same program again under dbus-run-session, through
 * a script that brings up the keyring first; an environment variable marks the second run, and
 * insideOwnKeyring() looks for it. Inside, the LoginKeyring methods send blocking calls over the
 * session bus, so they act on whichever keyring that bus serves. Locking and unlocking both read
 * the collection's state back before reporting success.
 */
#include "support/locked_keyring.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace qstest {
namespace {

const QString kService = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kLogin = QStringLiteral("/org/freedesktop/secrets/collection/login");
// Must stay the same as the password the script pipes to the daemon, or unlock() is refused.
const QByteArray kPassword = "qs-test";
const char *kOwnKeyring = "QS_OWN_KEYRING";

// An error, or no answer within 10 seconds, comes back as a message of error type rather than an
// exception; callers tell it by the reply's type or argument count.
QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
    message.setArguments(args);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
}

// A secret wrapped in a plain session opened for it: the keyring closes its
// sessions when a collection is locked or unlocked.
QVariant secret(const QByteArray &value)
{
    const QDBusMessage opened = call(kServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                                     QStringLiteral("OpenSession"),
                                     {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    // OpenSession answers with an output value and the session's path. With any other count the
    // root path fills in, since an object path may not be empty.
    const QString session = opened.arguments().size() == 2
        ? opened.arguments().at(1).value<QDBusObjectPath>().path()
        : QStringLiteral("/");
    // The Secret Service passes a secret as one structure in this order: session, parameters,
    // value, content type. A plain session has no parameters, hence the empty array.
    QDBusArgument argument;
    argument.beginStructure();
    argument << QDBusObjectPath(session) << QByteArray() << value << QStringLiteral("text/plain");
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// The keyring starts unlocked; the test runs; both go with the bus.
const char *kScript = R"(
printf 'qs-test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
keyring=$!
# Asked of the bus, not of the keyring: a call to the keyring's name before it
# is taken would start another, locked keyring through D-Bus activation.
for _ in $(seq 200); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.05
done
"$@"
status=$?
kill $keyring 2>/dev/null
wait $keyring 2>/dev/null
exit $status
)";

} // namespace

bool insideOwnKeyring()
{
    return qEnvironmentVariableIsSet(kOwnKeyring);
}

ProcessResult runInOwnKeyring(const QString &test, int timeoutMs)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kOwnKeyring), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // dbus-run-session sets a new bus address for its child; the inherited values would point at
    // the desktop's bus and keyring.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("GNOME_KEYRING_CONTROL"));
    QDir(home.path()).mkpath(QStringLiteral("run"));
    QFile::setPermissions(home.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess child;
    child.setProcessEnvironment(environment);
    // bash takes the first word after the script as $0, here own-keyring, and the rest as "$@",
    // which is the test program and its filter.
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), QString::fromLatin1(kScript),
                 QStringLiteral("own-keyring"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=") + test});
    ProcessResult result;
    if (!child.waitForStarted(10000))
        return result;
    if (!child.waitForFinished(timeoutMs)) {
        child.kill();
        child.waitForFinished(5000);
        result.crashed = true;
    }
    // The script exits with the test program's status, so this is the test's own result; after a
    // kill there is none, and -1 takes its place.
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    result.crashed = result.crashed || child.exitStatus() != QProcess::NormalExit;
    result.out = child.readAllStandardOutput();
    result.err = child.readAllStandardError();
    return result;
}

bool LoginKeyring::lock()
{
    const QDBusMessage reply =
        call(kServicePath, QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
             {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kLogin)})});
    return reply.type() == QDBusMessage::ReplyMessage && isLocked();
}

bool LoginKeyring::unlock(QString *error)
{
    // A prompt dismissed just before can still close sessions, the new one
    // among them: then the secret is wrapped in a new session and sent again.
    QDBusMessage reply;
    // Each attempt calls secret() again and so opens a new session. Only a NoSession error is
    // tried again; ten attempts add at most a second of sleep.
    for (int attempt = 0; attempt < 10; ++attempt) {
        reply = call(kServicePath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                     QStringLiteral("UnlockWithMasterPassword"),
                     {QVariant::fromValue(QDBusObjectPath(kLogin)), secret(kPassword)});
        if (reply.type() == QDBusMessage::ReplyMessage
            || reply.errorName() != QStringLiteral("org.freedesktop.Secret.Error.NoSession"))
            break;
        QThread::msleep(100);
    }
    if (reply.type() != QDBusMessage::ReplyMessage && error)
        *error = reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return reply.type() == QDBusMessage::ReplyMessage && !isLocked();
}

bool LoginKeyring::isLocked()
{
    const QDBusMessage reply = call(kLogin, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                    {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    // A failed read counts as not locked, which makes lock() return false.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
}

} // namespace qstest
