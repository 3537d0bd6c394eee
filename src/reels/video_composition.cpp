/*
 * Turns a movie and a render plan into finished frames. prepare() reads the stream ranges and lays
 * the plan's segments end to end on the output clock, VideoFrameReader decodes the source picture
 * for a given time, and draw() or drawPicture() composes the output frame from it. Both drawing
 * paths share place() for the geometry and upperLayers() for the overlays: draw() gives an RGB
 * image, while drawPicture() writes straight into a YUV picture and declines sources it can't
 * take. The scaler context and the overlays are passed in by the caller and reused from frame to
 * frame. The byte budgets near the end limit threads and queued frames by picture size.
 */
#include "reels/video_composition.h"

#include "design/color_token.h"
#include "design/font_registry.h"
#include "platform/trim.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QLocale>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace qs {

// ---- errors

QString RenderError::description(Kind kind, const QString &message)
{
    switch (kind) {
    case Kind::exportFailed:
        // The message is appended to the sentence, so it should read as a sentence of its own. The
        // other kinds ignore it.
        return QStringLiteral("The video couldn't be saved. ") + message;
    case Kind::noVideo:
        return QStringLiteral("This recording has no picture.");
    case Kind::nothingLeft:
        return QStringLiteral("There is nothing left to show after the cuts.");
    }
    return {};
}

// The detail is handed on beside the message and is not part of what description() builds.
RenderError RenderError::exportFailed(const QString &message, const QString &detail)
{
    return RenderError(Kind::exportFailed, message, detail);
}
RenderError RenderError::noVideo() { return RenderError(Kind::noVideo, {}); }
RenderError RenderError::nothingLeft() { return RenderError(Kind::nothingLeft, {}); }

// ---- streams

namespace {

double seconds(int64_t value, AVRational base) { return double(value) * av_q2d(base); }

// A stream's range in seconds; the container's length when the stream has none.
std::pair<double, double> streamRange(const AVFormatContext &format, const AVStream &stream)
{
    // A stream may begin later than 0; one without a start time is taken to begin at 0.
    const double start = stream.start_time != AV_NOPTS_VALUE ? seconds(stream.start_time, stream.time_base) : 0.0;
    double length = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        length = seconds(stream.duration, stream.time_base);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        length = double(format.duration) / AV_TIME_BASE - start;
    // A container length shorter than the start would give a negative length; it becomes an empty
    // range. For example, a container of 90.5 s and a start of 0.5 s give a length of 90 s and the
    // range 0.5 to 90.5.
    return {start, start + std::max(length, 0.0)};
}

int swsSpace(const AVFrame &frame)
{
    // Picks the YUV matrix for the conversion. The wrong one shifts the colours slightly, so an
    // untagged frame is judged by its height: 720 rows or more count as BT.709, fewer as BT.601. A
    // matrix not listed here is treated like an untagged one.
    switch (frame.colorspace) {
    case AVCOL_SPC_BT709:
        return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
        return SWS_CS_ITU601;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return SWS_CS_BT2020;
    default:
        return frame.height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool fullRange(const AVFrame &frame)
{
    // The YUVJ formats mean full range by themselves, even when the frame's range field is not
    // set.
    const auto format = AVPixelFormat(frame.format);
    return frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P
        || format == AV_PIX_FMT_YUVJ444P;
}

// Plane pointers of frame moved to the pixel (x, y); x and y must be multiples of
// the chroma subsampling.
void offsetPlanes(const AVFrame &frame, int x, int y, const uint8_t *data[4])
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // Several components can share one plane, as U and V do in NV12. Each plane is moved once, by
    // the first component found in it, whose step is the distance in bytes between neighbouring
    // pixels.
    bool done[4] = {false, false, false, false};
    for (int p = 0; p < 4; ++p)
        data[p] = frame.data[p];
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor &comp = desc->comp[c];
        if (done[comp.plane] || !frame.data[comp.plane])
            continue;
        done[comp.plane] = true;
        // Components 1 and 2 are chroma except in RGB formats. In a 4:2:0 frame the pixel (100,
        // 50) lies at (50, 25) in the chroma planes.
        const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
        const int px = chroma ? x >> desc->log2_chroma_w : x;
        const int py = chroma ? y >> desc->log2_chroma_h : y;
        data[comp.plane] = frame.data[comp.plane] + ptrdiff_t(py) * frame.linesize[comp.plane] + ptrdiff_t(px) * comp.step;
    }
}

// Repeats the edge samples of the drawn area of a plane outwards to fill the
// wanted area; bounds is the plane's size.
template <typename Sample>
void extendEdges(Sample *bits, ptrdiff_t stride, QRect bounds, QRect drawn, QRect wanted)
{
    // Both areas are clipped first, so no sample outside the plane is touched, and the drawn part
    // becomes a subset of the wanted one.
    wanted &= bounds;
    drawn &= wanted;
    if (drawn.isEmpty())
        return;
    // The sides go first: the rows copied up and down afterwards are then complete across the
    // wanted width, which fills the corners as well. The stride counts samples, not bytes.
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        Sample *row = bits + ptrdiff_t(y) * stride;
        std::fill(row + wanted.left(), row + drawn.left(), row[drawn.left()]);
        std::fill(row + drawn.right() + 1, row + wanted.right() + 1, row[drawn.right()]);
    }
    const size_t bytes = size_t(wanted.width()) * sizeof(Sample);
    for (int y = wanted.top(); y < drawn.top(); ++y)
        std::memcpy(bits + ptrdiff_t(y) * stride + wanted.left(), bits + ptrdiff_t(drawn.top()) * stride + wanted.left(), bytes);
    for (int y = drawn.bottom() + 1; y <= wanted.bottom(); ++y)
        std::memcpy(bits + ptrdiff_t(y) * stride + wanted.left(), bits + ptrdiff_t(drawn.bottom()) * stride + wanted.left(),
                    bytes);
}

