#include "notes/board_snapshots.h"

#include "notes/motion_mask.h"
#include "platform/atomic_file.h"
#include "platform/ffmpeg.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTransform>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace qs {

SnapshotError::SnapshotError(Kind kind)
    : QsError(kind == Kind::noVideo ? QStringLiteral("This recording has no picture to take board snapshots from.")
                                    : QStringLiteral("The video couldn't be read."))
    , kind_(kind)
{
}

namespace {

constexpr int kMaxDecodeThreads = 8;

// The first video track of a movie with its decoder, read front to back or
// from a seek point.
class VideoDecoder {
public:
    explicit VideoDecoder(const QString &movie, int threads = kMaxDecodeThreads)
    {
        input_ = av::openInput(QFile::encodeName(movie).toStdString());
        for (unsigned i = 0; i < input_->nb_streams; ++i) {
            AVStream *s = input_->streams[i];
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
                stream_ = s;
                break;
            }
        }
        if (!stream_)
            throw SnapshotError(SnapshotError::Kind::noVideo);
        // Only the picture is read, so damage to the sound alone doesn't end it.
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (input_->streams[i] != stream_)
                input_->streams[i]->discard = AVDISCARD_ALL;
        width_ = stream_->codecpar->width;
        height_ = stream_->codecpar->height;
        if (input_->duration != AV_NOPTS_VALUE && input_->duration > 0)
            duration_ = double(input_->duration) / AV_TIME_BASE;
        else if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0)
            duration_ = double(stream_->duration) * av_q2d(stream_->time_base);
        if (width_ <= 0 || height_ <= 0 || !(duration_ > 0) || !std::isfinite(duration_))
            throw SnapshotError(SnapshotError::Kind::noVideo);

        const AVCodec *codec = avcodec_find_decoder(stream_->codecpar->codec_id);
        if (!codec)
            throw SnapshotError(SnapshotError::Kind::unreadable);
        decoder_.reset(avcodec_alloc_context3(codec));
        if (!decoder_)
            throw av::AvError("avcodec_alloc_context3", AVERROR(ENOMEM));
        av::check(avcodec_parameters_to_context(decoder_.get(), stream_->codecpar), "avcodec_parameters_to_context");
        decoder_->pkt_timebase = stream_->time_base;
        decoder_->thread_count = std::clamp(threads, 1, int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMaxDecodeThreads))));
        decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        if (avcodec_open2(decoder_.get(), codec, nullptr) < 0)
            throw SnapshotError(SnapshotError::Kind::unreadable);
        packet_ = av::allocPacket();
        frame_ = av::allocFrame();
    }

    int width() const { return width_; }
    int height() const { return height_; }
    double duration() const { return duration_; }
    AVStream *stream() const { return stream_; }

    // Seconds of a decoded frame; frames without a time keep the last one seen.
    double seconds(const AVFrame *frame)
    {
        int64_t ts = frame->best_effort_timestamp;
        if (ts == AV_NOPTS_VALUE)
            ts = frame->pts;
        if (ts != AV_NOPTS_VALUE)
            lastSeconds_ = double(ts) * av_q2d(stream_->time_base);
        return lastSeconds_;
    }

    // The time of the last keyframe at or before seconds, when the index knows it.
    std::optional<double> keyframeBefore(double seconds) const
    {
        const int64_t ts = std::llround(std::max(seconds, 0.0) / av_q2d(stream_->time_base));
        const int at = av_index_search_timestamp(stream_, ts, AVSEEK_FLAG_BACKWARD);
        const AVIndexEntry *entry = at >= 0 ? avformat_index_get_entry(stream_, at) : nullptr;
        if (!entry)
            return std::nullopt;
        return double(entry->timestamp) * av_q2d(stream_->time_base);
    }

    void seek(double seconds)
    {
        const int64_t ts = std::llround(std::max(seconds, 0.0) / av_q2d(stream_->time_base));
        av::check(av_seek_frame(input_.get(), stream_->index, ts, AVSEEK_FLAG_BACKWARD), "av_seek_frame");
        avcodec_flush_buffers(decoder_.get());
    }

    // Decodes from the current position, handing each frame in presentation
    // order to onFrame (which may keep it with av_frame_move_ref); stops when
    // onFrame returns false or the stream ends. A movie that is damaged (cut
    // off, overwritten) ends where reading or decoding fails; damaged() tells.
    template<typename OnFrame>
    void run(OnFrame &&onFrame, const CancelToken &cancel)
    {
        for (;;) {
            cancel.throwIfCancelled();
            const int read = av_read_frame(input_.get(), packet_.get());
            if (read == AVERROR_EOF)
                break;
            if (read < 0) {
                damaged_ = true;
                break;
            }
            if (packet_->stream_index != stream_->index) {
                av_packet_unref(packet_.get());
                continue;
            }
            const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
            av_packet_unref(packet_.get());
            // A damaged packet is skipped like a sample without an image.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                damaged_ = true;
                break;
            }
            if (!drain(onFrame, cancel))
                return;
            if (damaged_)
                break;
        }
        if (avcodec_send_packet(decoder_.get(), nullptr) >= 0)
            drain(onFrame, cancel);
    }

    bool damaged() const { return damaged_; }

