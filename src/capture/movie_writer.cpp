#include "capture/movie_writer.h"

#include "capture/movie_writer_picture.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <QFile>
#include <QFileInfo>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace qs {
namespace {

constexpr AVRational kTimeBase{1, MovieWriter::timeScale};
constexpr int kAudioBitRate = 96000;
constexpr int kExpectedFrameRate = 30;
constexpr std::int64_t kFragmentMicroseconds = 10'000'000;
// A frame is made a key frame a few frame intervals before the limit: the
// capture's next turn, with a frame or a repeat, may come late on a busy machine.
constexpr double kKeyFrameDue = MovieWriter::keyFrameSeconds - 3 * MovieWriter::frameInterval;
// Gaps this short in the sound (from drawing its count towards the clock) hold
// the last sample instead of falling silent.
constexpr std::int64_t kHeldSoundGap = 4;
constexpr int kLargestSide = 8192;
// x265 speed preset: real time with room to spare for 2560 × 1440 at 30 fps.
constexpr const char *kVideoPreset = "ultrafast";
constexpr int kConversionThreads = 4;
constexpr int kLargeBlock = 64;
constexpr int kPictureAlign = 64;

int usableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(CPU_COUNT(&set), 1);
    return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

// Pictures in flight at once. Left to itself the encoder takes one here, which
// leaves most processors idle with only the rows of one picture to share out;
// this follows the encoder's own table for row-parallel encoding instead.
int frameThreads(int processors)
{
    return processors >= 16 ? 4 : processors >= 8 ? 3 : processors >= 4 ? 2 : 1;
}

std::int64_t ticks(double seconds)
{
    return std::llround(seconds * MovieWriter::timeScale);
}

// The sentence for a failed FFmpeg call while writing (a full disk, a
// read-only folder); FFmpeg's own text is not for people.
QString avText(int code)
{
    return av::plainText(code, av::Side::writing);
}

bool isSupportedSound(const AVFrame &buffer)
{
    const auto format = static_cast<AVSampleFormat>(buffer.format);
    const bool knownFormat = format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P
        || format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP;
    return knownFormat && buffer.nb_samples > 0 && buffer.sample_rate == MovieWriter::timeScale
        && buffer.ch_layout.nb_channels == 1 && buffer.data[0];
}

// Converts with the BT.709 matrix, the one players assume for HD pictures.
void useHdColours(SwsContext *scaler, AVPixelFormat source)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(source);
    const bool rgb = desc && (desc->flags & AV_PIX_FMT_FLAG_RGB);
    const int *bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // Screen pixels in RGB are full range; YUV screen frames come in video range.
    sws_setColorspaceDetails(scaler, rgb ? sws_getCoefficients(SWS_CS_DEFAULT) : bt709, rgb ? 1 : 0, bt709, 0,
                             0, 1 << 16, 1 << 16);
}

// Converts and scales the frames that the screen conversion doesn't take.
av::Scaler makeScaler(int sourceWidth, int sourceHeight, AVPixelFormat source, int width, int height)
{
    av::Scaler scaler(sws_alloc_context());
    if (!scaler)
        throw QsError(QStringLiteral("The picture converter couldn't be made."));
    SwsContext *s = scaler.get();
    av_opt_set_int(s, "srcw", sourceWidth, 0);
    av_opt_set_int(s, "srch", sourceHeight, 0);
    av_opt_set_int(s, "src_format", source, 0);
    av_opt_set_int(s, "dstw", width, 0);
    av_opt_set_int(s, "dsth", height, 0);
    av_opt_set_int(s, "dst_format", AV_PIX_FMT_YUV420P, 0);
    av_opt_set_int(s, "sws_flags", SWS_BILINEAR, 0);
    av_opt_set_int(s, "threads", kConversionThreads, 0);
    if (sws_init_context(s, nullptr, nullptr) < 0)
        throw QsError(QStringLiteral("This picture format can't be converted."));
    useHdColours(s, source);
    return scaler;
}

} // namespace

