/*
 * Decides whether each capture capability is available by trying it, since no system permission is
 * queried here. state() combines the result of a probe with a remembered "asked" flag, which only
 * serves to tell "not granted" from "not asked" once the probe has failed. request() sets that
 * flag and repeats the probe on a pool thread, delivering the outcome through a future.
 * settingsPage() supplies the advice to show and, where a suitable settings program is installed,
 * the command that opens it.
 */
#include "capture/capture_permissions.h"

#include "platform/pulse.h"
#include "platform/xcb.h"

#include <QDir>
#include <QPromise>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xinput.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace qs {
namespace {

// QSettings can't be copied; returning the temporary directly builds it in the caller's place.
QSettings settings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstead"),
                     QStringLiteral("Quillstead"));
}

// Screen capture needs shared-memory grabs and the display list.
bool probeScreen()
{
    // An X server may answer within a Wayland session too, so a successful connection alone would
    // prove nothing.
    if (xcb::isWaylandSession())
        return false;
    try {
        xcb::Display display = xcb::connect();
        xcb_connection_t *c = display.connection.get();
        const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
        const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
        return shm && shm->present && randr && randr->present;
    } catch (const xcb::XcbError &) {
        return false;
    }
}

// Listening to input needs XInput 2 raw events.
bool probeInput()
{
    if (xcb::isWaylandSession())
        return false;
    try {
        xcb::Display display = xcb::connect();
        xcb_connection_t *c = display.connection.get();
        const xcb_query_extension_reply_t *input = xcb_get_extension_data(c, &xcb_input_id);
        if (!input || !input->present)
            return false;
        // The request names 2.0 as the version wanted and the server answers with the one it will
        // use. An error gives no reply and counts as no support.
        xcb::Reply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 0), nullptr));
        return version && version->major_version >= 2;
    } catch (const xcb::XcbError &) {
        return false;
    }
}

bool probeCamera()
{
    // Device nodes aren't regular files, so the System filter is needed for them to be listed.
    const QStringList devices = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System);
    for (const QString &name : devices) {
        const QByteArray path = QStringLiteral("/dev/%1").arg(name).toLocal8Bit();
        // Opening the node is the whole test: it shows that the user has access, and no picture is
        // read. One that can't be opened is passed over for the next. O_NONBLOCK keeps the open
        // from waiting on the device, and O_CLOEXEC keeps the descriptor out of child processes.
        const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
    }
    return false;
}

bool installed(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

// These strings become part of the stored settings keys through askedKey(), so changing one makes
// an earlier request look as if it had never been made.
QString rawValue(CapturePermission permission)
{
    switch (permission) {
    case CapturePermission::screenRecording: return QStringLiteral("screenRecording");
    case CapturePermission::microphone: return QStringLiteral("microphone");
    case CapturePermission::inputMonitoring: return QStringLiteral("inputMonitoring");
    case CapturePermission::camera: return QStringLiteral("camera");
    }
    return {};
}

std::optional<CapturePermission> capturePermissionFromRawValue(const QString &raw)
{
    // Searching through rawValue() keeps the names in one place. The match is case-sensitive, and
    // a permission is only found if allCapturePermissions contains it.
    for (const CapturePermission p : allCapturePermissions)
        if (rawValue(p) == raw)
            return p;
    return std::nullopt;
}

QString permissionStateName(PermissionState state)
{
    switch (state) {
    case PermissionState::granted: return QStringLiteral("granted");
    case PermissionState::notGranted: return QStringLiteral("notGranted");
    case PermissionState::notAsked: return QStringLiteral("notAsked");
    }
    return {};
}

QString Permissions::askedKey(CapturePermission permission)
{
    return QStringLiteral("asked.") + rawValue(permission);
}

// A passing probe wins whatever the flag says: (true, false) is granted, (false, true) is
// notGranted and (false, false) is notAsked.
PermissionState Permissions::stateFor(bool probePasses, bool asked)
{
    if (probePasses)
        return PermissionState::granted;
    return asked ? PermissionState::notGranted : PermissionState::notAsked;
}

bool Permissions::probe(CapturePermission permission)
{
    switch (permission) {
    case CapturePermission::screenRecording: return probeScreen();
    case CapturePermission::microphone: return pulse::hasMicrophone();
    case CapturePermission::inputMonitoring: return probeInput();
    case CapturePermission::camera: return probeCamera();
    }
    return false;
}

// Probes on the calling thread, which can wait for the X or sound server; request() does the same
// work in the background.
PermissionState Permissions::state(CapturePermission permission)
{
    // The probe comes first: a capability present without any request reads granted.
    if (probe(permission))
        return PermissionState::granted;
    return stateFor(false, settings().value(askedKey(permission), false).toBool());
}

QFuture<bool> Permissions::request(CapturePermission permission)
{
    {
        QSettings s = settings();
        s.setValue(askedKey(permission), true);
        s.sync();
    }
    // QPromise can only be moved, while the shared pointer lets a copyable lambda hold it. It also
    // keeps the promise alive until the pool thread has finished it.
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, permission] {
        promise->addResult(probe(permission));
        promise->finish();
    });
    return future;
}

SettingsPage Permissions::settingsPage(CapturePermission permission)
{
    SettingsPage page;
    const bool gnome = installed(QStringLiteral("gnome-control-center"));
    const bool kde = installed(QStringLiteral("systemsettings"));
    // Each permission gets a help text, but a program only where a known settings tool was found.
    // An empty program therefore means there is only text to show, as for the two permissions that
    // depend on the session chosen at login.
    switch (permission) {
    case CapturePermission::screenRecording:
        page.helpText = QStringLiteral("Recording the screen needs an X11 session. On the login screen, choose a "
                                       "session “on Xorg”, then sign in again.");
        break;
    case CapturePermission::inputMonitoring:
        page.helpText = QStringLiteral("Logging pointer and pen activity needs an X11 session with the XInput "
                                       "extension. On the login screen, choose a session “on Xorg”.");
        break;
    case CapturePermission::microphone:
        page.helpText = QStringLiteral("Connect a microphone and check in Settings › Sound that it is switched on "
                                       "and not muted.");
        // With both desktops' tools installed, GNOME's is taken.
        if (gnome) {
            page.program = QStringLiteral("gnome-control-center");
            page.arguments = {QStringLiteral("sound")};
        } else if (kde) {
            page.program = QStringLiteral("systemsettings");
            page.arguments = {QStringLiteral("kcm_pulseaudio")};
        }
        break;
    case CapturePermission::camera:
        page.helpText = QStringLiteral("Connect a webcam. Your user needs access to the camera devices "
                                       "(/dev/video*), usually through the “video” group.");
        if (gnome) {
            page.program = QStringLiteral("gnome-control-center");
            page.arguments = {QStringLiteral("camera")};
        }
        break;
    }
    return page;
}

} // namespace qs
