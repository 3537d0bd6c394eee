/*
 * Records an X11 display or window into a movie, with sound from a PulseAudio source if one is
 * asked for. start() connects, resolves the source, opens the writer and makes one trial grab
 * before the capture thread takes over. Each turn of that thread passes a shared-memory picture to
 * the writer, while a second thread feeds it sound. The writer is shared with the caller's thread
 * under writerLock_. Both threads must be joined before what they use is released, which is why
 * stop() shuts everything down before it finishes the movie.
 */
#include "capture/screen_recorder.h"

#include "capture/input_monitor.h"
#include "capture/microphone_level_monitor.h"
#include "capture/movie_writer.h"
#include "platform/ffmpeg.h"
#include "platform/pulse.h"
#include "platform/xcb.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <pthread.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace qs {

// Takes the number after the colon as plain digits up to 4294967295: "window:42" gives window 42,
// while "window:", "window:4x" and "window:4294967296" throw sourceMissing.
CaptureSource parseCaptureSource(const QString &sourceID)
{
    const QStringList pieces = sourceID.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto missing = [] { return RecordingError(RecordingError::Case::sourceMissing); };
    if (pieces.size() != 2)
        throw missing();
    const QString &digits = pieces[1];
    // Checked by hand because toULongLong() would also accept surrounding whitespace.
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= '0' && c <= '9'; }))
        throw missing();
    bool ok = false;
    const qulonglong number = digits.toULongLong(&ok);
    if (!ok || number > std::numeric_limits<std::uint32_t>::max())
        throw missing();
    return CaptureSource{pieces[0] == QLatin1String("window") ? CaptureSource::Kind::window
                                                             : CaptureSource::Kind::display,
                         std::uint32_t(number)};
}

// Shrinks the picture so its longer side is at most 2560, never enlarges it, and rounds both sides
// down to even numbers of at least 2. 3840×2160 gets factor 2/3 and becomes 2560×1440; 1367×769
// keeps factor 1 and becomes 1366×768.
std::pair<int, int> pictureSize(double width, double height, double scale)
{
    const double longer = std::max(width, height) * scale;
    const double factor = longer > 0 ? std::min(2560.0 / longer, 1.0) : 1.0;
    const auto even = [](double x) {
        const double n = std::trunc(x);
        // Written as a negation so that NaN also ends here; converting NaN to int is undefined, as
        // is a value too large for int, hence the cap below.
        if (!(n >= 2))
            return 2;
        const int i = int(std::min(n, 1e6));
        return i - i % 2;
    };
    return {even(width * scale * factor), even(height * scale * factor)};
}

namespace {

constexpr double kFrameInterval = 1.0 / 30.0;
constexpr int kMicChunkSamples = 480; // 10 ms at 48 kHz
// How often the microphone is looked for: a stream whose source goes away may
// be moved to another one rather than end.
constexpr auto kMicrophoneCheck = std::chrono::milliseconds(250);
constexpr char kRecorderThread[] = "app.quillstead.recorder";

// Linux refuses thread names longer than 15 characters, so the name is cut to fit; the zeroed
// buffer supplies the terminator.
void nameThread(const char *name)
{
    char cut[16] = {};
    std::memcpy(cut, name, std::min(sizeof cut - 1, std::strlen(name)));
    pthread_setname_np(pthread_self(), cut);
}

// A shared-memory segment attached to the X server; pixels are readable by
// this user only. The pointer is drawn into the grabbed pixels in place.
class ShmSegment {
public:
    // ok() is true only when the segment is mapped here and the server has attached it too. After
    // a failure the destructor undoes just the half that succeeded.
    ShmSegment(xcb_connection_t *c, std::size_t size) : c_(c), size_(size)
    {
        id_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
        if (id_ < 0)
            return;
        void *at = shmat(id_, nullptr, 0);
        if (at == reinterpret_cast<void *>(-1)) {
            shmctl(id_, IPC_RMID, nullptr);
            id_ = -1;
            return;
        }
        data_ = static_cast<std::uint8_t *>(at);
        seg_ = xcb_generate_id(c);
        // The checked request waits for the server's answer, so the server has already attached,
        // or refused, when the segment is marked for removal below.
        xcb::Error error(xcb_request_check(c, xcb_shm_attach_checked(c, seg_, std::uint32_t(id_), 0)));
        // Marked for removal now; it goes when both sides have detached.
        shmctl(id_, IPC_RMID, nullptr);
        attached_ = !error;
    }
    // Uses the raw connection pointer, so a segment must be destroyed before its connection.
    ~ShmSegment()
    {
        if (attached_)
            xcb_shm_detach(c_, seg_);
        if (data_)
            shmdt(data_);
    }
    ShmSegment(const ShmSegment &) = delete;
    ShmSegment &operator=(const ShmSegment &) = delete;