MovieWriter::Failure MovieWriter::Failure::cannotWrite(const QString &text)
{
    return Failure(Kind::cannotWrite, QStringLiteral("The video couldn't be saved. ") + text);
}

MovieWriter::Failure MovieWriter::Failure::nothingRecorded()
{
    return Failure(Kind::nothingRecorded, QStringLiteral("No picture arrived, so nothing was saved."));
}

std::int64_t MovieWriter::bitRate(int width, int height)
{
    const double product = static_cast<double>(static_cast<std::int64_t>(width) * height);
    return std::max<std::int64_t>(2'000'000, static_cast<std::int64_t>(product * 30 * 0.04));
}

// The file, its encoders and the thread that feeds them. Frames and buffers
// wait in one queue in arrival order; the writer's thread only queues.
class MovieEncoder {
public:
    enum class Status { writing, completed, failed, cancelled };

    static std::unique_ptr<MovieEncoder> open(const QString &path, int width, int height, bool audio,
                                              MovieWriter::Options options);
    ~MovieEncoder();

    Status status() const { return status_.load(); }
    bool hasAudio() const { return audioCodec_ != nullptr; }
    bool videoReady() const;
    bool audioReady() const;
    bool appendVideo(const AVFrame &frame, std::int64_t pts, bool key);
    bool appendAudio(const AVFrame &buffer, std::int64_t pts);
    // Encodes what is queued, ends both tracks at end (ticks) and closes the
    // file. True when the file is complete.
    bool finish(std::int64_t end);
    // Stops without completing the file and removes it.
    void cancel();
    QString errorText() const;
    void fail(const QString &text);

private:
    struct Item {
        av::Frame frame;
        std::int64_t pts = 0;
        bool video = true;
        bool key = false;
    };
    enum class Ending { none, finish, cancel };

    MovieEncoder() = default;
    bool enqueue(const AVFrame &source, std::int64_t pts, bool video, bool key);
    void run();
    void failWithCurrentError();
    void encodeVideo(AVFrame &picture, std::int64_t pts, bool key);
    void encodeSound(const AVFrame &buffer, std::int64_t pts);
    void encodeSoundFrames(std::int64_t limit, bool last);
    void send(AVCodecContext *codec, AVStream *stream, const AVFrame *frame);
    void writeVideoPacket(av::Packet packet);
    void complete();
    void stopThread(Ending ending);

    QString path_;
    int width_ = 0;
    int height_ = 0;
    MovieWriter::Options options_;
    av::OutputContext format_;
    av::CodecContext videoCodec_;
    av::CodecContext audioCodec_;
    AVStream *videoStream_ = nullptr; // owned by format_
    AVStream *audioStream_ = nullptr; // owned by format_

    // Encoder thread state.
    av::Frame soundFrame_;
    av::Packet packet_;
    av::Packet pendingVideo_; // held back until the next one gives its duration
    std::int64_t lastVideoPts_ = -1;
    std::vector<float> samples_;   // sound not yet encoded
    std::size_t samplesRead_ = 0;  // samples_ before this index are encoded
    std::int64_t firstSample_ = 0; // sample index of samples_[samplesRead_]
    std::int64_t soundShift_ = 0;  // the encoder's priming, in samples
    std::int64_t end_ = 0;

    mutable std::mutex mutex_; // guards everything below
    std::condition_variable wake_;
    std::deque<Item> queue_;
    int queuedVideo_ = 0;
    int queuedSound_ = 0;
    Ending ending_ = Ending::none;
    QString error_;
    std::atomic<Status> status_{Status::writing};

    std::thread thread_;
};

