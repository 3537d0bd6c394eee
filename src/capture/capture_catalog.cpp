/*
 * Lists what can be recorded by asking the X server for monitors and top-level windows and the
 * sound server for its sources. sources() opens its own X connection, turns each monitor into an
 * entry, then walks the windows from front to back, filters them with isOffered() and adds a
 * thumbnail where one can be had. Requests to the X server are mostly sent in batches and their
 * replies read afterwards, so the wait doesn't grow with the number of windows or atoms. A single
 * failed reply costs an entry or a detail, while a lost connection makes sources() throw.
 */
#include "capture/capture_catalog.h"

#include "platform/pulse.h"
#include "platform/xcb.h"

#include <xcb/randr.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace qs {
namespace {

constexpr int kThumbnailWidth = 224;
constexpr int kMinimumWindowWidth = 240;
constexpr int kMinimumWindowHeight = 180;
// Longest property value read, in 32-bit units (titles, class names, lists).
constexpr std::uint32_t kPropertyLongs = 4096;

// Waits for the reply to an askProperty() request. A property that isn't set comes back as a reply
// of type None, so that case and a failed request both become null, and callers have one thing to
// check.
xcb::Reply<xcb_get_property_reply_t> takeProperty(xcb_connection_t *c, xcb_get_property_cookie_t cookie)
{
    xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return nullptr;
    return reply;
}

// Only queues the request; the cookie has to be redeemed with takeProperty(). At most 4096 units
// of 4 bytes are read, so a value longer than 16384 bytes arrives cut off.
xcb_get_property_cookie_t askProperty(xcb_connection_t *c, xcb_window_t window, xcb_atom_t atom,
                                      xcb_atom_t type = XCB_GET_PROPERTY_TYPE_ANY)
{
    return xcb_get_property(c, 0, window, atom, type, 0, kPropertyLongs);
}

// Null and any format but 8-bit give an empty array, so the result of takeProperty() can be passed
// on unchecked.
QByteArray bytes(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                      xcb_get_property_value_length(reply));
}

// T must be 4 bytes wide. The length xcb reports is in bytes, hence the division: a reply of 12
// bytes yields 3 values. As in bytes(), null or another format gives an empty result.
template <class T>
std::vector<T> values(const xcb_get_property_reply_t *reply)
{
    if (!reply || reply->format != 32)
        return {};
    const auto *data = static_cast<const T *>(xcb_get_property_value(reply));
    return std::vector<T>(data, data + xcb_get_property_value_length(reply) / 4);
}

// The atoms the catalogue reads, interned in one round trip.
struct Atoms {
    // The enumerators index both atom and the names table in the constructor, so the two orders
    // must match. count has to stay last, because it sizes the arrays.
    enum Name {
        clientListStacking, clientList, wmName, utf8String, wmWindowType, wmPid,
        typeNormal, typeDialog, typeUtility, typeToolbar, typeMenu, typeDropdownMenu, typePopupMenu,
        typeTooltip, typeCombo, typeDnd, typeSplash, typeDock, typeDesktop, typeNotification, count
    };
    std::array<xcb_atom_t, count> atom{};
    xcb_atom_t operator[](Name n) const { return atom[n]; }