void extendEdges(QImage &image, QRect drawn, QRect wanted)
{
    // One 32-bit pixel is one sample here, hence the stride in bytes divided by 4.
    extendEdges(reinterpret_cast<uint32_t *>(image.bits()), image.bytesPerLine() / 4, image.rect(), drawn, wanted);
}

// Converts a source picture into area of a 32-bit image. The unscaled
// conversion to RGB works in blocks of pixels: it leaves the tail of a row
// unconverted when the row has no room for a whole block and otherwise writes
// past the row's end, so other widths are converted into a padded image first.
void convertInto(SwsContext *context, const uint8_t *const src[4], const int srcStride[4], int srcHeight,
                 QImage &image, QRect area)
{
    // Rounds the width up to a multiple of 16: 1072 stays and is converted in place, 1080 becomes
    // 1088 and takes the way through the scratch image.
    const int padded = (area.width() + 15) / 16 * 16;
    if (padded == area.width()) {
        uint8_t *dst[4] = {image.bits() + ptrdiff_t(area.top()) * image.bytesPerLine() + ptrdiff_t(area.left()) * 4,
                           nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(context, src, srcStride, 0, srcHeight, dst, dstStride);
        return;
    }
    QImage scratch(padded, area.height(), QImage::Format_RGB32);
    uint8_t *dst[4] = {scratch.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(scratch.bytesPerLine()), 0, 0, 0};
    sws_scale(context, src, srcStride, 0, srcHeight, dst, dstStride);
    // Copies area.width() pixels of each row and leaves the padding behind, so pixels beside the
    // area keep their values.
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(image.scanLine(area.top() + y) + ptrdiff_t(area.left()) * 4, scratch.constScanLine(y),
                    size_t(area.width()) * 4);
}

// Lower-left placement of the layout turned into a top-left point.
QPoint placed(double left, double bottom, const QImage &image, int frameHeight)
{
    // Position and height are rounded to whole pixels before the flip. In a frame 1920 high, an
    // image 100 high with its bottom at 410.8 gets 411 and so a top of 1920 - 411 - 100 = 1409.
    const int x = int(std::round(left));
    const int y = int(std::round(bottom));
    return {x, frameHeight - y - image.height()};
}

} // namespace

SourceStreams readStreams(const QString &movie)
{
    const av::InputContext input = av::openInput(movie.toStdString());
    // A negative result means that there is no usable video stream, and a movie without a picture
    // can't be rendered.
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        throw RenderError::noVideo();
    SourceStreams streams;
    const AVStream &picture = *input->streams[video];
    streams.naturalSize = QSize(picture.codecpar->width, picture.codecpar->height);
    std::tie(streams.videoStart, streams.videoEnd) = streamRange(*input, picture);
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Missing audio is no error: hasAudio is not set, and prepare() then gives the stretches no
    // audio range.
    if (audio >= 0) {
        streams.hasAudio = true;
        std::tie(streams.audioStart, streams.audioEnd) = streamRange(*input, *input->streams[audio]);
    }
    return streams;
}

// ---- scaling