std::unique_ptr<MovieEncoder> MovieEncoder::open(const QString &path, int width, int height, bool audio,
                                                 MovieWriter::Options options)
{
    av::installQuietLog();
    if (QFileInfo::exists(path))
        throw FileError(QStringLiteral("A file with the recording's name is already there."),
                        path + QStringLiteral(": already exists"));

    std::unique_ptr<MovieEncoder> e(new MovieEncoder);
    e->path_ = path;
    e->width_ = width;
    e->height_ = height;
    e->options_ = options;
    e->packet_ = av::allocPacket();
    const QByteArray file = QFile::encodeName(path);

    AVFormatContext *rawFormat = nullptr;
    const int allocated = avformat_alloc_output_context2(&rawFormat, nullptr, "mov", file.constData());
    e->format_.reset(rawFormat);
    if (allocated < 0 || !rawFormat)
        throw MovieWriter::Failure::cannotWrite(avText(allocated));
    AVFormatContext *format = e->format_.get();
    const bool globalHeader = format->oformat->flags & AVFMT_GLOBALHEADER;

    const bool sizeOk = width >= 2 && height >= 2 && width % 2 == 0 && height % 2 == 0 && width <= kLargestSide
        && height <= kLargestSide;
    const AVCodec *hevc = avcodec_find_encoder_by_name("libx265");
    const auto unsupportedSize = [] {
        return MovieWriter::Failure::cannotWrite(QStringLiteral("This video size isn't supported."));
    };
    if (!sizeOk || !hevc)
        throw unsupportedSize();
    e->videoCodec_.reset(avcodec_alloc_context3(hevc));
    AVCodecContext *video = e->videoCodec_.get();
    if (!video)
        throw unsupportedSize();
    video->width = width;
    video->height = height;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = kTimeBase;
    video->framerate = AVRational{kExpectedFrameRate, 1};
    video->bit_rate = MovieWriter::bitRate(width, height);
    video->gop_size = static_cast<int>(kExpectedFrameRate * MovieWriter::keyFrameSeconds);
    video->max_b_frames = 0;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    if (globalHeader)
        video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video->priv_data, "preset", kVideoPreset, 0);
    av_opt_set(video->priv_data, "forced-idr", "1", 0);
    // Large coding blocks suit screen pictures, which are mostly still (the
    // encoder takes them for pictures of at least one block). Its thread pool
    // matches the processors this process may use.
    const int processors = usableProcessors();
    QString params = QStringLiteral("log-level=none:open-gop=0:repeat-headers=0:pools=%1:frame-threads=%2")
                         .arg(processors)
                         .arg(frameThreads(processors));
    if (width >= kLargeBlock && height >= kLargeBlock)
        params += QStringLiteral(":ctu=%1").arg(kLargeBlock);
    const QByteArray x265Params = params.toLatin1();
    av_opt_set(video->priv_data, "x265-params", x265Params.constData(), 0);
    if (avcodec_open2(video, hevc, nullptr) < 0)
        throw unsupportedSize();

    e->videoStream_ = avformat_new_stream(format, nullptr);
    if (!e->videoStream_ || avcodec_parameters_from_context(e->videoStream_->codecpar, video) < 0)
        throw unsupportedSize();
    e->videoStream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    e->videoStream_->time_base = kTimeBase;
    e->videoStream_->avg_frame_rate = video->framerate;

    if (audio) {
        const auto noAudio = [] {
            return MovieWriter::Failure::cannotWrite(QStringLiteral("Audio couldn't be added."));
        };
        const AVCodec *aac = avcodec_find_encoder_by_name("aac");
        if (!aac)
            throw noAudio();
        e->audioCodec_.reset(avcodec_alloc_context3(aac));
        AVCodecContext *sound = e->audioCodec_.get();
        if (!sound)
            throw noAudio();
        sound->sample_fmt = AV_SAMPLE_FMT_FLTP;
        sound->sample_rate = MovieWriter::timeScale;
        sound->ch_layout = AV_CHANNEL_LAYOUT_MONO;
        sound->bit_rate = kAudioBitRate;
        sound->time_base = kTimeBase;
        if (globalHeader)
            sound->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(sound, aac, nullptr) < 0)
            throw noAudio();
        e->audioStream_ = avformat_new_stream(format, nullptr);
        if (!e->audioStream_ || avcodec_parameters_from_context(e->audioStream_->codecpar, sound) < 0)
            throw noAudio();
        e->audioStream_->time_base = kTimeBase;
        e->soundShift_ = sound->initial_padding;
        e->soundFrame_ = av::allocFrame();
        e->soundFrame_->format = AV_SAMPLE_FMT_FLTP;
        e->soundFrame_->sample_rate = sound->sample_rate;
        e->soundFrame_->nb_samples = sound->frame_size;
        if (av_channel_layout_copy(&e->soundFrame_->ch_layout, &sound->ch_layout) < 0
            || av_frame_get_buffer(e->soundFrame_.get(), 0) < 0)
            throw noAudio();
    }

    if (const int opened = avio_open(&format->pb, file.constData(), AVIO_FLAG_WRITE); opened < 0)
        throw FileError(avText(opened),
                        QStringLiteral("%1: %2").arg(path, QString::fromStdString(av::errorText(opened))));
    // From here on a failure leaves a file behind that must go again.
    try {
        // Every fragment is pushed to disk as soon as the muxer cuts it.
        format->flush_packets = 1;
        AVDictionary *raw = nullptr;
        av_dict_set(&raw, "movflags", "+empty_moov", 0);
        av_dict_set_int(&raw, "frag_duration", kFragmentMicroseconds, 0);
        av_dict_set_int(&raw, "video_track_timescale", MovieWriter::timeScale, 0);
        const int written = avformat_write_header(format, &raw);
        av_dict_free(&raw);
        if (written < 0)
            throw MovieWriter::Failure::cannotWrite(avText(written));
    } catch (...) {
        e->format_.reset();
        QFile::remove(path);
        throw;
    }
    e->thread_ = std::thread([raw = e.get()] { raw->run(); });
    return e;
}

