#pragma once

#include "capture/capture_catalog.h"
#include "capture/capture_permissions.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace qs {

using PermissionMap = std::map<CapturePermission, PermissionState>;

// The capture layer as the app model reaches it: five replaceable operations.
// The asynchronous ones resume on the GUI thread. Implementations of the
// coroutine fields must not rely on the closure outliving a suspension: the
// app model calls a copy that it keeps until the coroutine ends.
struct CaptureEnvironment {
    std::function<PermissionState(CapturePermission)> permission;
    std::function<QCoro::Task<bool>(CapturePermission)> request;
    std::function<QCoro::Task<QList<CaptureSourceInfo>>()> sources;
    std::function<QList<MicrophoneInfo>()> microphones;
    std::function<std::optional<QString>()> defaultMicrophoneID;

    // Permissions, the display and window catalogue (our own windows left out,
    // at most 8 windows, an empty list when the listing fails) and the sound
    // server's microphones.
    static CaptureEnvironment live();

    // The values a sample app model shows, built once.
    static const QList<CaptureSourceInfo> &sampleSources();
    static const QList<MicrophoneInfo> &sampleMicrophones();
    static const PermissionMap &samplePermissions();

    static constexpr int maximumWindows = 8;
};

} // namespace qs