SwsContext *FrameScaler::context(int srcW, int srcH, AVPixelFormat src, int dstW, int dstH, AVPixelFormat dst,
                                 int srcSpace, bool srcFullRange, int dstSpace, bool dstFullRange)
{
    // The call takes over the old context: it returns it when sizes, formats and flags match, and
    // otherwise frees it and makes a new one. So scaler_ must release it first, or it would be
    // freed twice.
    SwsContext *raw = sws_getCachedContext(scaler_.release(), srcW, srcH, src, dstW, dstH, dst, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
    if (!raw)
        throw av::AvError("sws_getCachedContext", AVERROR(EINVAL));
    scaler_.reset(raw);
    // Set on every call, because the cache lookup does not compare matrix or range: two sources of
    // equal size can differ in them. The last three values are brightness 0 and contrast and
    // saturation 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(raw, sws_getCoefficients(srcSpace), srcFullRange ? 1 : 0, sws_getCoefficients(dstSpace),
                             dstFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return raw;
}

QImage toImage(const AVFrame &frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    FrameScaler scaler;
    // BGRA in memory is the byte order of Format_RGB32 on a little-endian machine, and RGB output
    // uses the full range.
    SwsContext *context = scaler.context(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                         frame.height, AV_PIX_FMT_BGRA, swsSpace(frame), fullRange(frame),
                                         SWS_CS_ITU709, true);
    convertInto(context, frame.data, frame.linesize, frame.height, image, image.rect());
    return image;
}

// ---- preparation

namespace VideoRenderer {

const PlacedStretch *Prepared::stretch(double output) const
{
    if (stretches.empty())
        return nullptr;
    // Finds the first stretch that starts after output; the one before it is the one playing. With
    // starts at 0, 10 and 14, the time 10 belongs to the second stretch. Times before the first or
    // after the last stretch get the nearest one.
    auto after = std::upper_bound(stretches.begin(), stretches.end(), output,
                                  [](double t, const PlacedStretch &s) { return t < s.outputStart; });
    if (after == stretches.begin())
        return &stretches.front();
    return &*(after - 1);
}

double Prepared::sourceTime(double output) const
{
    const PlacedStretch *s = stretch(output);
    if (!s)
        return 0;
    // With a stretch of source 30 to 40 s at output 12 and speed 2, output 15 gives 30 + 3 * 2 =
    // 36. Output 18 would give 42 and is held at 40.
    const double into = std::max(output - s->outputStart, 0.0);
    return std::min(s->sourceStart + (s->speed == 1 ? into : into * s->speed), s->sourceEnd);
}

Prepared prepare(const QString &movie, const RenderPlan &plan)
{
    Prepared prepared;
    prepared.movie = movie;
    prepared.source = readStreams(movie);
    const SourceStreams &source = prepared.source;
    double cursor = 0;
    for (const EditSegment &segment : plan.timeline.segments()) {
        // Segments are cut to the time the video stream covers, as no picture exists outside it.
        const double lower = std::max(segment.start, source.videoStart);
        const double upper = std::min(segment.end, source.videoEnd);
        // A segment wholly outside the video is dropped without moving the cursor, so it leaves no
        // gap in the output. Written as a negation, the test also drops a range that is not a
        // number.
        if (!(upper - lower > 0))
            continue;
        PlacedStretch stretch;
        stretch.sourceStart = lower;
        stretch.sourceEnd = upper;
        stretch.outputStart = cursor;
        stretch.speed = segment.speed;
        if (source.hasAudio) {
            // The sound may cover less of the stretch than the picture does; the stretch keeps its
            // full length and records the part that has sound.
            const double audioLower = std::max(lower, source.audioStart);
            const double audioUpper = std::min(upper, source.audioEnd);
            if (audioUpper - audioLower > 0) {
                stretch.audioStart = audioLower;
                stretch.audioEnd = audioUpper;
            }
        }
        // The cursor is the end of the output so far, and thus the next stretch's start and
        // finally the total duration.
        cursor += stretch.outputDuration();
        prepared.stretches.push_back(stretch);
    }
    if (!(cursor > 0))
        throw RenderError::nothingLeft();
    prepared.duration = cursor;
    prepared.renderSize = plan.size.value_or(source.naturalSize);
    prepared.plan = plan;
    // Held by a shared pointer, so copies of the prepared movie use the same overlays object.
    prepared.overlays = std::make_shared<Overlays>();
    FontRegistry::registerAll();
    return prepared;
}

QString badgeText(double speed)
{
    // Rounded to tenths before choosing the format: 1.25 becomes 1.3 and shows one decimal, while
    // 1.96 becomes 2.0 and shows as 2x. The decimal sign follows the locale.
    const double tenths = std::round(speed * 10) / 10;
    const QLocale locale;
    QString number = tenths == std::round(tenths) ? locale.toString(qlonglong(std::llround(tenths)))
                                                   : locale.toString(tenths, 'f', 1);
    number.remove(locale.groupSeparator());
    return number + QLatin1Char('x');
}

} // namespace VideoRenderer

// ---- frame drawing

namespace {

const QColor backgroundColour(255, 244, 227);

// Where the camera's crop of the source frame lands in the output frame.
struct Placement {
    int W = 0, H = 0, W0 = 0, H0 = 0;
    double ts = 0; // source time
    // Camera rectangle in source pixels, top-left origin, and its scale and offset in the frame.
    double camLeft = 0, camTop = 0, cw = 0, ch = 0, s = 1, ox = 0, oy = 0;
    QRect pictureArea; // the frame's pixels the picture covers
    QRect source;      // the part of the camera rectangle on the source picture, chroma-aligned
    QRect drawn;       // where that part lands; empty: the frame is all background
};

Placement place(const AVFrame &source, double t, const RenderPlan &plan, QSize size)
{
    Placement p;
    p.W = size.width();
    p.H = size.height();
    p.W0 = source.width;
    p.H0 = source.height;
    // Returns with drawn still empty, before any division by a zero size. draw() and drawPicture()
    // test the same condition and paint background.
    if (p.W <= 0 || p.H <= 0 || p.W0 <= 0 || p.H0 <= 0)
        return p;
    const int W = p.W, H = p.H, W0 = p.W0, H0 = p.H0;
    // The time t is on the output clock, but camera and pointer are looked up by source time, so
    // ts is kept for drawPointer().
    p.ts = plan.timeline.sourceTime(t);
    const CameraPath::View view = plan.camera.view(p.ts);
    p.camLeft = W0 * (view.x - view.width / 2);
    p.camTop = H0 * (view.y - view.height / 2);
    p.cw = W0 * view.width;
    p.ch = H0 * view.height;
    // The smaller ratio makes the whole camera rectangle fit without distortion. A full 1920 x
    // 1080 picture in a 1080 x 1920 frame gets s = min(1.78, 0.5625) = 0.5625 and is 607.5 high;
    // of the free 1312.5 rows, 525 go above it.
    p.s = std::min(H / p.ch, W / p.cw);
    p.ox = (W - p.s * p.cw) * 0.5;
    p.oy = (H - p.s * p.ch) * 0.4; // 60 % of the free height lies below the picture
    const double s = p.s, ox = p.ox, oy = p.oy, camLeft = p.camLeft, camTop = p.camTop, cw = p.cw, ch = p.ch;

    // QRect's corner points are inclusive, hence the - 1 on the far corner. Rounding the edges
    // themselves rather than the size keeps the area true to the real borders.
    p.pictureArea = QRect(QPoint(int(std::round(ox)), int(std::round(oy))),
                          QPoint(int(std::round(ox + s * cw)) - 1, int(std::round(oy + s * ch)) - 1))
                        .intersected(QRect(0, 0, W, H));
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(source.format));
    const int alignX = (desc->flags & AV_PIX_FMT_FLAG_RGB) ? 1 : 1 << desc->log2_chroma_w;
    const int alignY = (desc->flags & AV_PIX_FMT_FLAG_RGB) ? 1 : 1 << desc->log2_chroma_h;
    // The left and top edges are rounded down to a multiple of the chroma subsampling, which
    // offsetPlanes() needs: in 4:2:0, a left edge of 101 becomes 100. Right and bottom need no
    // alignment, since they set the size and not the plane pointers.
    const int sl = std::clamp(int(std::lround(std::max(camLeft, 0.0))) / alignX * alignX, 0, W0);
    const int st = std::clamp(int(std::lround(std::max(camTop, 0.0))) / alignY * alignY, 0, H0);
    const int sr = std::clamp(int(std::lround(std::min(camLeft + cw, double(W0)))), 0, W0);
    const int sb = std::clamp(int(std::lround(std::min(camTop + ch, double(H0)))), 0, H0);
    if (!(sr > sl && sb > st && !p.pictureArea.isEmpty()))
        return p;
    // The camera may reach beyond the source. What it does show is mapped through the same scale
    // and offset, so with camLeft = -100 and s = 0.5 the drawn part starts 50 pixels right of the
    // picture area's edge; extendEdges() later fills that gap.
    const int dl = std::clamp(int(std::round(ox + (sl - camLeft) * s)), 0, W);
    const int dt = std::clamp(int(std::round(oy + (st - camTop) * s)), 0, H);
    const int dr = std::clamp(int(std::round(ox + (sr - camLeft) * s)), 0, W);
    const int db = std::clamp(int(std::round(oy + (sb - camTop) * s)), 0, H);
    // A part that rounds to no pixels at all is given up, as the scaler can't make an empty
    // picture; drawn stays empty and the frame becomes background.
    if (!(dr > dl && db > dt))
        return p;
    p.source = QRect(QPoint(sl, st), QPoint(sr - 1, sb - 1));
    p.drawn = QRect(QPoint(dl, dt), QPoint(dr - 1, db - 1));
    return p;
}

// An overlay picture at its top-left pixel in the frame.
struct Layer {
    QImage image;
    QPoint at;
};

// The layers above the picture, from the bottom up: caption, title card, speed badge.
std::vector<Layer> upperLayers(double t, const RenderPlan &plan, QSize size, Overlays &overlays)
{
    std::vector<Layer> layers;
    const int W = size.width();
    const int H = size.height();
    const bool portrait = W < H;
    // Overlay sizes are given for a frame 1080 wide in portrait and 1920 wide otherwise. A still
    // 432 wide gets r = 0.4, so the title's 76 becomes 30.4 and looks the same in proportion. A
    // square frame counts as landscape.
    const double r = portrait ? W / 1080.0 : W / 1920.0;

    if (plan.captions) {
        if (const auto position = plan.captions->line(t)) {
            const auto &lines = plan.captions->lines();
            // The index is checked against the list before use; one out of range means no caption
            // in this frame.
            if (position->index >= 0 && position->index < lines.size()) {
                QStringList texts;
                for (const TranscriptWord &word : lines[position->index].words)
                    texts << word.text;
                QImage image = overlays.caption(texts, position->current, (portrait ? 78 : 56) * r * plan.captionScale,
                                                0.9 * W);
                // The vertical factors count from the bottom edge to the overlay's centre: 0.24 in
                // a frame 1920 high puts the caption's centre 460.8 above the bottom.
                const double k = portrait ? 0.24 : 0.1;
                const QPoint at = placed(0.5 * W - 0.5 * image.width(), k * H - 0.5 * image.height(), image, H);
                layers.push_back({std::move(image), at});
            }
        }
    }

    // The title card shows during the first two seconds of output, whatever the source time is.
    if (plan.title && t < 2) {
        const QString title = trimSpacesAndTabs(*plan.title);
        if (!title.isEmpty()) {
            QImage image = overlays.card(title, 76 * r, ColorToken::highlight, 0.84 * W);
            const double k = portrait ? 0.82 : 0.85;
            const QPoint at = placed(0.5 * W - 0.5 * image.width(), k * H - 0.5 * image.height(), image, H);
            layers.push_back({std::move(image), at});
        }
    }

    // The segment is looked up by output time. At normal speed there is no badge.
    if (const auto segment = plan.timeline.segment(t); segment && segment->speed != 1) {
        QImage image = overlays.card(VideoRenderer::badgeText(segment->speed), 44 * r, ColorToken::highlight, W);
        const double k = portrait ? 0.86 : 0.93;
        const QPoint at = placed(k * W - 0.5 * image.width(), 0.93 * H - 0.5 * image.height(), image, H);
        layers.push_back({std::move(image), at});
    }
    return layers;
}

// Draws the pointer arrow, if the plan shows one at this instant, with painter
// set to the frame's pixels.
void drawPointer(QPainter &painter, const Placement &p, const RenderPlan &plan, Overlays &overlays)
{
    if (!plan.pointer)
        return;
    const auto position = plan.pointer->position(p.ts);
    if (!position)
        return;
    const bool down = plan.pointer->isDown(p.ts);
    // The arrow is drawn in source pixels and then scaled by s, so dividing by s keeps its size in
    // the frame constant under zoom. For a longest side of 1920 and s = 0.5625, 48 / 0.5625 rounds
    // to 85, about 48 pixels in the frame. At least 8 source pixels are used.
    const double arrow = std::max(std::round(std::max(p.W, p.H) * 0.025 / p.s), 8.0);
    const QImage image = overlays.pointer(arrow, down);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Maps source pixels to the frame: the camera's left edge lands on ox and its top on oy. The
    // order matters, as the offsets are in frame pixels and must not be scaled again.
    painter.translate(p.ox - p.camLeft * p.s, p.oy - p.camTop * p.s);
    painter.scale(p.s, p.s);
    // The arrow is cut off at the edge of the source and of the camera's view, so it does not
    // spill onto the background.
    painter.setClipRect(QRectF(0, 0, p.W0, p.H0).intersected(QRectF(p.camLeft, p.camTop, p.cw, p.ch)));
    painter.drawImage(QPointF(p.W0 * position->x, p.H0 * position->y), image);
    painter.restore();
}

// The pointer drawn alone onto a transparent layer just large enough for it.
std::optional<Layer> pointerLayer(const Placement &p, const RenderPlan &plan, Overlays &overlays)
{
    if (!plan.pointer)
        return std::nullopt;
    const auto position = plan.pointer->position(p.ts);
    if (!position)
        return std::nullopt;
    // Must match the size and transform in drawPointer(), which does the actual drawing: the box
    // worked out here would otherwise cut off the arrow.
    const double arrow = std::max(std::round(std::max(p.W, p.H) * 0.025 / p.s), 8.0);
    const QImage image = overlays.pointer(arrow, plan.pointer->isDown(p.ts));
    const QTransform toFrame = QTransform::fromTranslate(p.ox - p.camLeft * p.s, p.oy - p.camTop * p.s).scale(p.s, p.s);
    const QRectF clip = QRectF(0, 0, p.W0, p.H0).intersected(QRectF(p.camLeft, p.camTop, p.cw, p.ch));
    const QRectF shown = QRectF(QPointF(p.W0 * position->x, p.H0 * position->y), QSizeF(image.size())).intersected(clip);
    // Smooth scaling reaches a pixel past the mapped edges.
    const QRect box = toFrame.mapRect(shown).toAlignedRect().adjusted(-1, -1, 1, 1) & QRect(0, 0, p.W, p.H);
    if (shown.isEmpty() || box.isEmpty())
        return std::nullopt;
    Layer layer{QImage(box.size(), QImage::Format_ARGB32_Premultiplied), box.topLeft()};
    // A new QImage holds undefined pixels, and whatever the pointer does not cover has to be
    // transparent for blend().
    layer.image.fill(Qt::transparent);
    QPainter painter(&layer.image);
    // Moves the frame's origin so that drawPointer(), which works in frame coordinates, lands
    // inside the small image.
    painter.translate(-box.left(), -box.top());
    drawPointer(painter, p, plan, overlays);
    painter.end();
    return layer;
}

// ---- yuv420p BT.709 pictures, the encoder's own format

// BT.709 limited-range coefficients in 1/65536: Y = 16 + kY·rgb, U = 128 + kU·rgb, V = 128 + kV·rgb.
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
// The chroma weights of each row add up to about zero, so greys come out at the neutral 128.
constexpr int kUr = -6596, kUg = -22189, kUb = 28785;
constexpr int kVr = 28785, kVg = -26145, kVb = -2639;

// What a scaler's row may write past its width; a picture's rows leave this room.
constexpr int kRowSlack = VideoRenderer::pictureRowSlack;

// Rounding and negative weights can lead outside a byte; without the clamp, 256 would wrap to 0.
uint8_t clampSample(int value) { return uint8_t(std::clamp(value, 0, 255)); }

struct Yuv {
    uint8_t y, u, v;
};

Yuv yuvOf(QColor colour)
{
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    // The added 32768 is one half in 1/65536 and rounds to the nearest. The background (255, 244,
    // 227) gives Y = 16 + 211 = 227, U = 119 and V = 134.
    return {clampSample(16 + ((kYr * r + kYg * g + kYb * b + 32768) >> 16)),
            clampSample(128 + ((kUr * r + kUg * g + kUb * b + 32768) >> 16)),
            clampSample(128 + ((kVr * r + kVg * g + kVb * b + 32768) >> 16))};
}

// Halves the inclusive corners, so each chroma sample touched by the area is included: luma
// columns 3 to 6 give chroma columns 1 to 3.
QRect chromaOf(QRect luma) { return QRect(QPoint(luma.left() >> 1, luma.top() >> 1), QPoint(luma.right() >> 1, luma.bottom() >> 1)); }

// Odd sizes round up, since the last luma column or row still has a chroma sample of its own.
QRect chromaBounds(const AVFrame &picture) { return QRect(0, 0, (picture.width + 1) >> 1, (picture.height + 1) >> 1); }

void fillPlane(uint8_t *data, int linesize, QRect area, uint8_t value)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::memset(data + ptrdiff_t(y) * linesize + area.left(), value, size_t(area.width()));
}