private:
    template<typename OnFrame>
    bool drain(OnFrame &&onFrame, const CancelToken &cancel)
    {
        for (;;) {
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received == AVERROR_INVALIDDATA)
                continue;
            if (received < 0) {
                damaged_ = true;
                return true;
            }
            cancel.throwIfCancelled();
            const bool more = onFrame(frame_.get());
            av_frame_unref(frame_.get());
            if (!more)
                return false;
        }
    }

    av::InputContext input_;
    AVStream *stream_ = nullptr;
    av::CodecContext decoder_;
    av::Packet packet_;
    av::Frame frame_;
    int width_ = 0;
    int height_ = 0;
    double duration_ = 0;
    double lastSeconds_ = 0;
    bool damaged_ = false;
};

// The grey format that reads a frame's first plane as it is, when that plane is luma.
AVPixelFormat lumaPlaneFormat(AVPixelFormat format)
{
    const AVPixFmtDescriptor *d = av_pix_fmt_desc_get(format);
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))
        || d->nb_components < 1 || d->comp[0].plane != 0 || d->comp[0].shift != 0 || d->comp[0].offset != 0)
        return AV_PIX_FMT_NONE;
    const bool be = d->flags & AV_PIX_FMT_FLAG_BE;
    const int depth = d->comp[0].depth;
    if (depth == 8 && d->comp[0].step == 1)
        return AV_PIX_FMT_GRAY8;
    if (d->comp[0].step != 2)
        return AV_PIX_FMT_NONE;
    switch (depth) {
    case 9: return be ? AV_PIX_FMT_GRAY9BE : AV_PIX_FMT_GRAY9LE;
    case 10: return be ? AV_PIX_FMT_GRAY10BE : AV_PIX_FMT_GRAY10LE;
    case 12: return be ? AV_PIX_FMT_GRAY12BE : AV_PIX_FMT_GRAY12LE;
    case 14: return be ? AV_PIX_FMT_GRAY14BE : AV_PIX_FMT_GRAY14LE;
    case 16: return be ? AV_PIX_FMT_GRAY16BE : AV_PIX_FMT_GRAY16LE;
    default: return AV_PIX_FMT_NONE;
    }
}

// Scales the luma of decoded frames to small grey frames.
class LumaScaler {
public:
    LumaScaler(int width, int height) : width_(width), height_(height) {}

    std::optional<GrayFrame> convert(const AVFrame *frame)
    {
        if (!frame->data[0] || frame->width <= 0 || frame->height <= 0)
            return std::nullopt;
        const auto source = AVPixelFormat(frame->format);
        AVPixelFormat plane = lumaPlaneFormat(source);
        const bool lumaOnly = plane != AV_PIX_FMT_NONE;
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height,
                                           lumaOnly ? plane : source, width_, height_, AV_PIX_FMT_GRAY8,
                                           SWS_AREA, nullptr, nullptr, nullptr));
        if (!scaler_)
            return std::nullopt;
        // Room past the end for scalers that write whole vectors.
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width_) * height_ + 64);
        uint8_t *dst[4] = {pixels.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {width_, 0, 0, 0};
        // Read as grey, the scaler looks at the first plane alone.
        const int rows = sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
        if (rows <= 0)
            return std::nullopt;
        pixels.resize(static_cast<std::size_t>(width_) * height_);
        return GrayFrame(width_, height_, std::move(pixels));
    }

