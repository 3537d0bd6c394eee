#include "reels/video_composition.h"

#include "design/color_token.h"
#include "design/font_registry.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <QLocale>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace qs {

// ---- errors

QString RenderError::description(Kind kind, const QString &message)
{
    switch (kind) {
    case Kind::exportFailed:
        return QStringLiteral("The video couldn't be saved. ") + message;
    case Kind::noVideo:
        return QStringLiteral("This recording has no picture.");
    case Kind::nothingLeft:
        return QStringLiteral("There is nothing left to show after the cuts.");
    }
    return {};
}

RenderError RenderError::exportFailed(const QString &message) { return RenderError(Kind::exportFailed, message); }
RenderError RenderError::noVideo() { return RenderError(Kind::noVideo, {}); }
RenderError RenderError::nothingLeft() { return RenderError(Kind::nothingLeft, {}); }

// ---- streams

namespace {

double seconds(int64_t value, AVRational base) { return double(value) * av_q2d(base); }

// A stream's range in seconds; the container's length when the stream has none.
std::pair<double, double> streamRange(const AVFormatContext &format, const AVStream &stream)
{
    const double start = stream.start_time != AV_NOPTS_VALUE ? seconds(stream.start_time, stream.time_base) : 0.0;
    double length = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        length = seconds(stream.duration, stream.time_base);
    else if (format.duration != AV_NOPTS_VALUE && format.duration > 0)
        length = double(format.duration) / AV_TIME_BASE - start;
    return {start, start + std::max(length, 0.0)};
}

int swsSpace(const AVFrame &frame)
{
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
    const auto format = AVPixelFormat(frame.format);
    return frame.color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P
        || format == AV_PIX_FMT_YUVJ444P;
}

// Plane pointers of frame moved to the pixel (x, y); x and y must be multiples of
// the chroma subsampling.
void offsetPlanes(const AVFrame &frame, int x, int y, const uint8_t *data[4])
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    bool done[4] = {false, false, false, false};
    for (int p = 0; p < 4; ++p)
        data[p] = frame.data[p];
    for (int c = 0; c < desc->nb_components; ++c) {
        const AVComponentDescriptor &comp = desc->comp[c];
        if (done[comp.plane] || !frame.data[comp.plane])
            continue;
        done[comp.plane] = true;
        const bool chroma = !(desc->flags & AV_PIX_FMT_FLAG_RGB) && (c == 1 || c == 2);
        const int px = chroma ? x >> desc->log2_chroma_w : x;
        const int py = chroma ? y >> desc->log2_chroma_h : y;
        data[comp.plane] = frame.data[comp.plane] + ptrdiff_t(py) * frame.linesize[comp.plane] + ptrdiff_t(px) * comp.step;
    }
}

// Repeats the edge pixels of the drawn area outwards to fill the wanted area.
void extendEdges(QImage &image, QRect drawn, QRect wanted)
{
    wanted &= image.rect();
    drawn &= wanted;
    if (drawn.isEmpty())
        return;
    auto *bits = reinterpret_cast<uint32_t *>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
        uint32_t *row = bits + ptrdiff_t(y) * stride;
        std::fill(row + wanted.left(), row + drawn.left(), row[drawn.left()]);
        std::fill(row + drawn.right() + 1, row + wanted.right() + 1, row[drawn.right()]);
    }
    const size_t bytes = size_t(wanted.width()) * 4;
    for (int y = wanted.top(); y < drawn.top(); ++y)
        std::memcpy(bits + ptrdiff_t(y) * stride + wanted.left(), bits + ptrdiff_t(drawn.top()) * stride + wanted.left(), bytes);
    for (int y = drawn.bottom() + 1; y <= wanted.bottom(); ++y)
        std::memcpy(bits + ptrdiff_t(y) * stride + wanted.left(), bits + ptrdiff_t(drawn.bottom()) * stride + wanted.left(),
                    bytes);
}

// Lower-left placement of the layout turned into a top-left point.
QPoint placed(double left, double bottom, const QImage &image, int frameHeight)
{
    const int x = int(std::round(left));
    const int y = int(std::round(bottom));
    return {x, frameHeight - y - image.height()};
}