// Fills the area and every chroma sample it touches.
void fill(AVFrame &picture, QRect area, Yuv colour)
{
    area &= QRect(0, 0, picture.width, picture.height);
    if (area.isEmpty())
        return;
    fillPlane(picture.data[0], picture.linesize[0], area, colour.y);
    fillPlane(picture.data[1], picture.linesize[1], chromaOf(area), colour.u);
    fillPlane(picture.data[2], picture.linesize[2], chromaOf(area), colour.v);
}

// Composites a premultiplied overlay over the picture, as the same overlay over
// the RGB frame would look once converted; each chroma sample takes the mean of
// its four pixels, where pixels beyond the overlay add nothing.
void blend(AVFrame &picture, const Layer &layer)
{
    // The sums below need colours already multiplied by alpha, so other formats are converted
    // first.
    const QImage image = layer.image.format() == QImage::Format_ARGB32_Premultiplied
        ? layer.image
        : layer.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = QRect(layer.at, image.size()) & QRect(0, 0, picture.width, picture.height);
    if (area.isEmpty())
        return;
    const int ax = layer.at.x();
    // Takes a frame row, not an image row. Columns are shifted by ax in the same way, which lets
    // the loops run over the clipped area in frame coordinates.
    auto row = [&](int y) { return reinterpret_cast<const QRgb *>(image.constScanLine(y - layer.at.y())); };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *from = row(y);
        uint8_t *luma = picture.data[0] + ptrdiff_t(y) * picture.linesize[0];
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = from[x - ax];
            const int a = qAlpha(p);
            if (a == 0)
                continue;
            // Alpha runs to 255 and the weights are in 1/65536, and 255 * 257 = 65535 brings the
            // two to one scale. The 16 * a term adds the black offset in proportion to coverage:
            // an opaque black pixel gives 16, and half coverage keeps about half of the old value.
            const int mixed = (luma[x] * (255 - a) + 16 * a) * 257 + kYr * qRed(p) + kYg * qGreen(p) + kYb * qBlue(p);
            luma[x] = clampSample((mixed + 32768) >> 16);
        }
    }
    const QRect chroma = chromaOf(area);
    for (int cy = chroma.top(); cy <= chroma.bottom(); ++cy) {
        uint8_t *u = picture.data[1] + ptrdiff_t(cy) * picture.linesize[1];
        uint8_t *v = picture.data[2] + ptrdiff_t(cy) * picture.linesize[2];
        // At an odd edge of the area one of the two luma rows is missing. The sum then has fewer
        // pixels, but the divisor stays at four, so the missing ones count as transparent.
        const int top = std::max(2 * cy, area.top());
        const int bottom = std::min(2 * cy + 1, area.bottom());
        const QRgb *rows[2] = {row(top), row(bottom)};
        const int rowCount = bottom - top + 1;
        for (int cx = chroma.left(); cx <= chroma.right(); ++cx) {
            const int left = std::max(2 * cx, area.left());
            const int right = std::min(2 * cx + 1, area.right());
            int a = 0, r = 0, g = 0, b = 0; // sums over the four pixels, up to 1020
            for (int k = 0; k < rowCount; ++k)
                for (int x = left; x <= right; ++x) {
                    const QRgb p = rows[k][x - ax];
                    a += qAlpha(p);
                    r += qRed(p);
                    g += qGreen(p);
                    b += qBlue(p);
                }
            if (a == 0)
                continue;
            // The same mix with sums over four pixels: full coverage is 4 * 255 = 1020, and 1020 *
            // 257 is close to 2^18, hence the shift by 18 and the rounding term of half that,
            // 131072.
            const int mixedU = (u[cx] * (1020 - a) + 128 * a) * 257 + kUr * r + kUg * g + kUb * b;
            const int mixedV = (v[cx] * (1020 - a) + 128 * a) * 257 + kVr * r + kVg * g + kVb * b;
            u[cx] = clampSample((mixedU + 131072) >> 18);
            v[cx] = clampSample((mixedV + 131072) >> 18);
        }
    }
}

} // namespace