    bool ok() const { return attached_; }
    std::size_t size() const { return size_; }
    xcb_shm_seg_t seg() const { return seg_; }
    std::uint8_t *data() const { return data_; }

private:
    xcb_connection_t *c_;
    std::size_t size_;
    int id_ = -1;
    std::uint8_t *data_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

struct PulseDeleter {
    void operator()(pa_simple *s) const noexcept { pa_simple_free(s); }
};

// Serves one recording: stopping_ and reportedStop_ are set but never cleared. After start() the
// capture thread does the grabbing and the microphone thread the reading; the caller reaches their
// results through the three locks and the atomics.
class X11ScreenRecorder final : public ScreenRecorder {
public:
    // Destroying a std::thread that is still joinable ends the program, so the threads are joined
    // here even if stop() was never called.
    ~X11ScreenRecorder() override { shutDown(); }

    void start(const RecordingRequest &request) override;
    std::pair<double, RecordingTimeline> stop() override;

    void pause(double hostTime) override
    {
        std::lock_guard guard(writerLock_);
        keepAliveAt_ = kNoKeepAlive; // a keep-alive from before the pause has nothing to add
        if (writer_)
            writer_->pause(hostTime);
    }
    void resume(double hostTime) override
    {
        std::lock_guard guard(writerLock_);
        keepAliveAt_ = kNoKeepAlive;
        if (writer_)
            writer_->resume(hostTime);
    }
    // Only notes the time, without waiting for writerLock_. Of two calls between capture turns,
    // the later one wins.
    void keepAlive(double hostTime) override { keepAliveAt_ = hostTime; }
    // Hands out a copy taken under the lock; it is empty before start() has made a writer and
    // after stop() has taken it.
    RecordingTimeline timeline() const override
    {
        std::lock_guard guard(writerLock_);
        return writer_ ? writer_->timeline() : RecordingTimeline();
    }
    std::optional<QString> writerFailure() const override
    {
        std::lock_guard guard(writerLock_);
        return writer_ ? writer_->failureReason() : std::nullopt;
    }
    double latestLevel() const override
    {
        std::lock_guard guard(levelLock_);
        return level_;
    }
    int pixelWidth() const override { return pixelWidth_; }
    int pixelHeight() const override { return pixelHeight_; }
    QRectF area() const override { return bounds(); }
    std::optional<std::uint32_t> windowID() const override { return windowID_; }
    int droppedFrames() const override
    {
        std::lock_guard guard(writerLock_);
        // stop() takes the writer away, so the final count is kept in lastDropped_.
        return writer_ ? writer_->droppedFrames() : lastDropped_;
    }
    // Asks the server afresh instead of reading area_, which is only as recent as the last grab.
    // An xcb connection may be used from several threads.
    std::optional<QRectF> currentWindowBounds() const override
    {
        if (!windowID_ || !display_.connection)
            return std::nullopt;
        return windowBounds(*windowID_);
    }

private:
    // skipped means no new picture this turn and the capture carries on; gone (the window no
    // longer exists) and lost (no connection or no shared memory) end the capture loop.
    enum class Grab { frame, skipped, gone, lost };