QString trimmedSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

SourceStreams readStreams(const QString &movie)
{
    const av::InputContext input = av::openInput(movie.toStdString());
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        throw RenderError::noVideo();
    SourceStreams streams;
    const AVStream &picture = *input->streams[video];
    streams.naturalSize = QSize(picture.codecpar->width, picture.codecpar->height);
    std::tie(streams.videoStart, streams.videoEnd) = streamRange(*input, picture);
    const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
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
    SwsContext *raw = sws_getCachedContext(scaler_.release(), srcW, srcH, src, dstW, dstH, dst, SWS_BILINEAR,
                                           nullptr, nullptr, nullptr);
    if (!raw)
        throw av::AvError("sws_getCachedContext", AVERROR(EINVAL));
    scaler_.reset(raw);
    sws_setColorspaceDetails(raw, sws_getCoefficients(srcSpace), srcFullRange ? 1 : 0, sws_getCoefficients(dstSpace),
                             dstFullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return raw;
}

QImage toImage(const AVFrame &frame)
{
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    FrameScaler scaler;
    SwsContext *context = scaler.context(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                         frame.height, AV_PIX_FMT_BGRA, swsSpace(frame), fullRange(frame),
                                         SWS_CS_ITU709, true);
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(context, frame.data, frame.linesize, 0, frame.height, dst, dstStride);
    return image;
}

// ---- preparation

namespace VideoRenderer {

const PlacedStretch *Prepared::stretch(double output) const
{
    if (stretches.empty())
        return nullptr;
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
        const double lower = std::max(segment.start, source.videoStart);
        const double upper = std::min(segment.end, source.videoEnd);
        if (!(upper - lower > 0))
            continue;
        PlacedStretch stretch;
        stretch.sourceStart = lower;
        stretch.sourceEnd = upper;
        stretch.outputStart = cursor;
        stretch.speed = segment.speed;
        if (source.hasAudio) {
            const double audioLower = std::max(lower, source.audioStart);
            const double audioUpper = std::min(upper, source.audioEnd);
            if (audioUpper - audioLower > 0) {
                stretch.audioStart = audioLower;
                stretch.audioEnd = audioUpper;
            }
        }
        cursor += stretch.outputDuration();
        prepared.stretches.push_back(stretch);
    }
    if (!(cursor > 0))
        throw RenderError::nothingLeft();
    prepared.duration = cursor;
    prepared.renderSize = plan.size.value_or(source.naturalSize);
    prepared.plan = plan;
    prepared.overlays = std::make_shared<Overlays>();
    FontRegistry::registerAll();
    return prepared;
}

QString badgeText(double speed)
{
    const double tenths = std::round(speed * 10) / 10;
    const QLocale locale;
    QString number = tenths == std::round(tenths) ? locale.toString(qlonglong(std::llround(tenths)))
                                                   : locale.toString(tenths, 'f', 1);
    number.remove(locale.groupSeparator());
    return number + QLatin1Char('x');
}

// ---- frame drawing

QImage draw(const AVFrame &source, double t, const RenderPlan &plan, QSize size, Overlays &overlays,
            FrameScaler &scaler)
{
    const int W = size.width();
    const int H = size.height();
    const int W0 = source.width;
    const int H0 = source.height;
    QImage frame(W, H, QImage::Format_RGB32);
    if (W <= 0 || H <= 0 || W0 <= 0 || H0 <= 0) {
        frame.fill(QColor(255, 244, 227));
        return frame;
    }

    const double ts = plan.timeline.sourceTime(t);
    const CameraPath::View view = plan.camera.view(ts);
    // Camera rectangle in source pixels, top-left origin.
    const double camLeft = W0 * (view.x - view.width / 2);
    const double camTop = H0 * (view.y - view.height / 2);
    const double cw = W0 * view.width;
    const double ch = H0 * view.height;
    const double s = std::min(H / ch, W / cw);
    const double ox = (W - s * cw) * 0.5;
    const double oy = (H - s * ch) * 0.4; // 60 % of the free height lies below the picture

    const QRect pictureArea = QRect(QPoint(int(std::round(ox)), int(std::round(oy))),
                                    QPoint(int(std::round(ox + s * cw)) - 1, int(std::round(oy + s * ch)) - 1))
                                  .intersected(frame.rect());
    // Background: only what the picture leaves free.
    {
        QPainter background(&frame);
        const QColor colour(255, 244, 227);
        const QRegion free = QRegion(frame.rect()).subtracted(QRegion(pictureArea));
        for (const QRect &part : free)
            background.fillRect(part, colour);
    }
    // The part of the camera rectangle that lies on the source picture.
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(AVPixelFormat(source.format));
    const int alignX = (desc->flags & AV_PIX_FMT_FLAG_RGB) ? 1 : 1 << desc->log2_chroma_w;
    const int alignY = (desc->flags & AV_PIX_FMT_FLAG_RGB) ? 1 : 1 << desc->log2_chroma_h;
    const int sl = std::clamp(int(std::lround(std::max(camLeft, 0.0))) / alignX * alignX, 0, W0);
    const int st = std::clamp(int(std::lround(std::max(camTop, 0.0))) / alignY * alignY, 0, H0);
    const int sr = std::clamp(int(std::lround(std::min(camLeft + cw, double(W0)))), 0, W0);
    const int sb = std::clamp(int(std::lround(std::min(camTop + ch, double(H0)))), 0, H0);
    if (!(sr > sl && sb > st && !pictureArea.isEmpty()))
        frame.fill(QColor(255, 244, 227));
    else {
        const int dl = std::clamp(int(std::round(ox + (sl - camLeft) * s)), 0, W);
        const int dt = std::clamp(int(std::round(oy + (st - camTop) * s)), 0, H);
        const int dr = std::clamp(int(std::round(ox + (sr - camLeft) * s)), 0, W);
        const int db = std::clamp(int(std::round(oy + (sb - camTop) * s)), 0, H);
        if (!(dr > dl && db > dt))
            frame.fill(QColor(255, 244, 227));
        else {
            SwsContext *context = scaler.context(sr - sl, sb - st, AVPixelFormat(source.format), dr - dl, db - dt,
                                                 AV_PIX_FMT_BGRA, swsSpace(source), fullRange(source), SWS_CS_ITU709,
                                                 true);
            const uint8_t *src[4];
            offsetPlanes(source, sl, st, src);
            uint8_t *dst[4] = {frame.bits() + ptrdiff_t(dt) * frame.bytesPerLine() + ptrdiff_t(dl) * 4, nullptr,
                               nullptr, nullptr};
            const int dstStride[4] = {int(frame.bytesPerLine()), 0, 0, 0};
            sws_scale(context, src, source.linesize, 0, sb - st, dst, dstStride);
            extendEdges(frame, QRect(QPoint(dl, dt), QPoint(dr - 1, db - 1)), pictureArea);
        }
    }

    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    if (plan.pointer) {
        if (const auto position = plan.pointer->position(ts)) {
            const bool down = plan.pointer->isDown(ts);
            const double arrow = std::max(std::round(std::max(W, H) * 0.025 / s), 8.0);
            const QImage image = overlays.pointer(arrow, down);
            painter.save();
            painter.translate(ox - camLeft * s, oy - camTop * s);
            painter.scale(s, s);
            painter.setClipRect(QRectF(0, 0, W0, H0).intersected(QRectF(camLeft, camTop, cw, ch)));
            painter.drawImage(QPointF(W0 * position->x, H0 * position->y), image);
            painter.restore();
        }
    }

    const bool portrait = W < H;
    const double r = portrait ? W / 1080.0 : W / 1920.0;

    if (plan.captions) {
        if (const auto position = plan.captions->line(t)) {
            const auto &lines = plan.captions->lines();
            if (position->index >= 0 && position->index < lines.size()) {
                QStringList texts;
                for (const TranscriptWord &word : lines[position->index].words)
                    texts << word.text;
                const QImage image = overlays.caption(texts, position->current,
                                                      (portrait ? 78 : 56) * r * plan.captionScale, 0.9 * W);
                const double k = portrait ? 0.24 : 0.1;
                painter.drawImage(placed(0.5 * W - 0.5 * image.width(), k * H - 0.5 * image.height(), image, H),
                                  image);
            }
        }
    }

    if (plan.title && t < 2) {
        const QString title = trimmedSpacesAndTabs(*plan.title);
        if (!title.isEmpty()) {
            const QImage image = overlays.card(title, 76 * r, ColorToken::highlight, 0.84 * W);
            const double k = portrait ? 0.82 : 0.85;
            painter.drawImage(placed(0.5 * W - 0.5 * image.width(), k * H - 0.5 * image.height(), image, H), image);
        }
    }

    if (const auto segment = plan.timeline.segment(t); segment && segment->speed != 1) {
        const QImage image = overlays.card(badgeText(segment->speed), 44 * r, ColorToken::highlight, W);
        const double k = portrait ? 0.86 : 0.93;
        painter.drawImage(placed(k * W - 0.5 * image.width(), 0.93 * H - 0.5 * image.height(), image, H), image);
    }
    painter.end();
    return frame;
}

} // namespace VideoRenderer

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
    decoder_->thread_count = 0;
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    decoder_->pkt_timebase = timeBase_;
    av::check(avcodec_open2(decoder_.get(), codec, nullptr), "avcodec_open2");
    for (unsigned i = 0; i < input_->nb_streams; ++i)
        if (int(i) != stream_)
            input_->streams[i]->discard = AVDISCARD_ALL;
}