MovieEncoder::~MovieEncoder()
{
    if (thread_.joinable())
        stopThread(Ending::cancel);
}

bool MovieEncoder::videoReady() const
{
    std::lock_guard lock(mutex_);
    return queuedVideo_ < options_.videoQueueCapacity;
}

bool MovieEncoder::audioReady() const
{
    std::lock_guard lock(mutex_);
    return audioCodec_ && queuedSound_ < options_.audioQueueCapacity;
}

bool MovieEncoder::appendVideo(const AVFrame &frame, std::int64_t pts, bool key)
{
    return enqueue(frame, pts, true, key);
}

bool MovieEncoder::appendAudio(const AVFrame &buffer, std::int64_t pts)
{
    return audioCodec_ && enqueue(buffer, pts, false, false);
}

bool MovieEncoder::enqueue(const AVFrame &source, std::int64_t pts, bool video, bool key)
{
    if (status() != Status::writing)
        return false;
    // A new reference to the caller's buffers, or a copy when they aren't
    // reference-counted.
    av::Frame copy(av_frame_alloc());
    if (!copy || av_frame_ref(copy.get(), &source) < 0)
        return false;
    std::lock_guard lock(mutex_);
    if (ending_ != Ending::none)
        return false;
    queue_.push_back(Item{std::move(copy), pts, video, key});
    ++(video ? queuedVideo_ : queuedSound_);
    wake_.notify_one();
    return true;
}

QString MovieEncoder::errorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

void MovieEncoder::fail(const QString &text)
{
    {
        std::lock_guard lock(mutex_);
        if (error_.isEmpty())
            error_ = text;
    }
    status_ = Status::failed;
}

// Records the error being handled as the writer's failure, as a sentence.
void MovieEncoder::failWithCurrentError()
{
    try {
        throw;
    } catch (const av::AvError &e) {
        fail(avText(e.code()));
    } catch (const QsError &e) {
        fail(e.message());
    } catch (const std::exception &) {
        fail(QStringLiteral("The file couldn't be written."));
    }
}