private:
    av::Scaler scaler_;
    int width_;
    int height_;
};

int swsColorspace(const AVFrame *frame)
{
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

bool isFullRange(const AVFrame *frame)
{
    switch (AVPixelFormat(frame->format)) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return frame->color_range == AVCOL_RANGE_JPEG;
    }
}

// A full-colour picture of a frame, upright, its longest side at most limit.
QImage picture(const AVFrame *frame, double rotation, int limit)
{
    const int shownLong = std::max(frame->width, frame->height);
    const double scale = shownLong > limit ? double(limit) / shownLong : 1.0;
    const int outW = std::max(1, int(std::lround(frame->width * scale)));
    const int outH = std::max(1, int(std::lround(frame->height * scale)));

    av::Scaler scaler(sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), outW, outH,
                                     AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                                     nullptr, nullptr, nullptr));
    if (!scaler)
        throw av::AvError("sws_getContext", AVERROR(EINVAL));
    const int *coefficients = sws_getCoefficients(swsColorspace(frame));
    // Formats without colour coefficients (RGB sources) refuse this; the defaults serve them.
    sws_setColorspaceDetails(scaler.get(), coefficients, isFullRange(frame) ? 1 : 0, coefficients, 1, 0, 1 << 16, 1 << 16);

    av::Frame rgb = av::allocFrame();
    rgb->format = AV_PIX_FMT_RGB24;
    rgb->width = outW;
    rgb->height = outH;
    av::check(av_frame_get_buffer(rgb.get(), 32), "av_frame_get_buffer");
    av::check(sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, rgb->data, rgb->linesize),
              "sws_scale");

    QImage image(outW, outH, QImage::Format_RGB888);
    if (image.isNull())
        throw av::AvError("QImage", AVERROR(ENOMEM));
    for (int y = 0; y < outH; ++y)
        std::memcpy(image.scanLine(y), rgb->data[0] + std::size_t(y) * rgb->linesize[0], std::size_t(outW) * 3);
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    image.setColorSpace(QColorSpace::SRgb);
    return image;
}

// Encodes into memory, then writes the file, so a failure is told by the file
// system's own code.
void writeJpeg(const QImage &image, const QString &path)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(BoardSnapshots::kJpegQuality);
    if (!writer.write(image))
        throw FileError(QStringLiteral("The board picture couldn't be made."), writer.errorString());
    // A full disk fails the picture instead of leaving a cut-off file.
    writeFileAtomically(path, bytes);
}

} // namespace

int BoardSnapshots::frameHeight(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 2;
    const double half = double(height) * kFrameWidth / double(width) * 0.5;
    return std::max(2, int(std::round(half)) * 2);
}

std::vector<Stroke> BoardSnapshots::strokes(const EventLogDocument &log)
{
    return log.strokes();
}

void BoardSnapshots::forEachTick(const QString &movie, const TickBody &body, const Progress &progress,
                                 const CancelToken &cancel)
{
    VideoDecoder video(movie);
    const double duration = video.duration();
    LumaScaler scaler(kFrameWidth, frameHeight(video.width(), video.height()));

    av::Frame held = av::allocFrame(); // the latest image at or before the next tick
    bool haveHeld = false;
    std::optional<GrayFrame> converted;
    long long nextTick = 0;
    double lastReport = 0;
    double lastImage = 0;

    auto deliverBelow = [&](double limit) {
        while (double(nextTick) * SnapshotDetector::tick < limit) {
            if (!converted)
                converted = scaler.convert(held.get());
            if (converted)
                body(*converted);
            ++nextTick;
        }
    };

    video.run(
        [&](AVFrame *frame) {
            const double t = video.seconds(frame);
            lastImage = std::max(lastImage, t);
            if (!haveHeld) {
                av_frame_move_ref(held.get(), frame);
                haveHeld = true;
                converted.reset();
                deliverBelow(std::min(t, duration));
            } else {
                deliverBelow(std::min(t, duration));
                av_frame_unref(held.get());
                av_frame_move_ref(held.get(), frame);
                converted.reset();
            }
            if (progress && t - lastReport >= kProgressStep) {
                progress(std::min(t / duration, 1.0));
                lastReport = t;
            }
            return true;
        },
        cancel);

    // A video track that yields no image at all is a movie that can't be read,
    // not a class without writing.
    if (!haveHeld)
        throw SnapshotError(SnapshotError::Kind::unreadable);
    // A damaged movie ends with its last image: the rest of its length was lost.
    deliverBelow(video.damaged() ? std::min(duration, lastImage + SnapshotDetector::tick) : duration);
}