    xcb_connection_t *conn() const { return display_.connection.get(); }
    QRectF bounds() const
    {
        std::lock_guard guard(areaLock_);
        return area_;
    }
    void setArea(const QRectF &area)
    {
        std::lock_guard guard(areaLock_);
        area_ = area;
    }
    std::optional<QRectF> windowBounds(xcb_window_t window) const;
    std::optional<QRectF> displayBounds(std::uint32_t output) const;
    Grab grab(av::Frame &frame, double &hostTime);
    void watchDamage(xcb_drawable_t drawable);
    bool changedSinceLastGrab();
    void drawCursor(AVFrame &frame, const QRectF &origin);
    void captureLoop();
    void microphoneLoop();
    void keepFramesAlive();
    void streamStopped(const QString &why);
    void shutDown();

    // Declared before shm_ so that it is destroyed after it: the segment's destructor still talks
    // to the server.
    xcb::Display display_;
    bool hidesPointer_ = false;
    bool hasXFixes_ = false;
    // Unchanged pictures are not grabbed again: the writer repeats the last one.
    xcb_damage_damage_t damage_ = XCB_NONE;
    std::uint8_t damageEvent_ = 0;
    // Empty until the first query, so the first position counts as a move.
    std::optional<std::pair<int, int>> lastPointer_;
    std::optional<std::uint32_t> displayOutput_;
    std::unique_ptr<ShmSegment> shm_;

    mutable std::mutex writerLock_;
    std::unique_ptr<MovieWriter> writer_;
    // The latest keep-alive the engine asked for, done on the capture thread.
    static constexpr double kNoKeepAlive = -1;
    std::atomic<double> keepAliveAt_{kNoKeepAlive};
    mutable std::mutex levelLock_;
    double level_ = 0;

    // Read by the microphone thread without a lock, so it is set before that thread starts and
    // reset only after it is joined.
    std::unique_ptr<pa_simple, PulseDeleter> microphone_;
    std::string microphoneName_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> reportedStop_{false};
    std::thread captureThread_;
    std::thread microphoneThread_;

    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    int lastDropped_ = 0;
    mutable std::mutex areaLock_; // the capture thread follows a window's moves
    QRectF area_;
    std::optional<std::uint32_t> windowID_;
};

// Both requests go out before either reply is awaited, which saves a round trip. The position is
// translated to the root because a window's own geometry is relative to its parent, often a window
// manager's frame. None when the window is gone or the connection is broken.
std::optional<QRectF> X11ScreenRecorder::windowBounds(xcb_window_t window) const
{
    xcb_connection_t *c = conn();
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto translateCookie = xcb_translate_coordinates(c, window, display_.screen->root, 0, 0);
    xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    xcb::Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    if (!geometry || !at)
        return std::nullopt;
    return QRectF(at->dst_x, at->dst_y, geometry->width, geometry->height);
}

// Gives the monitor's rectangle in root coordinates, looking at active monitors only. None also
// covers a failed request, so callers that care must check the connection.
std::optional<QRectF> X11ScreenRecorder::displayBounds(std::uint32_t output) const
{
    xcb_connection_t *c = conn();
    xcb::Reply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, display_.screen->root, 1), nullptr));
    if (!monitors)
        return std::nullopt;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        // A display is named by its monitor's first output, or by the
        // monitor's name when it has none.
        const xcb_randr_output_t *outputs = xcb_randr_monitor_info_outputs(it.data);
        const int count = xcb_randr_monitor_info_outputs_length(it.data);
        const bool named = count > 0 ? outputs[0] == output : it.data->name == output;
        if (named)
            return QRectF(it.data->x, it.data->y, it.data->width, it.data->height);
    }
    return std::nullopt;
}