void MovieEncoder::run()
{
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return !queue_.empty() || ending_ != Ending::none; });
            if (ending_ == Ending::cancel || queue_.empty())
                break;
            item = std::move(queue_.front());
            queue_.pop_front();
            --(item.video ? queuedVideo_ : queuedSound_);
        }
        if (status() != Status::writing)
            continue;
        try {
            if (item.video)
                encodeVideo(*item.frame, item.pts, item.key);
            else
                encodeSound(*item.frame, item.pts);
        } catch (...) {
            failWithCurrentError();
        }
    }
    bool finishing = false;
    {
        std::lock_guard lock(mutex_);
        finishing = ending_ == Ending::finish;
    }
    if (finishing && status() == Status::writing) {
        try {
            complete();
        } catch (...) {
            failWithCurrentError();
        }
    }
}

// picture is the queue's own reference to a movie-sized YUV420P picture; the
// encoder copies its pixels in.
void MovieEncoder::encodeVideo(AVFrame &picture, std::int64_t pts, bool key)
{
    if (picture.format != AV_PIX_FMT_YUV420P || picture.width != width_ || picture.height != height_)
        throw QsError(QStringLiteral("This picture format can't be converted."));
    // Frames are stamped strictly later than the one before.
    pts = std::max(pts, lastVideoPts_ + 1);
    lastVideoPts_ = pts;
    picture.pts = pts;
    picture.pict_type = key ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    send(videoCodec_.get(), videoStream_, &picture);
}

void MovieEncoder::encodeSound(const AVFrame &buffer, std::int64_t pts)
{
    // Sound is laid end to end on the video time line: a gap before a buffer
    // becomes silence (a very short one holds the last sample), and what
    // overlaps the sound already laid is dropped, so the track stays in step
    // with the picture. The encoder's priming plays first, in place of the
    // line's first samples.
    pts -= soundShift_;
    std::int64_t next = firstSample_ + static_cast<std::int64_t>(samples_.size() - samplesRead_);
    const int frameSize = audioCodec_->frame_size;
    const int skip = static_cast<int>(std::clamp<std::int64_t>(next - pts, 0, buffer.nb_samples));
    if (pts > next && pts - next <= kHeldSoundGap && samples_.size() > samplesRead_) {
        samples_.insert(samples_.end(), static_cast<std::size_t>(pts - next), samples_.back());
        next = pts;
    }
    while (pts > next) {
        const std::int64_t silence = std::min<std::int64_t>(pts - next, frameSize);
        samples_.insert(samples_.end(), static_cast<std::size_t>(silence), 0.0f);
        next += silence;
        encodeSoundFrames(next, false);
    }
    const auto format = static_cast<AVSampleFormat>(buffer.format);
    const int count = buffer.nb_samples;
    if (format == AV_SAMPLE_FMT_S16 || format == AV_SAMPLE_FMT_S16P) {
        const auto *in = reinterpret_cast<const std::int16_t *>(buffer.data[0]);
        for (int i = skip; i < count; ++i)
            samples_.push_back(static_cast<float>(in[i]) / 32768.0f);
    } else {
        const auto *in = reinterpret_cast<const float *>(buffer.data[0]);
        samples_.insert(samples_.end(), in + skip, in + count);
    }
    encodeSoundFrames(std::numeric_limits<std::int64_t>::max(), false);
}

// Encodes whole encoder frames of the waiting sound up to sample index limit;
// with last, also the short rest.
void MovieEncoder::encodeSoundFrames(std::int64_t limit, bool last)
{
    const int frameSize = audioCodec_->frame_size;
    for (;;) {
        const std::int64_t waiting = static_cast<std::int64_t>(samples_.size() - samplesRead_);
        const std::int64_t usable = std::min(waiting, std::max<std::int64_t>(limit - firstSample_, 0));
        if (usable <= 0 || (usable < frameSize && !last))
            break;
        const int n = static_cast<int>(std::min<std::int64_t>(usable, frameSize));
        av::check(av_frame_make_writable(soundFrame_.get()), "av_frame_make_writable");
        soundFrame_->nb_samples = n;
        std::memcpy(soundFrame_->data[0], samples_.data() + samplesRead_, sizeof(float) * n);
        // Stamped so that the first packet, priming included, starts at 0.
        soundFrame_->pts = firstSample_ + soundShift_;
        send(audioCodec_.get(), audioStream_, soundFrame_.get());
        samplesRead_ += n;
        firstSample_ += n;
    }
    if (samplesRead_ > (1u << 16)) {
        samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(samplesRead_));
        samplesRead_ = 0;
    }
}

