#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace qs {

enum class CapturePermission { screenRecording, microphone, inputMonitoring, camera };

inline constexpr std::array<CapturePermission, 4> allCapturePermissions{
    CapturePermission::screenRecording, CapturePermission::microphone, CapturePermission::inputMonitoring,
    CapturePermission::camera};

QString rawValue(CapturePermission permission);
// Exactly the four raw values; anything else (other case included) is none.
std::optional<CapturePermission> capturePermissionFromRawValue(const QString &raw);

enum class PermissionState { granted, notGranted, notAsked };

QString permissionStateName(PermissionState state); // "granted", "notGranted", "notAsked"

// Where a person can grant a permission by hand: a settings program of the
// desktop when one is installed, and a help text in every case.
struct SettingsPage {
    QString program; // empty when the desktop has no such page
    QStringList arguments;
    QString helpText;
};

// The four capture permissions. Linux has no permission prompts for these, so
// each state comes from a probe of the capability itself (an X display with
// the needed extensions, a sound source, a camera device). A probe that fails
// reads as refused once the permission has been requested ("asked." settings),
// and as never asked before that.
class Permissions {
public:
    // Never prompts.
    static PermissionState state(CapturePermission permission);
    // Remembers the request, then probes off the caller's thread; the result
    // says whether the permission is granted now. Never fails.
    static QFuture<bool> request(CapturePermission permission);
    static SettingsPage settingsPage(CapturePermission permission);

    // The settings key remembering the first request: "asked." + raw value.
    static QString askedKey(CapturePermission permission);
    // The state rule, given what the probe found and whether it was asked.
    static PermissionState stateFor(bool probePasses, bool asked);
    // The capability check alone.
    static bool probe(CapturePermission permission);
};

} // namespace qs