// A throw before the writer exists leaves the clean-up to the destructor; the failures after that
// go through dropWriter.
void X11ScreenRecorder::start(const RecordingRequest &request)
{
    const auto noScreen = [] { return RecordingError(RecordingError::Case::screenPermission); };
    // DISPLAY is often set under Wayland too, for XWayland, but its root window doesn't show
    // native Wayland windows, so the session type is checked as well.
    if (xcb::isWaylandSession() || qEnvironmentVariableIsEmpty("DISPLAY"))
        throw noScreen();
    try {
        display_ = xcb::connect();
    } catch (const xcb::XcbError &) {
        throw noScreen();
    }
    xcb_connection_t *c = conn();
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    const xcb_query_extension_reply_t *randr = xcb_get_extension_data(c, &xcb_randr_id);
    const xcb_query_extension_reply_t *composite = xcb_get_extension_data(c, &xcb_composite_id);
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    if (!shm || !shm->present)
        throw noScreen();
    const auto randrCookie = xcb_randr_query_version(c, 1, 5);
    const auto compositeCookie = xcb_composite_query_version(c, 0, 4);
    const auto xfixesCookie = xcb_xfixes_query_version(c, 4, 0);
    xcb::Reply<xcb_randr_query_version_reply_t> randrVersion(
        randr && randr->present ? xcb_randr_query_version_reply(c, randrCookie, nullptr) : nullptr);
    xcb::Reply<xcb_composite_query_version_reply_t> compositeVersion(
        composite && composite->present ? xcb_composite_query_version_reply(c, compositeCookie, nullptr) : nullptr);
    xcb::Reply<xcb_xfixes_query_version_reply_t> xfixesVersion(
        xfixes && xfixes->present ? xcb_xfixes_query_version_reply(c, xfixesCookie, nullptr) : nullptr);
    // Gates both the drawn pointer and change tracking, since the Damage extension builds on
    // XFixes.
    hasXFixes_ = xfixesVersion && xfixesVersion->major_version >= 2;
    bool hasDamage = false;
    if (damage && damage->present && hasXFixes_) {
        xcb::Reply<xcb_damage_query_version_reply_t> version(
            xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), nullptr));
        hasDamage = version != nullptr;
        damageEvent_ = damage->first_event;
    }

    const CaptureSource source = parseCaptureSource(request.sourceID);
    const auto missing = [] { return RecordingError(RecordingError::Case::sourceMissing); };
    if (source.kind == CaptureSource::Kind::window) {
        // Window pictures are read from the window's own pixmap, which only Composite can name.
        if (!compositeVersion)
            throw noScreen();
        const std::optional<QRectF> bounds = windowBounds(source.number);
        if (!bounds)
            throw missing();
        // Automatic redirection keeps the window on screen and its pixmap
        // current even while other windows cover it.
        xcb_composite_redirect_window(c, source.number, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        windowID_ = source.number;
        setArea(*bounds);
    } else {
        // The monitor list that displayBounds() reads came with RandR 1.5.
        if (!randrVersion || (randrVersion->major_version == 1 && randrVersion->minor_version < 5))
            throw missing();
        const std::optional<QRectF> bounds = displayBounds(source.number);
        if (!bounds)
            throw missing();
        displayOutput_ = source.number;
        setArea(*bounds);
    }
    // X11 grabs take the screen as it is: our own windows cannot be left out.
    hidesPointer_ = request.hidesPointer;
    // Fixed for the whole movie: a window resized later gives grabs of another size, but the
    // writer keeps these dimensions.
    std::tie(pixelWidth_, pixelHeight_) = pictureSize(bounds().width(), bounds().height(), 1);

    // Set up before the first grab, so a change made right after that picture is already reported.
    if (hasDamage)
        watchDamage(windowID_ ? *windowID_ : display_.screen->root);

    auto writer = MovieWriter::create(request.movieURL(), pixelWidth_, pixelHeight_, request.microphoneID.has_value());
    {
        std::lock_guard guard(writerLock_);
        writer_ = std::move(writer);
    }
    // The threads are joined before writerLock_ is taken. The microphone thread needs that lock to
    // append, so joining it with the lock held could wait forever.
    const auto dropWriter = [this] {
        shutDown();
        std::lock_guard guard(writerLock_);
        writer_.reset(); // removes the movie file it had begun
    };
    if (request.microphoneID) {
        const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // Counted in bytes: 480 samples of 2 bytes are 960 bytes, or 10 ms. Asking for small
        // fragments keeps the sound from arriving in large, late blocks.
        attr.fragsize = kMicChunkSamples * 2;
        int error = 0;
        const QByteArray device = request.microphoneID->toUtf8();
        microphoneName_ = device.toStdString();
        microphone_.reset(pa_simple_new(nullptr, "Quillstead", PA_STREAM_RECORD, device.constData(),
                                        "Recording a class", &spec, nullptr, &attr, &error));
        if (!microphone_) {
            dropWriter();
            throw RecordingError(RecordingError::Case::microphoneMissing);
        }
        // Started once microphone_ and microphoneName_ are set, because the loop reads both
        // without a lock.
        microphoneThread_ = std::thread([this] { microphoneLoop(); });
    }
    // The first grab, once the writer can take it, opens the movie and proves
    // that the capture works.
    av::Frame first;
    double firstTime = 0;
    // A skipped grab fails the start as well, so a window that is unmapped at this moment can't be
    // recorded.
    if (grab(first, firstTime) != Grab::frame) {
        dropWriter();
        throw missing();
    }
    {
        // The microphone thread may already be appending sound.
        std::lock_guard guard(writerLock_);
        writer_->appendVideo(*first, firstTime);
    }
    // Started only after the first picture is appended, because the next grab overwrites the
    // shared memory that picture points into.
    captureThread_ = std::thread([this] { captureLoop(); });
}