    explicit Atoms(xcb_connection_t *c)
    {
        static constexpr const char *names[count] = {
            "_NET_CLIENT_LIST_STACKING", "_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING",
            "_NET_WM_WINDOW_TYPE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
            "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_TOOLBAR", "_NET_WM_WINDOW_TYPE_MENU",
            "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_TOOLTIP",
            "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_WINDOW_TYPE_SPLASH",
            "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_NOTIFICATION"};
        std::array<xcb_intern_atom_cookie_t, count> cookies{};
        // All requests go out before the first reply is awaited. Waiting inside this loop would
        // cost one round trip per atom instead of one for the lot.
        for (int i = 0; i < count; ++i)
            cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);
        for (int i = 0; i < count; ++i) {
            xcb::Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
            atom[i] = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        }
    }

    // A window may list several types in order of preference, so the first one known here decides
    // and unknown ones are passed over: an unknown type followed by the dialog type gives dialog.
    // A window without any type counts as normal, but one with only unknown types is other, which
    // isOffered() rejects.
    WindowKind kind(const std::vector<xcb_atom_t> &types) const
    {
        if (types.empty())
            return WindowKind::normal;
        for (const xcb_atom_t t : types) {
            if (t == atom[typeNormal]) return WindowKind::normal;
            if (t == atom[typeDialog]) return WindowKind::dialog;
            if (t == atom[typeUtility]) return WindowKind::utility;
            if (t == atom[typeToolbar]) return WindowKind::toolbar;
            if (t == atom[typeMenu] || t == atom[typeDropdownMenu] || t == atom[typePopupMenu]
                || t == atom[typeTooltip] || t == atom[typeCombo] || t == atom[typeDnd])
                return WindowKind::menu;
            if (t == atom[typeSplash]) return WindowKind::splash;
            if (t == atom[typeDock]) return WindowKind::dock;
            if (t == atom[typeDesktop]) return WindowKind::desktop;
            if (t == atom[typeNotification]) return WindowKind::notification;
        }
        return WindowKind::other;
    }
};