// Sends one frame (null flushes) and passes every packet that comes out on.
void MovieEncoder::send(AVCodecContext *codec, AVStream *stream, const AVFrame *frame)
{
    const int sent = avcodec_send_frame(codec, frame);
    if (sent < 0 && sent != AVERROR_EOF)
        av::check(sent, "avcodec_send_frame");
    for (;;) {
        av::Packet packet = av::allocPacket();
        const int received = avcodec_receive_packet(codec, packet.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        av::check(received, "avcodec_receive_packet");
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        if (stream == videoStream_) {
            writeVideoPacket(std::move(packet));
        } else {
            // The muxer takes over the packet's data and leaves it blank.
            av::check(av_interleaved_write_frame(format_.get(), packet.get()), "av_interleaved_write_frame");
        }
    }
}

// Variable frame times: a frame lasts until the next one, the last one until
// the end of the movie, so each packet waits for its successor.
void MovieEncoder::writeVideoPacket(av::Packet packet)
{
    if (pendingVideo_) {
        pendingVideo_->duration = std::max<std::int64_t>(packet->pts - pendingVideo_->pts, 1);
        av::check(av_interleaved_write_frame(format_.get(), pendingVideo_.get()), "av_interleaved_write_frame");
    }
    pendingVideo_ = std::move(packet);
}

void MovieEncoder::complete()
{
    if (audioCodec_) {
        encodeSoundFrames(end_ - soundShift_, true);
        send(audioCodec_.get(), audioStream_, nullptr);
    }
    send(videoCodec_.get(), videoStream_, nullptr);
    if (pendingVideo_) {
        const std::int64_t end = av_rescale_q(end_, kTimeBase, videoStream_->time_base);
        pendingVideo_->duration = std::max<std::int64_t>(end - pendingVideo_->pts, 1);
        av::check(av_interleaved_write_frame(format_.get(), pendingVideo_.get()), "av_interleaved_write_frame");
        pendingVideo_.reset();
    }
    av::check(av_write_trailer(format_.get()), "av_write_trailer");
    av::check(avio_closep(&format_->pb), "avio_closep");
    status_ = Status::completed;
}

void MovieEncoder::stopThread(Ending ending)
{
    {
        std::lock_guard lock(mutex_);
        ending_ = ending;
    }
    wake_.notify_one();
    thread_.join();
}

bool MovieEncoder::finish(std::int64_t end)
{
    end_ = end; // published to the encoder thread by the lock below
    {
        std::lock_guard lock(mutex_);
        ending_ = Ending::finish;
    }
    wake_.notify_one();
    thread_.join();
    format_.reset();
    return status() == Status::completed;
}

void MovieEncoder::cancel()
{
    if (thread_.joinable())
        stopThread(Ending::cancel);
    format_.reset();
    QFile::remove(path_);
    status_ = Status::cancelled;
}

// The writer.

std::unique_ptr<MovieWriter> MovieWriter::create(const QString &path, int width, int height, bool includesAudio,
                                                 Options options)
{
    return std::unique_ptr<MovieWriter>(
        new MovieWriter(MovieEncoder::open(path, width, height, includesAudio, options), width, height));
}

MovieWriter::MovieWriter(std::unique_ptr<MovieEncoder> encoder, int width, int height)
    : encoder_(std::move(encoder)), width_(width), height_(height)
{
    const int size = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, kPictureAlign);
    pictures_.reset(size > 0 ? av_buffer_pool_init(static_cast<std::size_t>(size), nullptr) : nullptr);
    if (!pictures_) {
        encoder_->cancel();
        throw Failure::cannotWrite(QStringLiteral("This video size isn't supported."));
    }
}

