/*
 * Listens to raw X input on a thread of its own and hands pointer, button, wheel and key events to
 * a handler. start() connects, checks for XInput 2, selects the events and waits until the thread
 * has asked for the device list. The thread then alternates between draining XCB's queue through
 * handle() and sleeping in poll(). stop() wakes it through an eventfd, joins it and frees the
 * connection. The handler runs on the monitor thread, so it has to guard what it shares with other
 * threads.
 */
#include "capture/input_monitor.h"

#include "platform/xcb.h"

#include <xcb/xinput.h>

#include <pthread.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <future>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace qs {
namespace {

constexpr xcb_input_device_id_t kAllDevices = 0;
constexpr xcb_input_device_id_t kAllMasterDevices = 1;
// Linux thread names hold 15 bytes.
constexpr char kThreadName[] = "app.quillstead.input";

double fixedToDouble(const xcb_input_fp3232_t &v)
{
    // frac counts in units of 1/2^32: integral 2 with frac 2147483648 gives 2.5, and integral -1
    // with frac 1073741824 gives -0.75.
    return double(v.integral) + double(v.frac) / 4294967296.0;
}

// Closes a file descriptor on every path.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int f) : fd(f) {}
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
};

// What a slave pointer device offers beyond x and y.
struct DeviceAxes {
    std::optional<int> pressure; // valuator number of "Abs Pressure": the device is a pen
    double pressureMin = 0;
    double pressureMax = 1;
    double lastPressure = 0;     // X sends only valuators that changed
    std::set<int> scroll;        // smooth-scroll valuators
};

// The valuators present in a raw event, by number, with their values.
std::map<int, double> valuatorsOf(const xcb_input_raw_button_press_event_t *event)
{
    std::map<int, double> result;
    const uint32_t *mask = xcb_input_raw_button_press_valuator_mask(event);
    const int words = xcb_input_raw_button_press_valuator_mask_length(event);
    const xcb_input_fp3232_t *values = xcb_input_raw_button_press_axisvalues(event);
    const int count = xcb_input_raw_button_press_axisvalues_length(event);
    int next = 0;
    for (int word = 0; word < words; ++word) {
        for (int bit = 0; bit < 32; ++bit) {
            // Values are packed without gaps, one per set bit. Mask 0b1101 with three values fills
            // valuators 0, 2 and 3; bit 0 of the second word is valuator 32.
            if (!(mask[word] & (1u << bit)))
                continue;
            if (next >= count)
                return result;
            result[word * 32 + bit] = fixedToDouble(values[next++]);
        }
    }
    return result;
}

} // namespace

// What one run owns, from start() to stop(). The thread keeps a plain pointer to it, so once the
// thread runs it must be joined before this is destroyed.
struct InputMonitor::Live {
    xcb::Display display;
    uint8_t xiOpcode = 0;
    xcb_atom_t pressureAtom = XCB_ATOM_NONE;
    FileDescriptor wake{-1};
    std::thread thread;
    std::map<xcb_input_device_id_t, DeviceAxes> devices; // monitor thread only after start

    void readDevices();
    void run(const Handler &handler, const std::shared_ptr<std::promise<void>> &ready);
    void handle(const xcb_ge_generic_event_t *event, const Handler &handler);
    QPointF pointer();
};

void InputMonitor::Live::readDevices()
{
    xcb_connection_t *c = display.connection.get();
    // Rebuilt from scratch, so unplugged devices disappear and each pen's last pressure starts at
    // 0 again. If the query fails the list stays empty, and pointer events are then reported as
    // mouse input.
    devices.clear();
    xcb::Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, kAllDevices), nullptr));
    if (!reply)
        return;
    for (auto it = xcb_input_xi_query_device_infos_iterator(reply.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t *info = it.data;
        // Physical devices, attached to a master or floating, because handle() looks devices up by
        // the source of an event.
        if (info->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && info->type != XCB_INPUT_DEVICE_TYPE_FLOATING_SLAVE)
            continue;
        DeviceAxes axes;
        for (auto cls = xcb_input_xi_device_info_classes_iterator(info); cls.rem;
             xcb_input_device_class_next(&cls)) {
            if (cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) {
                const auto *v = reinterpret_cast<const xcb_input_valuator_class_t *>(cls.data);
                if (pressureAtom != XCB_ATOM_NONE && v->label == pressureAtom) {
                    axes.pressure = v->number;
                    axes.pressureMin = fixedToDouble(v->min);
                    axes.pressureMax = fixedToDouble(v->max);
                }
            } else if (cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_SCROLL) {
                axes.scroll.insert(reinterpret_cast<const xcb_input_scroll_class_t *>(cls.data)->number);
            }
        }
        devices[info->deviceid] = axes;
    }
}