namespace VideoRenderer {

QImage draw(const AVFrame &source, double t, const RenderPlan &plan, QSize size, Overlays &overlays,
            FrameScaler &scaler)
{
    QImage frame(size.width(), size.height(), QImage::Format_RGB32);
    const Placement p = place(source, t, plan, size);
    if (p.W <= 0 || p.H <= 0 || p.W0 <= 0 || p.H0 <= 0) {
        frame.fill(backgroundColour);
        return frame;
    }
    if (p.drawn.isEmpty())
        frame.fill(backgroundColour);
    else {
        // Background: only what the picture leaves free.
        {
            // The block ends this painter before the converter writes to the frame's bits
            // directly.
            QPainter background(&frame);
            const QRegion free = QRegion(frame.rect()).subtracted(QRegion(p.pictureArea));
            for (const QRect &part : free)
                background.fillRect(part, backgroundColour);
        }
        SwsContext *context = scaler.context(p.source.width(), p.source.height(), AVPixelFormat(source.format),
                                             p.drawn.width(), p.drawn.height(), AV_PIX_FMT_BGRA, swsSpace(source),
                                             fullRange(source), SWS_CS_ITU709, true);
        const uint8_t *src[4];
        offsetPlanes(source, p.source.left(), p.source.top(), src);
        convertInto(context, src, source.linesize, p.source.height(), frame, p.drawn);
        // Fills the part of the picture area that the source does not reach, so a camera beyond
        // the edge shows stretched border pixels instead of undefined memory.
        extendEdges(frame, p.drawn, p.pictureArea);
    }

    QPainter painter(&frame);
    // The pointer goes over the picture but under caption, title card and badge; drawPicture()
    // keeps the same order.
    drawPointer(painter, p, plan, overlays);
    for (const Layer &layer : upperLayers(t, plan, size, overlays))
        painter.drawImage(layer.at, layer.image);
    painter.end();
    return frame;
}

bool drawPicture(const AVFrame &source, double t, const RenderPlan &plan, QSize size, Overlays &overlays,
                 FrameScaler &scaler, AVFrame &picture)
{
    // This path handles limited-range BT.709 YUV and a YUV420P target of the right size with spare
    // room in its rows. For anything else it returns false before writing a sample, and the caller
    // has to draw the frame another way.
    const auto format = AVPixelFormat(source.format);
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(format);
    // Other sources need the colour conversion of the RGB path.
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) || desc->nb_components < 3
        || swsSpace(source) != SWS_CS_ITU709 || fullRange(source) || picture.format != AV_PIX_FMT_YUV420P
        || picture.width != size.width() || picture.height != size.height()
        || picture.linesize[0] < picture.width + kRowSlack || picture.linesize[1] < (picture.width + 1) / 2 + kRowSlack
        || picture.linesize[2] < (picture.width + 1) / 2 + kRowSlack)
        return false;
    const Placement p = place(source, t, plan, size);
    const Yuv background = yuvOf(backgroundColour);
    const QRect bounds(0, 0, picture.width, picture.height);
    if (p.W <= 0 || p.H <= 0 || p.W0 <= 0 || p.H0 <= 0) {
        fill(picture, bounds, background);
        return true;
    }
    if (p.drawn.isEmpty())
        fill(picture, bounds, background);
    else {
        // Matrix and range are the same on both sides, so the samples are scaled without a detour
        // through RGB.
        SwsContext *context = scaler.context(p.source.width(), p.source.height(), format, p.drawn.width(),
                                             p.drawn.height(), AV_PIX_FMT_YUV420P, SWS_CS_ITU709, false,
                                             SWS_CS_ITU709, false);
        const uint8_t *src[4];
        offsetPlanes(source, p.source.left(), p.source.top(), src);
        // Origin and size are halved separately, as the scaler writes (width + 1) / 2 chroma
        // samples from the given start: a left edge of 5 and a width of 100 give chroma columns 2
        // to 51.
        const QRect drawnChroma(p.drawn.left() >> 1, p.drawn.top() >> 1, (p.drawn.width() + 1) >> 1,
                                (p.drawn.height() + 1) >> 1);
        uint8_t *dst[4] = {
            picture.data[0] + ptrdiff_t(p.drawn.top()) * picture.linesize[0] + p.drawn.left(),
            picture.data[1] + ptrdiff_t(drawnChroma.top()) * picture.linesize[1] + drawnChroma.left(),
            picture.data[2] + ptrdiff_t(drawnChroma.top()) * picture.linesize[2] + drawnChroma.left(),
            nullptr,
        };
        sws_scale(context, src, source.linesize, 0, p.source.height(), dst, picture.linesize);
        // Edges are repeated in each plane on its own, with the areas halved for the chroma
        // planes.
        extendEdges(picture.data[0], picture.linesize[0], bounds, p.drawn, p.pictureArea);
        for (int plane : {1, 2})
            extendEdges(picture.data[plane], picture.linesize[plane], chromaBounds(picture),
                        drawnChroma & chromaBounds(picture), chromaOf(p.pictureArea));
        // The background goes in last: the scaler's rows may run on past the picture.
        for (const QRect &part : QRegion(bounds).subtracted(QRegion(p.pictureArea)))
            fillPlane(picture.data[0], picture.linesize[0], part, background.y);
        // A chroma sample shared by picture and background stays with the picture: if the picture
        // starts at row 525, chroma row 262 covers rows 524 and 525 and is not overwritten.
        for (const QRect &part : QRegion(chromaBounds(picture)).subtracted(QRegion(chromaOf(p.pictureArea)))) {
            fillPlane(picture.data[1], picture.linesize[1], part, background.u);
            fillPlane(picture.data[2], picture.linesize[2], part, background.v);
        }
    }

    if (auto pointer = pointerLayer(p, plan, overlays))
        blend(picture, *pointer);
    for (const Layer &layer : upperLayers(t, plan, size, overlays))
        blend(picture, layer);
    return true;
}

} // namespace VideoRenderer

