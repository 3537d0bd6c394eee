/*
 * Fills the set of functions through which the app model reaches the capture layer, and supplies
 * fixed sample data. live() connects the fields to Permissions and CaptureCatalog, partly through
 * small adapters that match the field types. Listing sources goes through a pool thread, while
 * microphones are listed on the caller's thread.
 */
#include "app/capture_environment.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace qs {
namespace {

QCoro::Task<bool> liveRequest(CapturePermission permission)
{
    co_return co_await Permissions::request(permission);
}

// A failed listing and a listing that finds nothing look the same to the caller. Catching here
// keeps an exception from passing into the future that liveSources awaits.
QList<CaptureSourceInfo> listSources()
{
    try {
        const std::vector<CaptureSourceInfo> found =
            CaptureCatalog::sources(CaptureCatalog::ownBundleID(), CaptureEnvironment::maximumWindows);
        return QList<CaptureSourceInfo>(found.begin(), found.end());
    } catch (...) {
        return {};
    }
}

// The catalogue talks to the X server and draws thumbnails: off the GUI thread.
QCoro::Task<QList<CaptureSourceInfo>> liveSources()
{
    // The coroutine suspends while a pool thread runs listSources. A plain function without
    // captures is passed, so no closure has to outlive the suspension.
    co_return co_await QtConcurrent::run(&listSources);
}

QList<MicrophoneInfo> liveMicrophones()
{
    const std::vector<MicrophoneInfo> found = CaptureCatalog::microphones();
    return QList<MicrophoneInfo>(found.begin(), found.end());
}

} // namespace

// The initializers must follow the order in which the fields are declared. All five targets are
// functions without captured state, so copies of the environment depend on no other object.
CaptureEnvironment CaptureEnvironment::live()
{
    return CaptureEnvironment{
        .permission = &Permissions::state,
        .request = &liveRequest,
        .sources = &liveSources,
        .microphones = &liveMicrophones,
        .defaultMicrophoneID = &CaptureCatalog::defaultMicrophoneID,
    };
}

// Built at the first call and then shared, so the returned reference stays valid between calls.
const QList<CaptureSourceInfo> &CaptureEnvironment::sampleSources()
{
    static const QList<CaptureSourceInfo> sources{
        {QStringLiteral("sample:0"), QStringLiteral("Built-in display"), QStringLiteral("3024 × 1964"), false, {}},
        {QStringLiteral("sample:1"), QStringLiteral("External monitor"), QStringLiteral("3840 × 2160"), false, {}},
        {QStringLiteral("sample:2"), QStringLiteral("Whiteboard — drawing page"), QStringLiteral("Web browser window"),
         true, {}},
    };
    return sources;
}

const QList<MicrophoneInfo> &CaptureEnvironment::sampleMicrophones()
{
    // The lambda runs once and lets the list be filled before it becomes const. Each name is used
    // for both values of its entry.
    static const QList<MicrophoneInfo> microphones = [] {
        QList<MicrophoneInfo> list;
        for (const QString &name : {QStringLiteral("Built-in microphone"), QStringLiteral("USB clip-on microphone"),
                                    QStringLiteral("Wireless earbuds")})
            list.append({name, name});
        return list;
    }();
    return microphones;
}

const PermissionMap &CaptureEnvironment::samplePermissions()
{
    static const PermissionMap permissions{
        {CapturePermission::screenRecording, PermissionState::granted},
        {CapturePermission::microphone, PermissionState::granted},
        {CapturePermission::inputMonitoring, PermissionState::notAsked},
        {CapturePermission::camera, PermissionState::notAsked},
    };
    return permissions;
}

} // namespace qs