namespace {

// The grey frames of a pass, kept for another: each one as the compressed
// difference from the frame before it, which for a board is mostly zeros.
class KeptFrames {
public:
    explicit KeptFrames(std::size_t budget) : budget_(budget), keeping_(budget > 0) {}

    // Keeps the frame while the budget lasts; past it, everything is let go.
    void add(const GrayFrame &frame)
    {
        if (!keeping_)
            return;
        if (frames_.empty()) {
            width_ = frame.width;
            height_ = frame.height;
        }
        if (frame.width != width_ || frame.height != height_) {
            drop();
            return;
        }
        delta_.resize(qsizetype(frame.pixels.size()));
        if (previous_.size() != frame.pixels.size())
            previous_.assign(frame.pixels.size(), 0);
        char *delta = delta_.data();
        for (std::size_t i = 0; i < frame.pixels.size(); ++i)
            delta[i] = char(frame.pixels[i] ^ previous_[i]);
        previous_ = frame.pixels;
        QByteArray packed = qCompress(delta_, 1);
        bytes_ += std::size_t(packed.size());
        if (bytes_ > budget_) {
            drop();
            return;
        }
        frames_.push_back(std::move(packed));
    }

    bool complete() const { return keeping_; }
    std::size_t size() const { return frames_.size(); }

    // Calls body with every kept frame in order.
    template <typename Body>
    void forEach(Body &&body, const CancelToken &cancel) const
    {
        std::vector<std::uint8_t> pixels(std::size_t(width_) * std::size_t(height_), 0);
        for (const QByteArray &packed : frames_) {
            cancel.throwIfCancelled();
            const QByteArray delta = qUncompress(packed);
            if (std::size_t(delta.size()) != pixels.size())
                throw SnapshotError(SnapshotError::Kind::unreadable);
            const char *d = delta.constData();
            for (std::size_t i = 0; i < pixels.size(); ++i)
                pixels[i] ^= std::uint8_t(d[i]);
            body(GrayFrame(width_, height_, pixels));
        }
    }

private:
    void drop()
    {
        keeping_ = false;
        frames_.clear();
        frames_.shrink_to_fit();
        previous_.clear();
    }

    std::size_t budget_;
    bool keeping_;
    std::size_t bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> previous_;
    QByteArray delta_;
    std::vector<QByteArray> frames_;
};

// Full-colour frames at given moments, read forward with a decoder of its own.
class PictureReader {
public:
    explicit PictureReader(const QString &movie)
        : video_(movie, 1)
        , rotation_(av::displayRotation(video_.stream()))
    {
    }

    double rotation() const { return rotation_; }

