#pragma once

#include <QImage>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qs {

// A display or window that can be recorded.
struct CaptureSourceInfo {
    QString id;     // "display:N" or "window:N"
    QString name;
    QString detail; // "W × H" for a display, "<application> window" for a window
    bool isWindow = false;
    std::optional<QImage> thumbnail;

    static QString displayID(std::uint32_t number);
    static QString windowID(std::uint32_t number);

    bool operator==(const CaptureSourceInfo &) const = default;
};

struct MicrophoneInfo {
    QString id;   // the sound server's source name
    QString name; // its description
    bool operator==(const MicrophoneInfo &) const = default;
};

// One monitor of the X screen, in catalogue order.
struct DisplayInfo {
    std::uint32_t number = 0; // the RandR output (or, without one, the monitor's name atom)
    QString name;             // empty when the display has no name
    QRect geometry;           // in root-window pixels
    bool primary = false;
};

// The kind of a top-level window, from its EWMH window type.
enum class WindowKind { normal, dialog, utility, toolbar, menu, splash, dock, desktop, notification, other };

// A top-level window as the desktop lists it, before the catalogue's filter.
struct WindowCandidate {
    std::uint32_t number = 0;
    QString title;
    WindowKind kind = WindowKind::normal;
    QSize size;                   // pixels (one pixel is one point on X11)
    std::optional<QString> owner; // the owning application: its WM_CLASS class, or our own identifier
    QString ownerInstance;        // the WM_CLASS instance
    QString ownerName;            // shown in the detail
};

// What can be recorded: the displays of the X screen and the ordinary windows
// of other applications, and the microphones of the sound server.
class CaptureCatalog {
public:
    // The identifier under which our own windows are listed.
    static QString ownBundleID();
    // Desktop programs (docks, panels, notifications, desktops) whose windows
    // are never offered; compared without regard to case.
    static const QSet<QString> &systemOwners();

    // The displays (primary first) and then at most maximumWindows windows.
    // Throws an XcbError when the X display can't be read.
    static std::vector<CaptureSourceInfo> sources(const std::optional<QString> &excludingBundleID,
                                                  int maximumWindows);
    static std::vector<DisplayInfo> displays(xcb_connection_t *connection, xcb_screen_t *screen);

    // Sources of the sound server that aren't monitors of an output, in its order.
    static std::vector<MicrophoneInfo> microphones();
    // The server's default source; none without one (or when it is a monitor).
    static std::optional<QString> defaultMicrophoneID();

    // The window filter: an ordinary, titled window of another application,
    // at least 240 × 180.
    static bool isOffered(const WindowCandidate &window, const std::optional<QString> &excludingBundleID);
    // 224 pixels wide and in proportion, at least 2 high; none for an empty rectangle.
    static std::optional<QSize> thumbnailSize(QSizeF content);
    // "W × H" of a rectangle in points at a point-to-pixel scale.
    static QString sizeDetail(QSizeF points, double scale);
};

} // namespace qs