// A screenshot of part of a drawable scaled to the thumbnail size; none when
// the server refuses it or the pixels aren't 32-bit.
std::optional<QImage> thumbnail(xcb_connection_t *c, xcb_drawable_t drawable, QRect area)
{
    // An empty area ends here, before any request is made.
    const auto size = CaptureCatalog::thumbnailSize(area.size());
    if (!size)
        return std::nullopt;
    xcb_generic_error_t *rawError = nullptr;
    xcb::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0u),
        &rawError));
    xcb::Error error(rawError);
    if (!image || error)
        return std::nullopt;
    const int length = xcb_get_image_data_length(image.get());
    // The QImage below wraps the reply's buffer without copying it and trusts the given
    // dimensions. For 1920 × 1080 the length must be 8294400 bytes; with a 16-bit format it would
    // be half that, and reading it as RGB32 would run past the end.
    if (length != area.width() * area.height() * 4)
        return std::nullopt;
    const QImage full(xcb_get_image_data(image.get()), area.width(), area.height(), area.width() * 4,
                      QImage::Format_RGB32);
    // scaled() makes its own pixels, so the reply can go.
    return full.scaled(*size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Top-level windows, front first: the window manager's stacking list, or
// without one the root's mapped children.
std::vector<xcb_window_t> topLevelWindows(xcb_connection_t *c, xcb_window_t root, const Atoms &atoms)
{
    auto stacking = askProperty(c, root, atoms[Atoms::clientListStacking], XCB_ATOM_WINDOW);
    auto clients = askProperty(c, root, atoms[Atoms::clientList], XCB_ATOM_WINDOW);
    auto tree = xcb_query_tree(c, root);
    // All three replies are collected even when the first list is enough, so none stays queued on
    // the connection.
    auto stackingReply = takeProperty(c, stacking);
    auto clientsReply = takeProperty(c, clients);
    xcb::Reply<xcb_query_tree_reply_t> treeReply(xcb_query_tree_reply(c, tree, nullptr));
    std::vector<xcb_window_t> list = values<xcb_window_t>(stackingReply.get());
    // An absent stacking list and an empty one are treated alike: the plain client list is tried
    // next and the root's children last.
    if (list.empty())
        list = values<xcb_window_t>(clientsReply.get());
    if (list.empty() && treeReply) {
        const xcb_window_t *children = xcb_query_tree_children(treeReply.get());
        list.assign(children, children + xcb_query_tree_children_length(treeReply.get()));
    }
    std::reverse(list.begin(), list.end()); // both lists run bottom to top
    return list;
}

// Sends seven requests per window before reading any reply. asked[i] belongs to windows[i], so
// both must keep the same order and length. The result stays front first, which matters because
// sources() stops at its limit and so keeps the frontmost windows.
std::vector<WindowCandidate> windowCandidates(xcb_connection_t *c, xcb_window_t root)
{
    const Atoms atoms(c);
    const std::vector<xcb_window_t> windows = topLevelWindows(c, root, atoms);
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
        xcb_get_property_cookie_t netName, name, wmClass, type, pid;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (const xcb_window_t w : windows)
        asked.push_back(Asked{xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                              askProperty(c, w, atoms[Atoms::wmName], atoms[Atoms::utf8String]),
                              askProperty(c, w, XCB_ATOM_WM_NAME), askProperty(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING),
                              askProperty(c, w, atoms[Atoms::wmWindowType], XCB_ATOM_ATOM),
                              askProperty(c, w, atoms[Atoms::wmPid], XCB_ATOM_CARDINAL)});
    const auto ownPid = static_cast<std::uint32_t>(::getpid());
    std::vector<WindowCandidate> list;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const Asked &a = asked[i];
        // Every reply for the window is taken before it can be skipped; moving the skip further up
        // would leave the remaining replies waiting on the connection. A window closed since the
        // list was read has no attributes or geometry and is dropped below.
        xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, a.geometry, nullptr));
        auto netName = takeProperty(c, a.netName);
        auto name = takeProperty(c, a.name);
        auto wmClass = takeProperty(c, a.wmClass);
        auto type = takeProperty(c, a.type);
        auto pid = takeProperty(c, a.pid);
        // Only windows on screen: mapped and managed (menus and tooltips override redirection).
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->override_redirect)
            continue;
        WindowCandidate w;
        w.number = windows[i];
        const QByteArray utf8 = bytes(netName.get());
        // _NET_WM_NAME is UTF-8 and is preferred; the older WM_NAME is read as Latin-1 only when
        // the first is absent or empty.
        w.title = utf8.isEmpty() ? QString::fromLatin1(bytes(name.get())) : QString::fromUtf8(utf8);
        w.kind = atoms.kind(values<xcb_atom_t>(type.get()));
        w.size = QSize(geometry->width, geometry->height);
        // WM_CLASS holds the instance and the class, each ending in a zero byte.
        const QList<QByteArray> parts = bytes(wmClass.get()).split('\0');
        // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail. Without a class name
        // the owner stays unset, and isOffered() turns such a window down.
        if (parts.size() >= 2 && !parts[1].isEmpty()) {
            w.ownerInstance = QString::fromLocal8Bit(parts[0]);
            w.owner = QString::fromLocal8Bit(parts[1]);
            w.ownerName = *w.owner;
        }
        const std::vector<std::uint32_t> pids = values<std::uint32_t>(pid.get());
        // Our own windows get the fixed identifier in place of their class, so that a caller can
        // leave them out by passing ownBundleID() as the exclusion. This runs after the WM_CLASS
        // step because it has to overwrite that step's owner.
        if (!pids.empty() && pids.front() == ownPid) {
            w.owner = CaptureCatalog::ownBundleID();
            w.ownerName = QStringLiteral("Quillstead");
        }
        list.push_back(std::move(w));
    }
    return list;
}

} // namespace

QString CaptureSourceInfo::displayID(std::uint32_t number)
{
    return QStringLiteral("display:") + QString::number(number);
}

QString CaptureSourceInfo::windowID(std::uint32_t number)
{
    return QStringLiteral("window:") + QString::number(number);
}

QString CaptureCatalog::ownBundleID()
{
    return QStringLiteral("app.quillstead.Quillstead");
}