    // The latest frame at or before at, else the first one after it. Moments
    // asked in time order are decoded forward from one to the next, unless a
    // keyframe after the last decoded frame makes a seek cheaper.
    const AVFrame *frameAt(double at, const CancelToken &cancel)
    {
        const double from = std::max(0.0, at - BoardSnapshots::kPictureTolerance);
        const std::optional<double> keyframe = video_.keyframeBefore(from);
        bool forward = false;
        if (positioned_ && at >= previousAt_) {
            if (ended_ || (haveAhead_ && aheadTime_ > at + 1e-6))
                forward = true; // the frame showing at the moment is already decoded
            else
                forward = keyframe && *keyframe <= lastTime_ + 1e-6;
        }
        previousAt_ = at;
        if (!forward) {
            video_.seek(from);
            positioned_ = true;
            ended_ = false;
            haveBest_ = false;
            haveAhead_ = false;
            av_frame_unref(best_.get());
            av_frame_unref(ahead_.get());
        }
        if (haveAhead_ && aheadTime_ <= at + 1e-6) {
            av_frame_unref(best_.get());
            av_frame_move_ref(best_.get(), ahead_.get());
            haveBest_ = true;
            haveAhead_ = false;
        }
        if (!haveAhead_ && !ended_) {
            video_.run(
                [&](AVFrame *frame) {
                    const double t = video_.seconds(frame);
                    lastTime_ = t;
                    if (t <= at + 1e-6) {
                        av_frame_unref(best_.get());
                        av_frame_move_ref(best_.get(), frame);
                        haveBest_ = true;
                        return true;
                    }
                    av_frame_move_ref(ahead_.get(), frame);
                    aheadTime_ = t;
                    haveAhead_ = true;
                    return false;
                },
                cancel);
            ended_ = !haveAhead_;
        }
        // Nothing at or before the moment: the first frame after it.
        if (!haveBest_ && haveAhead_) {
            av_frame_move_ref(best_.get(), ahead_.get());
            haveBest_ = true;
            haveAhead_ = false;
        }
        if (!haveBest_)
            throw SnapshotError(SnapshotError::Kind::unreadable);
        return best_.get();
    }

private:
    VideoDecoder video_;
    double rotation_;
    av::Frame best_ = av::allocFrame();  // the latest frame at or before the moment
    av::Frame ahead_ = av::allocFrame(); // the first frame after the last moment, already decoded
    bool haveBest_ = false;
    bool haveAhead_ = false;
    bool positioned_ = false;
    bool ended_ = false;
    double aheadTime_ = 0;
    double lastTime_ = 0;
    double previousAt_ = 0;
};

QString pictureName(std::size_t index)
{
    return QString::asprintf("%03d.jpg", int(index + 1));
}

// Writes the picture of each pick as soon as it is final, while the detector
// goes on: a worker per core takes the next pick, each decoding on one thread
// (frame threads gain little between a seek and its pick). Until finish()
// returns, a failure or cancellation leaves no target folder behind.
class PictureWriters {
public:
    PictureWriters(QString movie, QString target, const CancelToken &cancel)
        : movie_(std::move(movie))
        , target_(std::move(target))
        , cancel_(cancel)
        , limit_(std::size_t(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMaxDecodeThreads))))
    {
        removeTarget();
    }

    PictureWriters(const PictureWriters &) = delete;
    PictureWriters &operator=(const PictureWriters &) = delete;

    ~PictureWriters()
    {
        if (done_)
            return;
        endWorkers(stopped_);
        removeTarget();
    }

    // The next final pick, in order; throws what stopped a worker.
    void add(const SnapshotDetector::Pick &pick)
    {
        std::unique_lock lock(mutex_);
        rethrowFailure();
        if (picks_.empty()) {
            std::error_code error;
            std::filesystem::create_directories(QFile::encodeName(target_).toStdString(), error);
            if (error)
                throw FileError::fromErrno(error.value(), target_);
        }
        picks_.push_back(pick);
        if (idle_ == 0 && workers_.size() < limit_)
            workers_.emplace_back([this] { work(); });
        else
            changed_.notify_one();
    }

    // Waits for every picture; throws what stopped a worker.
    void finish()
    {
        endWorkers(finished_);
        rethrowFailure();
        done_ = true;
    }