// Raw events hold no screen position, so this asks the server and waits for the answer. The result
// is where the pointer is when the server replies, which may be slightly past the event; without a
// reply it is (0, 0).
QPointF InputMonitor::Live::pointer()
{
    xcb_connection_t *c = display.connection.get();
    xcb::Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, display.screen->root), nullptr));
    if (!reply)
        return {};
    return QPointF(reply->root_x, reply->root_y);
}

void InputMonitor::Live::handle(const xcb_ge_generic_event_t *event, const Handler &handler)
{
    // Generic events of other extensions share the same type code; the opcode tells them apart.
    if (event->extension != xiOpcode)
        return;
    const double now = InputMonitor::hostSeconds();
    if (event->event_type == XCB_INPUT_HIERARCHY) {
        readDevices();
        return;
    }
    if (event->event_type == XCB_INPUT_RAW_KEY_PRESS) {
        // Nothing of the key event is read: its keycode stays here.
        handler(RawInput{InputEvent::Kind::key, now, QPointF(0, 0), false, 0, std::nullopt});
        return;
    }
    if (event->event_type != XCB_INPUT_RAW_MOTION && event->event_type != XCB_INPUT_RAW_BUTTON_PRESS
        && event->event_type != XCB_INPUT_RAW_BUTTON_RELEASE)
        return;

    const auto *raw = reinterpret_cast<const xcb_input_raw_button_press_event_t *>(event);
    DeviceAxes *axes = nullptr;
    // sourceid is the physical device; deviceid would be the master the events were selected on.
    if (auto it = devices.find(raw->sourceid); it != devices.end())
        axes = &it->second;
    const std::map<int, double> valuators = valuatorsOf(raw);
    if (axes && axes->pressure) {
        if (auto v = valuators.find(*axes->pressure); v != valuators.end()) {
            const double range = axes->pressureMax - axes->pressureMin;
            // Scales to 0…1: with a range of 0 to 2000, 500 becomes 0.25. An event without this
            // valuator keeps the last value, since the pressure hasn't changed.
            const double p = range > 0 ? (v->second - axes->pressureMin) / range : v->second;
            axes->lastPressure = std::clamp(p, 0.0, 1.0);
        }
    }

    RawInput input;
    input.hostTime = now;
    input.isPen = axes && axes->pressure.has_value();
    input.pressure = input.isPen ? axes->lastPressure : 0;

    if (event->event_type == XCB_INPUT_RAW_MOTION) {
        // A smooth-scroll motion changes scroll valuators and nothing else; one that also changes
        // x counts as a move. The check for empty is needed because all_of is true for an empty
        // map.
        const bool onlyScroll = axes && !axes->scroll.empty() && !valuators.empty()
                                && std::all_of(valuators.begin(), valuators.end(), [&](const auto &v) {
                                       return axes->scroll.count(v.first) > 0;
                                   });
        input.kind = onlyScroll ? InputEvent::Kind::scroll : InputEvent::Kind::move;
    } else {
        const uint32_t button = raw->detail;
        const bool press = event->event_type == XCB_INPUT_RAW_BUTTON_PRESS;
        if (button >= 4 && button <= 7) {
            // Wheel buttons: one scroll per press. Presses the server made up
            // from smooth scrolling were already seen as scroll motion.
            if (!press || (raw->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED))
                return;
            input.kind = InputEvent::Kind::scroll;
        } else {
            input.kind = press ? InputEvent::Kind::down : InputEvent::Kind::up;
            input.button = button == 1   ? InputEvent::Button::left
                           : button == 3 ? InputEvent::Button::right
                                         : InputEvent::Button::other;
        }
    }
    // Asked for last, so events dropped above cost no round trip.
    input.location = pointer();
    handler(input);
}