// Fetches one picture into shared memory and describes it in frame, which is filled only when the
// result is Grab::frame. Runs once in start() and then only on the capture thread, so shm_ and
// damage_ need no lock.
X11ScreenRecorder::Grab X11ScreenRecorder::grab(av::Frame &frame, double &hostTime)
{
    xcb_connection_t *c = conn();
    if (xcb_connection_has_error(c))
        return Grab::lost;
    // Must come before the image is fetched: a change that lands during the fetch is then reported
    // and picked up next turn, whereas clearing afterwards would lose it.
    if (damage_ != XCB_NONE)
        xcb_damage_subtract(c, damage_, XCB_NONE, XCB_NONE); // changes from now on are reported again
    xcb_drawable_t drawable = display_.screen->root;
    // source is the rectangle read within the drawable, origin its place on the root. They are the
    // same for a display; an 800×600 window at (100, 50) is read from (0, 0), and origin keeps
    // (100, 50) for placing the pointer.
    QRectF source = bounds();
    QRectF origin = source;
    xcb_pixmap_t pixmap = XCB_NONE;
    if (windowID_) {
        const std::optional<QRectF> bounds = windowBounds(*windowID_);
        if (!bounds)
            return xcb_connection_has_error(c) ? Grab::lost : Grab::gone;
        // Named again for each grab, because a window gets a new pixmap when it is resized or
        // mapped again and the old name would keep showing the old contents.
        pixmap = xcb_generate_id(c);
        xcb::Error error(xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, *windowID_, pixmap)));
        if (error)
            return Grab::skipped; // unmapped for now; the writer repeats the last picture
        drawable = pixmap;
        source = QRectF(0, 0, bounds->width(), bounds->height());
        origin = *bounds;
        setArea(*bounds);
    }
    const int w = int(source.width());
    const int h = int(source.height());
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    if (w < 1 || h < 1) {
        if (pixmap != XCB_NONE)
            xcb_free_pixmap(c, pixmap);
        return Grab::skipped;
    }
    // The segment is reused and replaced only when too small: 1920×1080 needs 8,294,400 bytes, and
    // a window that shrinks keeps the larger one.
    if (!shm_ || shm_->size() < bytes) {
        shm_ = std::make_unique<ShmSegment>(c, bytes);
        if (!shm_->ok()) {
            shm_.reset();
            if (pixmap != XCB_NONE)
                xcb_free_pixmap(c, pixmap);
            return Grab::lost;
        }
    }
    // Taken before the request, so the time spent copying the picture doesn't shift its stamp.
    hostTime = InputMonitor::hostSeconds();
    xcb::Reply<xcb_shm_get_image_reply_t> image(xcb_shm_get_image_reply(
        c,
        xcb_shm_get_image(c, drawable, int16_t(source.x()), int16_t(source.y()), uint16_t(w), uint16_t(h), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, shm_->seg(), 0),
        nullptr));
    if (pixmap != XCB_NONE)
        xcb_free_pixmap(c, pixmap);
    if (!image)
        return xcb_connection_has_error(c) ? Grab::lost : Grab::skipped;

    // The frame is the segment itself, valid until the next grab: the writer
    // converts it into its own picture when it is appended.
    frame = av::allocFrame();
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = w;
    frame->height = h;
    frame->data[0] = shm_->data();
    // Rows are packed to the current width, even when the segment is larger than the picture.
    frame->linesize[0] = w * 4;
    if (!hidesPointer_ && hasXFixes_)
        drawCursor(*frame, origin);
    return Grab::frame;
}