private:
    // A link in the work folder's place goes itself: what it points to is never emptied.
    void removeTarget()
    {
        if (QFileInfo(target_).isSymLink())
            QFile::remove(target_);
        else
            QDir(target_).removeRecursively();
    }

    void rethrowFailure()
    {
        if (failure_)
            std::rethrow_exception(failure_);
    }

    // Raises finished_ (the picks left are written) or stopped_ (they are
    // dropped) and waits for the workers.
    void endWorkers(bool &flag)
    {
        {
            std::lock_guard lock(mutex_);
            flag = true;
            changed_.notify_all();
        }
        for (std::thread &t : workers_)
            t.join();
        workers_.clear();
    }

    void work()
    {
        try {
            std::optional<PictureReader> reader;
            for (;;) {
                std::size_t index = 0;
                double at = 0;
                {
                    std::unique_lock lock(mutex_);
                    ++idle_;
                    changed_.wait(lock, [&] { return stopped_ || next_ < picks_.size() || finished_; });
                    --idle_;
                    if (stopped_ || next_ == picks_.size())
                        return;
                    index = next_++;
                    at = picks_[index].time;
                }
                cancel_.throwIfCancelled();
                if (!reader)
                    reader.emplace(movie_);
                const QImage image = picture(reader->frameAt(at, cancel_), reader->rotation(),
                                             BoardSnapshots::kPictureLimit);
                writeJpeg(image, QDir(target_).filePath(pictureName(index)));
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            if (!failure_)
                failure_ = std::current_exception();
            stopped_ = true;
            changed_.notify_all();
        }
    }

    const QString movie_;
    const QString target_;
    const CancelToken cancel_;
    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<SnapshotDetector::Pick> picks_;
    std::size_t next_ = 0;
    std::size_t idle_ = 0;
    bool finished_ = false;
    bool stopped_ = false;
    bool done_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

} // namespace

std::vector<BoardSnapshot> BoardSnapshots::extract(const QString &movie, std::vector<Stroke> strokes,
                                                   const QString &folder, const QString &subfolder,
                                                   const Progress &progress, const CancelToken &cancel,
                                                   std::size_t keptFrameBytes)
{
    MotionMask mask;
    KeptFrames kept(keptFrameBytes);
    int width = 0;
    int height = 0;
    forEachTick(
        movie,
        [&](const GrayFrame &frame) {
            mask.add(frame);
            kept.add(frame);
            width = frame.width;
            height = frame.height;
        },
        [&](double fraction) {
            if (progress)
                progress(fraction * 0.45);
        },
        cancel);

    const std::optional<PixelFlags> ignored = mask.ignored(width, height);
    SnapshotDetector detector(std::move(strokes), ignored);
    PictureWriters writers(movie, QDir(folder).filePath(subfolder), cancel);

    std::map<int, GrayFrame> stored;
    std::vector<GrayFrame> lastTwo;
    int k = 0;
    std::size_t written = 0; // picks handed to the writers; all kept but the last are final
    const auto detect = [&](const GrayFrame &frame) {
        lastTwo.push_back(frame);
        if (lastTwo.size() > 2)
            lastTwo.erase(lastTwo.begin());
        const std::size_t n = detector.keptCount();
        detector.add(frame);
        for (const auto &pick : detector.picks(n)) {
            if (stored.count(pick.frameIndex))
                continue;
            stored.emplace(pick.frameIndex, pick.frameIndex == k ? frame : lastTwo.front());
        }
        while (written + 1 < detector.keptCount())
            writers.add(detector.picks(++written).front());
        ++k;
    };
    if (kept.complete()) {
        // The frames of the first pass, with progress by their movie time as a reading would give it.
        const double total = double(kept.size()) * SnapshotDetector::tick;
        double lastReport = 0;
        kept.forEach(
            [&](const GrayFrame &frame) {
                const double t = double(k) * SnapshotDetector::tick; // this frame's time
                detect(frame);
                if (progress && total > 0 && t - lastReport >= kProgressStep) {
                    progress(0.45 + std::min(t / total, 1.0) * 0.45);
                    lastReport = t;
                }
            },
            cancel);
    } else {
        forEachTick(movie, detect,
                    [&](double fraction) {
                        if (progress)
                            progress(0.45 + fraction * 0.45);
                    },
                    cancel);
    }

    const std::vector<SnapshotDetector::Pick> picks = detector.finish();
    for (std::size_t i = written; i < picks.size(); ++i)
        writers.add(picks[i]);
    writers.finish();

    std::vector<BoardSnapshot> snapshots;
    snapshots.reserve(picks.size());
    for (std::size_t i = 0; i < picks.size(); ++i) {
        const auto it = stored.find(picks[i].frameIndex);
        const GrayFrame frame = it != stored.end() ? it->second : (lastTwo.empty() ? GrayFrame() : lastTwo.back());
        snapshots.push_back({picks[i].time, subfolder + QLatin1Char('/') + pictureName(i),
                             SnapshotDetector::blanked(frame, ignored)});
    }
    return snapshots;
}

} // namespace qs