const QSet<QString> &CaptureCatalog::systemOwners()
{
    // Entries must be lower case, since isOffered() lowers the window's class and instance before
    // looking them up.
    static const QSet<QString> owners{
        QStringLiteral("gnome-shell"),   QStringLiteral("plasmashell"),   QStringLiteral("xfce4-panel"),
        QStringLiteral("xfdesktop"),     QStringLiteral("xfce4-notifyd"), QStringLiteral("mate-panel"),
        QStringLiteral("mate-notification-daemon"), QStringLiteral("lxpanel"), QStringLiteral("lxqt-panel"),
        QStringLiteral("pcmanfm-desktop"), QStringLiteral("budgie-panel"), QStringLiteral("plank"),
        QStringLiteral("cairo-dock"),    QStringLiteral("latte-dock"),    QStringLiteral("docky"),
        QStringLiteral("tint2"),         QStringLiteral("polybar"),       QStringLiteral("dunst"),
        QStringLiteral("notify-osd"),    QStringLiteral("desktop_window"), QStringLiteral("conky")};
    return owners;
}

// Both limits are inclusive: 240 × 180 passes and 239 × 180 doesn't. Without an exclusion no owner
// is left out by that step, and unlike the lookup of system owners the comparison there is
// case-sensitive.
bool CaptureCatalog::isOffered(const WindowCandidate &window, const std::optional<QString> &excludingBundleID)
{
    if (!window.owner || window.owner->isEmpty() || window.title.isEmpty())
        return false;
    if (window.kind != WindowKind::normal && window.kind != WindowKind::dialog)
        return false;
    if (window.size.width() < kMinimumWindowWidth || window.size.height() < kMinimumWindowHeight)
        return false;
    if (excludingBundleID && *window.owner == *excludingBundleID)
        return false;
    const QSet<QString> &system = systemOwners();
    // Either name is enough to reject the window, as a desktop program may be recognisable by its
    // instance but not by its class.
    return !system.contains(window.owner->toLower()) && !system.contains(window.ownerInstance.toLower());
}

// The height is truncated, not rounded: 448 × 301 scales by 0.5 to 150.5 and gives 224 × 150. A
// very flat area such as 448 × 2 would come out 1 high and is raised to 2. The check for an empty
// size also keeps the division from meeting a zero width.
std::optional<QSize> CaptureCatalog::thumbnailSize(QSizeF content)
{
    if (content.width() <= 0 || content.height() <= 0)
        return std::nullopt;
    const double height = content.height() * (kThumbnailWidth / content.width());
    return QSize(kThumbnailWidth, std::max(static_cast<int>(height), 2));
}

// Fractions are cut off: 801 points at a scale of 1.5 are 1201.5 pixels and read as 1201.
QString CaptureCatalog::sizeDetail(QSizeF points, double scale)
{
    const auto w = static_cast<long long>(points.width() * scale);
    const auto h = static_cast<long long>(points.height() * scale);
    return QStringLiteral("%1 \u00d7 %2").arg(w).arg(h);
}

std::vector<DisplayInfo> CaptureCatalog::displays(xcb_connection_t *c, xcb_screen_t *screen)
{
    std::vector<DisplayInfo> list;
    // This data belongs to the connection's cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        xcb::Reply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        // Monitor queries came with RandR 1.5, so 1.4 fails this test while 1.5 and 2.0 pass. A
        // server that fails it gets the single fallback display.
        const bool monitors = version && (version->major_version > 1 || version->minor_version >= 5);
        xcb::Reply<xcb_randr_get_monitors_reply_t> reply(
            monitors ? xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, screen->root, 1), nullptr)
                     : nullptr);
        if (reply) {
            std::vector<xcb_get_atom_name_cookie_t> names;
            for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t *m = it.data;
                DisplayInfo d;
                // The first output stands for a monitor made of several. This number ends up in
                // the source's id.
                d.number = m->nOutput > 0 ? xcb_randr_monitor_info_outputs(m)[0] : m->name;
                d.geometry = QRect(m->x, m->y, m->width, m->height);
                d.primary = m->primary;
                list.push_back(d);
                names.push_back(xcb_get_atom_name(c, m->name));
            }
            // names[i] belongs to list[i], so the names have to be filled in before the list is
            // sorted.
            for (std::size_t i = 0; i < names.size(); ++i) {
                xcb::Reply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(c, names[i], nullptr));
                if (name)
                    list[i].name = QString::fromUtf8(xcb_get_atom_name_name(name.get()),
                                                     xcb_get_atom_name_name_length(name.get()));
            }
        }
    }
    // The whole X screen stands in as one nameless primary display with number 0, so the list is
    // never empty.
    if (list.empty())
        list.push_back(DisplayInfo{0, {}, QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels), true});
    // The sort is stable, so displays that aren't primary keep the server's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const DisplayInfo &a, const DisplayInfo &b) { return a.primary && !b.primary; });
    return list;
}