// Places the cursor so that its hotspot lies on the pointer: pointer x 130, hotspot 4 and a window
// at 100 give left = 26. Pixels outside the frame are dropped one by one, so a cursor half over
// the edge is drawn in part.
void X11ScreenRecorder::drawCursor(AVFrame &frame, const QRectF &origin)
{
    xcb_connection_t *c = conn();
    xcb::Reply<xcb_xfixes_get_cursor_image_reply_t> cursor(
        xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr));
    if (!cursor)
        return;
    const std::uint32_t *pixels = xcb_xfixes_get_cursor_image_cursor_image(cursor.get());
    const int left = cursor->x - cursor->xhot - int(origin.x());
    const int top = cursor->y - cursor->yhot - int(origin.y());
    for (int y = 0; y < cursor->height; ++y) {
        const int fy = top + y;
        if (fy < 0 || fy >= frame.height)
            continue;
        std::uint8_t *row = frame.data[0] + std::ptrdiff_t(fy) * frame.linesize[0];
        for (int x = 0; x < cursor->width; ++x) {
            const int fx = left + x;
            if (fx < 0 || fx >= frame.width)
                continue;
            // Premultiplied ARGB over BGR0.
            const std::uint32_t p = pixels[y * cursor->width + x];
            const std::uint32_t a = p >> 24;
            if (a == 0)
                continue;
            std::uint8_t *d = row + fx * 4;
            const std::uint32_t rgb[3] = {p & 0xff, (p >> 8) & 0xff, (p >> 16) & 0xff};
            // The colour already includes its alpha, so only the background is scaled: colour 100
            // with alpha 128 over 200 gives 100 + 200 × 127 / 255 = 199. The cap stops a colour
            // larger than its alpha from wrapping round.
            for (int k = 0; k < 3; ++k)
                d[k] = std::uint8_t(std::min<std::uint32_t>(255, rgb[k] + d[k] * (255 - a) / 255));
        }
    }
}

// Asks for one event when the damaged region stops being empty, not one per drawing; the subtract
// in grab() arms it again. If this fails, damage_ stays unset and every turn counts as changed.
void X11ScreenRecorder::watchDamage(xcb_drawable_t drawable)
{
    xcb_connection_t *c = conn();
    const xcb_damage_damage_t damage = xcb_generate_id(c);
    xcb::Error error(xcb_request_check(
        c, xcb_damage_create_checked(c, damage, drawable, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY)));
    if (!error)
        damage_ = damage;
}