namespace VideoRenderer::FrameBudget {

qint64 pictureBytes(QSize size)
{
    // A 4:2:0 picture has one and a half bytes per pixel, so 1080 x 1920 makes 3,110,400 bytes.
    // Sides below 1 count as 1, which keeps the result above zero for the divisions by it, and
    // 64-bit factors prevent overflow.
    return qint64(std::max(size.width(), 1)) * qint64(std::max(size.height(), 1)) * 3 / 2;
}

int composeWindow(QSize size)
{
    // Clamped while still 64-bit, so a tiny picture's huge quotient can't overflow the int. Large
    // pictures still get 3.
    return int(std::clamp<qint64>(composeBytes / pictureBytes(size), 3, 8));
}

int decoderThreads(QSize size)
{
    // Reckons two pictures per thread. When the budget covers one thread more than the ideal
    // count, 0 leaves the choice to FFmpeg; otherwise the number that fits is used, and at least
    // 1.
    const qint64 threads = decoderBytes / (2 * pictureBytes(size));
    return threads >= QThread::idealThreadCount() + 1 ? 0 : int(std::max<qint64>(threads, 1));
}

EncoderThreads encoderThreads(QSize size, int processors)
{
    const double pictures = double(encoderBytes) / double(pictureBytes(size));
    // Turns the budget, counted in pictures, into a thread count. Room for 100 pictures gives 59 /
    // 6.3, so 9 threads; with 8 processors the automatic count is 12, and the result is {9,
    // false}. Room for 70 gives 4, which is below 6, and the result is {0, true}. Below 41
    // pictures fit is negative and ends the same way.
    const int fit = int(std::floor((pictures - 41.0) / 6.3));
    const int automatic = std::max(processors, 1) * 3 / 2;
    if (fit >= automatic)
        return {0, false};
    if (fit >= 6)
        return {fit, false};
    return {0, true};
}

} // namespace VideoRenderer::FrameBudget