void MovieWriter::PoolDeleter::operator()(AVBufferPool *pool) const noexcept
{
    av_buffer_pool_uninit(&pool);
}

// The movie's own picture of a frame: a reference to a movie-sized YUV420P
// frame, else a conversion into a pooled picture. Throws a QsError.
av::Frame MovieWriter::makePicture(const AVFrame &frame)
{
    const auto cannotKeep = [] { return QsError(QStringLiteral("The picture couldn't be kept.")); };
    if (frame.format == AV_PIX_FMT_YUV420P && frame.width == width_ && frame.height == height_) {
        av::Frame copy(av_frame_alloc());
        if (!copy || av_frame_ref(copy.get(), &frame) < 0)
            throw cannotKeep();
        return copy;
    }
    av::Frame picture = av::allocFrame();
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width_;
    picture->height = height_;
    picture->buf[0] = av_buffer_pool_get(pictures_.get());
    if (!picture->buf[0])
        throw cannotKeep();
    av::check(av_image_fill_arrays(picture->data, picture->linesize, picture->buf[0]->data, AV_PIX_FMT_YUV420P,
                                   width_, height_, kPictureAlign),
              "av_image_fill_arrays");
    if (convertScreenPicture(frame, *picture))
        return picture;
    const auto format = static_cast<AVPixelFormat>(frame.format);
    if (!scaler_ || frame.width != scaledWidth_ || frame.height != scaledHeight_ || format != scaledFormat_) {
        scaler_ = makeScaler(frame.width, frame.height, format, width_, height_);
        scaledWidth_ = frame.width;
        scaledHeight_ = frame.height;
        scaledFormat_ = format;
    }
    av::check(sws_scale_frame(scaler_.get(), picture.get(), &frame), "sws_scale_frame");
    return picture;
}

MovieWriter::~MovieWriter()
{
    // A writer dropped without finish() leaves a complete movie of what it
    // wrote, or no file at all when it wrote no picture.
    if (!encoder_ || encoder_->status() != MovieEncoder::Status::writing)
        return;
    if (lastVideoTime_ < 0)
        encoder_->cancel();
    else
        encoder_->finish(ticks(lastVideoTime_ + 1.0 / 30.0));
}

// The held picture is converted once, when it is first written; a frame that
// is only held (dropped, or arriving in a pause) waits as a reference.
const AVFrame *MovieWriter::heldPicture()
{
    if (!heldFrame_ && heldSource_) {
        av::Frame source = std::move(heldSource_);
        heldFrame_ = convert(*source);
    }
    return heldFrame_.get();
}

av::Frame MovieWriter::convert(const AVFrame &frame)
{
    try {
        return makePicture(frame);
    } catch (const av::AvError &e) {
        encoder_->fail(avText(e.code()));
    } catch (const QsError &e) {
        encoder_->fail(e.message());
    }
    return nullptr;
}

void MovieWriter::write(double videoTime)
{
    if (encoder_->status() != MovieEncoder::Status::writing || videoTime <= lastVideoTime_)
        return;
    // (A repeat put exactly at the due time must not miss it by a rounding.)
    const bool isKey = lastKeyTime_ < 0 || videoTime - lastKeyTime_ >= kKeyFrameDue - 1e-6;
    // A full queue drops pictures, but never a due key frame: the queue grows
    // by at most one picture per key-frame interval.
    if (!isKey && !encoder_->videoReady()) {
        ++droppedFrames_;
        return;
    }
    const AVFrame *picture = heldPicture();
    if (picture && encoder_->appendVideo(*picture, ticks(videoTime), isKey)) {
        lastVideoTime_ = videoTime;
        if (isKey)
            lastKeyTime_ = videoTime;
    }
}