// Empties the whole event queue on each call, so events can't pile up, and reports whether a new
// grab is worthwhile.
bool X11ScreenRecorder::changedSinceLastGrab()
{
    xcb_connection_t *c = conn();
    bool changed = damage_ == XCB_NONE;
    while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        if ((e->response_type & 0x7f) == damageEvent_ + XCB_DAMAGE_NOTIFY)
            changed = true;
        std::free(e);
    }
    if (!hidesPointer_ && hasXFixes_) {
        // The drawn pointer moves without damaging anything.
        xcb::Reply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(c, xcb_query_pointer(c, display_.screen->root), nullptr));
        if (pointer) {
            const std::pair<int, int> at{pointer->root_x, pointer->root_y};
            if (at != lastPointer_)
                changed = true;
            lastPointer_ = at;
        }
    }
    // A broken connection delivers no more events; counting it as a change makes grab() run and
    // return lost, instead of the loop idling on a still picture.
    return changed || xcb_connection_has_error(c);
}

// Reports the first stop only. The callback runs on the capture thread, so it must not call stop()
// directly: that would have the thread join itself.
void X11ScreenRecorder::streamStopped(const QString &why)
{
    if (reportedStop_.exchange(true))
        return;
    if (onStreamStopped)
        onStreamStopped(why);
}

// Runs up to 30 turns a second until stopping_ is set or the source ends. In the second case the
// writer stays in place, so stop() can still finish what was recorded.
void X11ScreenRecorder::captureLoop()
{
    nameThread(kRecorderThread);
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    int frames = 0;
    while (!stopping_) {
        // Steps from the previous target, not from the current time, so small sleep delays don't
        // add up.
        next += std::chrono::microseconds(std::int64_t(kFrameInterval * 1e6));
        keepFramesAlive();
        av::Frame frame;
        double hostTime = 0;
        // A window that went away damages nothing, so it is looked for once a second.
        const bool due = changedSinceLastGrab() || (windowID_ && frames % 30 == 0);
        // When nothing changed, the copy from the server is saved. The writer's lock is taken only
        // for the append, not during the grab.
        switch (due ? grab(frame, hostTime) : Grab::skipped) {
        case Grab::frame: {
            std::lock_guard guard(writerLock_);
            if (writer_)
                writer_->appendVideo(*frame, hostTime);
            break;
        }
        case Grab::skipped:
            break;
        case Grab::gone:
            streamStopped(QStringLiteral("The window was closed."));
            return;
        case Grab::lost:
            streamStopped(QStringLiteral("The connection to the display server was lost."));
            return;
        }
        ++frames;
        // Looked up every 30 turns, about once a second, since a root grab can go on working after
        // its monitor has gone.
        if (displayOutput_ && frames % 30 == 0 && !displayBounds(*displayOutput_)) {
            streamStopped(xcb_connection_has_error(conn()) ? QStringLiteral("The connection to the display server was lost.")
                                                           : QStringLiteral("The display was disconnected."));
            return;
        }
        const auto now = clock::now();
        if (next < now)
            next = now; // behind: take the next frame at once, never a burst
        else
            std::this_thread::sleep_until(next);
    }
}

// The engine's keep-alive, and the repeats that keep key frames close on a
// still picture, on the capture's own turn before its grab.
void X11ScreenRecorder::keepFramesAlive()
{
    // Reads and clears in one step, so a request is carried out at most once.
    const double keepAliveAt = keepAliveAt_.exchange(kNoKeepAlive);
    std::lock_guard guard(writerLock_);
    if (!writer_)
        return;
    // A key frame that is due goes first, at the time it was due.
    writer_->keepKeyFrames(InputMonitor::hostSeconds());
    if (keepAliveAt != kNoKeepAlive)
        writer_->keepAlive(keepAliveAt);
}