// ---- decoding

VideoFrameReader::VideoFrameReader(const QString &movie)
    : input_(av::openInput(movie.toStdString())), current_(av::allocFrame()), next_(av::allocFrame()),
      packet_(av::allocPacket())
{
    stream_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0)
        throw RenderError::noVideo();
    AVStream *stream = input_->streams[stream_];
    timeBase_ = stream->time_base;
    const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        throw av::AvError("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_)
        throw av::AvError("avcodec_alloc_context3", AVERROR(ENOMEM));
    av::check(avcodec_parameters_to_context(decoder_.get(), stream->codecpar), "avcodec_parameters_to_context");
    decoder_->thread_count =
        VideoRenderer::FrameBudget::decoderThreads(QSize(stream->codecpar->width, stream->codecpar->height));
    // Thread count and type have to be set before avcodec_open2(), which starts the threads.
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    decoder_->pkt_timebase = timeBase_;
    av::check(avcodec_open2(decoder_.get(), codec, nullptr), "avcodec_open2");
    // Packets of the other streams are dropped by the demuxer, which saves reading sound that is
    // not used here.
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (int(i) != stream_)
            input_->streams[i]->discard = AVDISCARD_ALL;
}

double VideoFrameReader::frameTime(const AVFrame &frame) const
{
    // The best-effort time also covers frames whose own timestamp is missing or broken; a frame
    // with neither counts as time 0.
    const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return pts == AV_NOPTS_VALUE ? 0.0 : seconds(pts, timeBase_);
}