std::vector<CaptureSourceInfo> CaptureCatalog::sources(const std::optional<QString> &excludingBundleID,
                                                      int maximumWindows)
{
    if (xcb::isWaylandSession())
        throw xcb::XcbError(QStringLiteral("Recording needs an X11 session."));
    xcb::Display display = xcb::connect();
    xcb_connection_t *c = display.connection.get();
    std::vector<CaptureSourceInfo> list;
    for (const DisplayInfo &d : displays(c, display.screen)) {
        CaptureSourceInfo s;
        s.id = CaptureSourceInfo::displayID(d.number);
        s.name = d.name.isEmpty() ? QStringLiteral("Display") : d.name;
        s.detail = sizeDetail(d.geometry.size(), 1.0);
        // Displays are cut out of the root window by their geometry. A refused thumbnail leaves
        // the entry in the list without a picture.
        s.thumbnail = thumbnail(c, display.screen->root, d.geometry);
        list.push_back(std::move(s));
    }
    int windows = 0;
    for (const WindowCandidate &w : windowCandidates(c, display.screen->root)) {
        // Only windows that pass the filter are counted. With a limit of 2 and a dock in front of
        // three ordinary windows, the dock is passed over and the first two windows are listed. A
        // negative limit acts as zero.
        if (windows >= std::max(maximumWindows, 0))
            break;
        if (!isOffered(w, excludingBundleID))
            continue;
        ++windows;
        CaptureSourceInfo s;
        s.id = CaptureSourceInfo::windowID(w.number);
        s.name = w.title;
        s.detail = w.ownerName + QStringLiteral(" window");
        s.isWindow = true;
        // The X server refuses to read a window that reaches beyond the screen's edge, so such a
        // window is listed without a thumbnail.
        s.thumbnail = thumbnail(c, w.number, QRect(QPoint(0, 0), w.size));
        list.push_back(std::move(s));
    }
    // After a connection breaks, replies come back null and look just like missing data. Checking
    // at the end keeps a shortened list from passing for a complete one.
    if (xcb_connection_has_error(c))
        throw xcb::XcbError(QStringLiteral("The connection to the X display was lost."));
    return list;
}

std::vector<MicrophoneInfo> CaptureCatalog::microphones()
{
    std::vector<MicrophoneInfo> list;
    try {
        pulse::Client client = pulse::Client::connect("Quillstead");
        for (const pulse::SourceInfo &s : client.sources())
            if (!s.isMonitor)
                list.push_back(MicrophoneInfo{QString::fromStdString(s.name), QString::fromStdString(s.description)});
    } catch (const pulse::PulseError &) {
        // No sound server: no microphones.
    }
    return list;
}

std::optional<QString> CaptureCatalog::defaultMicrophoneID()
{
    try {
        pulse::Client client = pulse::Client::connect("Quillstead");
        // The default may name a monitor or a source that is gone, so it is looked up before its
        // name is returned.
        const auto name = client.defaultSourceName();
        if (!name)
            return std::nullopt;
        const auto source = client.source(*name);
        if (!source || source->isMonitor)
            return std::nullopt;
        return QString::fromStdString(*name);
    } catch (const pulse::PulseError &) {
        return std::nullopt;
    }
}

} // namespace qs