double VideoFrameReader::frameTime(const AVFrame &frame) const
{
    const int64_t pts = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return pts == AV_NOPTS_VALUE ? 0.0 : seconds(pts, timeBase_);
}

void VideoFrameReader::seek(double t)
{
    const auto target = int64_t(std::floor(t / av_q2d(timeBase_)));
    av::check(av_seek_frame(input_.get(), stream_, target, AVSEEK_FLAG_BACKWARD), "av_seek_frame");
    avcodec_flush_buffers(decoder_.get());
    haveCurrent_ = haveNext_ = ended_ = draining_ = false;
}

bool VideoFrameReader::decodeNext()
{
    if (ended_)
        return false;
    for (;;) {
        const int received = avcodec_receive_frame(decoder_.get(), next_.get());
        if (received == 0) {
            haveNext_ = true;
            return true;
        }
        if (received == AVERROR_EOF) {
            ended_ = true;
            return false;
        }
        if (received != AVERROR(EAGAIN))
            av::check(received, "avcodec_receive_frame");
        if (draining_) {
            ended_ = true;
            return false;
        }
        const int read = av_read_frame(input_.get(), packet_.get());
        if (read == AVERROR_EOF) {
            draining_ = true;
            av::check(avcodec_send_packet(decoder_.get(), nullptr), "avcodec_send_packet");
            continue;
        }
        av::check(read, "av_read_frame");
        if (packet_->stream_index == stream_) {
            const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
            if (sent < 0 && sent != AVERROR_INVALIDDATA)
                av::check(sent, "avcodec_send_packet");
        } else {
            av_packet_unref(packet_.get());
        }
    }
}

const AVFrame &VideoFrameReader::frameAt(double t)
{
    // Frame times are rounded by the container; a tenth of a millisecond is far below a frame.
    constexpr double slack = 1e-4;
    const bool behind = haveCurrent_ && t + slack < frameTime(*current_);
    const bool farAhead = haveCurrent_ ? t > frameTime(*current_) + 2.0 : t > 2.0;
    if (behind || farAhead || (!haveCurrent_ && ended_))
        seek(std::max(t, 0.0));
    for (;;) {
        if (!haveNext_ && !decodeNext())
            break;
        if (haveCurrent_ && frameTime(*next_) > t + slack)
            break;
        std::swap(current_, next_);
        haveCurrent_ = true;
        haveNext_ = false;
        av_frame_unref(next_.get());
    }
    if (!haveCurrent_)
        throw RenderError::noVideo();
    return *current_;
}

} // namespace qs