void VideoFrameReader::seek(double t)
{
    // Rounded down, so that together with the backward flag the seek lands on a keyframe at or
    // before t and decoding can run forward to it.
    const auto target = int64_t(std::floor(t / av_q2d(timeBase_)));
    const int sought = av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD);
    // A seek that fails on a movie already read from is damage past that point.
    if (sought < 0 && haveFurthest_) {
        damaged_ = true;
        damage_ = sought;
        return;
    }
    av::check(sought, "av_seek_frame");
    // The decoder still holds pictures from the old position and may be draining. Flushing clears
    // both, and the flags below must be reset with it.
    avcodec_flush_buffers(decoder_.get());
    haveCurrent_ = haveNext_ = ended_ = draining_ = false;
}

bool VideoFrameReader::decodeNext()
{
    if (ended_)
        return false;
    // Damage ends the stream: the decoder gives what it holds, then nothing.
    const auto damaged = [this](int code) {
        damaged_ = true;
        damage_ = code;
        draining_ = true;
        // An empty packet starts draining, so that pictures already inside the decoder still come
        // out; its result is ignored because the stream is ending anyway.
        avcodec_send_packet(decoder_.get(), nullptr);
    };
    for (;;) {
        // The decoder is asked for a frame before it is fed. A packet is thus sent once the
        // decoder has nothing ready, when it has to accept one.
        const int received = avcodec_receive_frame(decoder_.get(), next_.get());
        if (received == 0) {
            haveNext_ = true;
            return true;
        }
        if (received == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        // A picture that can't be decoded is skipped and the loop asks for the next.
        if (received == AVERROR_INVALIDDATA)
            continue;
        if (received != AVERROR(EAGAIN)) {
            damaged_ = true;
            damage_ = received;
            ended_ = true;
            return false;
        }
        // Wanting more input while draining means nothing is left to give, so the loop must end
        // here instead of reading on.
        if (draining_) {
            ended_ = true;
            return false;
        }
        const int read = av_read_frame(input_.get(), packet_.get());
        // The end of the file is not the end of the pictures: with frame threads or reordering the
        // decoder still holds some.
        if (read == AVERROR_EOF) {
            draining_ = true;
            av::check(avcodec_send_packet(decoder_.get(), nullptr), "avcodec_send_packet");
            continue;
        }
        if (read < 0) {
            damaged(read);
            continue;
        }
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
            // The decoder has its own reference to the data by now, so the packet can be reused
            // for the next read.
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                damaged(sent);
        } else {
            av_packet_unref(packet_.get());
        }
    }
}

const AVFrame &VideoFrameReader::frameAt(double t)
{
    // Frame times are rounded by the container; a tenth of a millisecond is far below a frame.
    constexpr double slack = 1e-4;
    // Past the damage every request gets the latest picture that was decoded, without trying the
    // broken part again.
    if (damaged_ && haveFurthest_ && t + slack >= frameTime(*furthest_))
        return *furthest_;
    const bool behind = haveCurrent_ && t + slack < frameTime(*current_);
    // Up to two seconds ahead, decoding on is preferred to a seek, which would go back to a
    // keyframe. The first call reads from the start of the movie if t is at most 2.
    const bool farAhead = haveCurrent_ ? t > frameTime(*current_) + 2.0 : t > 2.0;
    if (behind || farAhead || (!haveCurrent_ && ended_)) {
        // seek() can itself find damage and leave the position unchanged, hence the repeated test
        // right after it.
        seek(std::max(t, 0.0));
        if (damaged_ && haveFurthest_ && t + slack >= frameTime(*furthest_))
            return *furthest_;
    }
    for (;;) {
        // When the stream has ended, the last picture stays current and serves all later times.
        if (!haveNext_ && !decodeNext())
            break;
        // The next picture is still in the future and waits in next_ for a later call. The test
        // needs a current picture, so a time before the first frame gets the first frame.
        if (haveCurrent_ && frameTime(*next_) > t + slack)
            break;
        // Swapping the two frames avoids copying pictures; next_ then holds the old one, which is
        // released below. The returned reference therefore holds good until the next call.
        std::swap(current_, next_);
        haveCurrent_ = true;
        haveNext_ = false;
        av_frame_unref(next_.get());
        if (!haveFurthest_ || frameTime(*current_) > frameTime(*furthest_)) {
            if (!furthest_)
                furthest_ = av::allocFrame();
            // av_frame_ref() needs an empty target, so the old reference goes first. The picture
            // data is shared and not copied.
            av_frame_unref(furthest_.get());
            av::check(av_frame_ref(furthest_.get(), current_.get()), "av_frame_ref");
            haveFurthest_ = true;
        }
    }
    // A picture track that gives no picture at all can't be read.
    if (!haveCurrent_) {
        if (damaged_ && haveFurthest_)
            return *furthest_;
        // Reports the error that was met while reading, or invalid data when the stream simply
        // ended without a picture.
        throw av::AvError("av_read_frame", damaged_ ? damage_ : AVERROR_INVALIDDATA);
    }
    return *current_;
}

} // namespace qs