// Each read blocks until 480 samples, or 10 ms, have come in, so a stop is noticed after the
// current chunk. When the source fails, only this thread ends.
void X11ScreenRecorder::microphoneLoop()
{
    nameThread(kRecorderThread);
    // The microphone is watched on a connection of this thread's own when the
    // server lists it by the name it was opened with.
    std::optional<pulse::Client> watch;
    try {
        watch.emplace(pulse::Client::connect("Quillstead"));
        // A name that the server opens but doesn't list can't be watched; from then on only a
        // failed read ends the loop.
        if (!watch->source(microphoneName_))
            watch.reset();
    } catch (const QsError &) {
        watch.reset();
    }
    auto nextCheck = std::chrono::steady_clock::now() + kMicrophoneCheck;
    // Answers true without asking until 250 ms have passed since the last check was due. A query
    // that fails counts as a missing microphone.
    const auto present = [&] {
        if (!watch || std::chrono::steady_clock::now() < nextCheck)
            return true;
        nextCheck += kMicrophoneCheck;
        try {
            return watch->source(microphoneName_).has_value();
        } catch (const QsError &) {
            return false;
        }
    };
    std::vector<std::int16_t> chunk(kMicChunkSamples);
    while (!stopping_) {
        int error = 0;
        if (pa_simple_read(microphone_.get(), chunk.data(), chunk.size() * sizeof(std::int16_t), &error) < 0
            || !present()) {
            // Unplugged, or its server went away: the movie goes on without sound.
            {
                std::lock_guard guard(levelLock_);
                level_ = 0;
            }
            // A read that fails while the recorder is shutting down is not reported as a lost
            // microphone.
            if (!stopping_ && onMicrophoneStopped)
                onMicrophoneStopped();
            return;
        }
        // Stamped by when it was read. The server's latency is left out: for a
        // source that has just started it reports a latency that runs down
        // from over half a second while the sound comes in real time. A
        // backlog read in a burst after a stall is absorbed by the writer,
        // which counts the samples.
        const double hostTime = InputMonitor::hostSeconds() - kMicChunkSamples / MovieWriter::audioSampleRate;
        {
            // The level has its own lock, so a meter reading it doesn't wait while the writer is
            // busy.
            std::lock_guard guard(levelLock_);
            level_ = MicrophoneLevelMonitor::level(chunk);
        }
        av::Frame buffer = makeAudioBuffer(chunk);
        std::lock_guard guard(writerLock_);
        if (writer_)
            writer_->appendAudio(*buffer, hostTime);
    }
}

// Runs from stop(), from a failed start and from the destructor, so it may run twice; joined
// threads are no longer joinable. The flag comes first, then the joins, and only then are the
// microphone and the shared memory released, which the threads use until they end.
void X11ScreenRecorder::shutDown()
{
    stopping_ = true;
    if (captureThread_.joinable())
        captureThread_.join();
    if (microphoneThread_.joinable())
        microphoneThread_.join();
    microphone_.reset();
    if (display_.connection && !xcb_connection_has_error(conn())) {
        if (damage_ != XCB_NONE)
            xcb_damage_destroy(conn(), damage_);
        damage_ = XCB_NONE;
        if (windowID_)
            xcb_composite_unredirect_window(conn(), *windowID_, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        // xcb buffers requests, so without this the clean-up above might not be sent yet.
        xcb_flush(conn());
    }
    shm_.reset();
}

// The time is taken before the threads are joined, so waiting for them doesn't lengthen the
// recording. The same time closes the movie and the returned timeline.
std::pair<double, RecordingTimeline> X11ScreenRecorder::stop()
{
    const double t = InputMonitor::hostSeconds();
    shutDown();
    std::unique_ptr<MovieWriter> writer;
    {
        std::lock_guard guard(writerLock_);
        // Moved out under the lock so that finish() runs without holding it; calls such as pause()
        // or timeline() then find no writer. A second stop() finds none either and throws.
        writer = std::move(writer_);
    }
    if (!writer)
        throw MovieWriter::Failure::nothingRecorded();
    RecordingTimeline timeline = writer->timeline();
    const double duration = writer->finish(t);
    lastDropped_ = writer->droppedFrames();
    timeline.stop(t);
    return {duration, timeline};
}

} // namespace

std::unique_ptr<ScreenRecorder> ScreenRecorder::create()
{
    return std::make_unique<X11ScreenRecorder>();
}

} // namespace qs