void MovieWriter::appendVideo(const AVFrame &frame, double hostTime)
{
    timeline_.start(hostTime);
    if (encoder_->status() != MovieEncoder::Status::writing)
        return;
    heldFrame_.reset();
    heldSource_.reset();
    const auto t = timeline_.videoTime(hostTime);
    if (t && *t > lastVideoTime_ && encoder_->videoReady()) {
        // Written now: converted straight from the caller's pixels.
        heldFrame_ = convert(frame);
    } else {
        av::Frame source(av_frame_alloc());
        if (source && av_frame_ref(source.get(), &frame) >= 0)
            heldSource_ = std::move(source);
    }
    if (t)
        write(*t);
}

void MovieWriter::appendAudio(const AVFrame &buffer, double hostTime)
{
    if (!encoder_->hasAudio() || !isSupportedSound(buffer))
        return;
    const double placed = soundClock_.place(hostTime, buffer.nb_samples);
    if (encoder_->status() != MovieEncoder::Status::writing || !encoder_->audioReady())
        return;
    const auto v = timeline_.videoTime(placed);
    if (!v)
        return;
    // The clock places a buffer after the sound so far, or before its end when
    // the sound ran ahead of the picture: the overlap is then dropped.
    const std::int64_t start = std::max<std::int64_t>(ticks(*v), 0);
    encoder_->appendAudio(buffer, start);
}

void MovieWriter::keepAlive(double hostTime)
{
    if (!holdsFrame())
        return;
    if (const auto t = timeline_.videoTime(hostTime); t && *t - lastVideoTime_ >= 1.0)
        write(*t);
}

void MovieWriter::keepKeyFrames(double hostTime)
{
    if (!holdsFrame() || lastKeyTime_ < 0)
        return;
    const auto t = timeline_.videoTime(hostTime);
    if (!t || *t - lastKeyTime_ < kKeyFrameDue)
        return;
    // A turn that comes late still puts the repeat in time: the held picture
    // is the screen as it was until now.
    const double at = std::max(std::min(*t, lastKeyTime_ + kKeyFrameDue), lastVideoTime_ + frameInterval / 2);
    if (at <= *t)
        write(at);
}

void MovieWriter::pause(double hostTime)
{
    if (holdsFrame())
        if (const auto t = timeline_.videoTime(hostTime))
            write(*t);
    timeline_.pause(hostTime);
}

void MovieWriter::resume(double hostTime)
{
    timeline_.resume(hostTime);
    if (holdsFrame())
        if (const auto t = timeline_.videoTime(hostTime))
            write(std::max(*t, lastVideoTime_ + 1.0 / 600.0));
}

double MovieWriter::finish(double hostTime)
{
    const double d = timeline_.duration(hostTime);
    timeline_.stop(hostTime);
    if (lastVideoTime_ < 0) {
        encoder_->cancel();
        throw Failure::nothingRecorded();
    }
    if (holdsFrame() && lastVideoTime_ < d - 1.0 / 30.0)
        write(d - 1.0 / 30.0);
    heldFrame_.reset();
    heldSource_.reset();
    const double end = std::max(d, lastVideoTime_);
    if (!encoder_->finish(ticks(end)))
        throw Failure::cannotWrite(encoder_->errorText());
    return d;
}

std::optional<QString> MovieWriter::failureReason() const
{
    if (encoder_->status() != MovieEncoder::Status::failed)
        return std::nullopt;
    const QString text = encoder_->errorText();
    return text.isEmpty() ? QStringLiteral("Unknown error.") : text;
}

av::Frame makeAudioBuffer(std::span<const std::int16_t> samples)
{
    av::Frame frame = av::allocFrame();
    frame->format = AV_SAMPLE_FMT_S16;
    frame->sample_rate = MovieWriter::timeScale;
    frame->nb_samples = static_cast<int>(samples.size());
    frame->ch_layout = AV_CHANNEL_LAYOUT_MONO;
    av::check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    if (!samples.empty())
        std::memcpy(frame->data[0], samples.data(), samples.size_bytes());
    return frame;
}

} // namespace qs