void InputMonitor::Live::run(const Handler &handler, const std::shared_ptr<std::promise<void>> &ready)
{
    char name[16] = {};
    // Copies at most 15 bytes and leaves the final zero in place; pthread_setname_np refuses
    // longer names.
    std::memcpy(name, kThreadName, std::min(sizeof name - 1, sizeof kThreadName - 1));
    pthread_setname_np(pthread_self(), name);

    xcb_connection_t *c = display.connection.get();
    // Done before ready is set, so start() doesn't return until the device query is over.
    readDevices();
    ready->set_value();
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake.fd, POLLIN, 0}};
    for (;;) {
        // Drain before sleeping: the pointer query in handle() reads the socket and may leave
        // events in XCB's queue, which poll() can't see.
        while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
            xcb::Reply<xcb_generic_event_t> owned(e);
            if ((owned->response_type & 0x7f) == XCB_GE_GENERIC)
                handle(reinterpret_cast<const xcb_ge_generic_event_t *>(owned.get()), handler);
        }
        if (xcb_connection_has_error(c))
            return; // the server went away; stop() still cleans up
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
    }
}

InputMonitor::InputMonitor(Handler handler) : handler_(std::move(handler)) {}

InputMonitor::~InputMonitor()
{
    stop();
}

// Early failures destroy the local Live, closing what was opened, and leave live_ empty so that
// start() can be called again.
bool InputMonitor::start()
{
    if (live_)
        return true;
    if (xcb::isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;

    auto live = std::make_unique<Live>();
    try {
        live->display = xcb::connect();
    } catch (const xcb::XcbError &) {
        return false;
    }
    xcb_connection_t *c = live->display.connection.get();
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present)
        return false;
    live->xiOpcode = ext->major_opcode;

    // Send the requests first, then collect the replies.
    const auto versionCookie = xcb_input_xi_query_version(c, 2, 2);
    static constexpr char kPressure[] = "Abs Pressure";
    // The 1 means "only if it exists": when the server has no such label the atom is none, and no
    // device is taken for a pen.
    const auto atomCookie = xcb_intern_atom(c, 1, sizeof kPressure - 1, kPressure);
    // The server may answer with a lower version than the 2.2 asked for; any 2.x is accepted.
    xcb::Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(c, versionCookie, nullptr));
    xcb::Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(c, atomCookie, nullptr));
    if (!version || version->major_version < 2)
        return false;
    if (atom)
        live->pressureAtom = atom->atom;

    // The request wants each header followed directly by its mask word. Raw events are selected on
    // the master devices, since selecting them on all devices would deliver them for both slave
    // and master; hierarchy changes have to be selected on all devices.
    struct {
        xcb_input_event_mask_t header;
        uint32_t bits;
    } masks[2] = {
        {{kAllMasterDevices, 1},
         XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS
             | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS},
        {{kAllDevices, 1}, XCB_INPUT_XI_EVENT_MASK_HIERARCHY},
    };
    static_assert(sizeof masks[0] == sizeof(xcb_input_event_mask_t) + sizeof(uint32_t));
    xcb::Error error(xcb_request_check(
        c, xcb_input_xi_select_events_checked(c, live->display.screen->root, 2,
                                              reinterpret_cast<const xcb_input_event_mask_t *>(masks))));
    if (error)
        return false;

    live->wake.fd = ::eventfd(0, EFD_CLOEXEC);
    if (live->wake.fd < 0)
        return false;

    // Shared with the thread, which may still be inside set_value() when the wait returns.
    auto ready = std::make_shared<std::promise<void>>();
    std::future<void> started = ready->get_future();
    // Stays valid when live is moved into live_: ownership changes hands, the object stays put.
    Live *raw = live.get();
    live->thread = std::thread([raw, this, ready] { raw->run(handler_, ready); });
    started.wait();
    live_ = std::move(live);
    return true;
}

void InputMonitor::stop()
{
    if (!live_)
        return;
    const uint64_t one = 1;
    if (::write(live_->wake.fd, &one, sizeof one) != ssize_t(sizeof one)) {
        // Without the wake-up, ending the socket makes the thread's poll return.
        ::shutdown(xcb_get_file_descriptor(live_->display.connection.get()), SHUT_RDWR);
    }
    // Joined before live_ is reset, because the thread uses the connection and the device list.
    // The handler mustn't call stop(), as a thread can't join itself.
    if (live_->thread.joinable())
        live_->thread.join();
    live_.reset();
}

double InputMonitor::hostSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 500000000 ns give 12.5. The monotonic clock ignores changes to the wall clock, so
    // differences between host times stay meaningful.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace qs
