/*
 * Turns an edited movie into an MP4 and draws single stills from it. In an export, one thread
 * reads source frames, three threads compose them, and the calling thread takes the pictures in
 * order, encodes them and lays the matching sound after each. ComposePipeline links these threads
 * and bounds how many frames are in flight, while AudioComposer decodes, trims and retimes sound
 * into a SoundSink, which the encoder implements. Output goes to a locked temporary file beside
 * the target and is renamed only after finish has written the trailer, so a failed or cancelled
 * export leaves the target as it was.
 */
#include "reels/video_export.h"

#include "platform/json.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace qs {

// ---- encoder

ExportEncoder::ExportEncoder(const QString &path, std::optional<QSize> video, bool audio)
    : sound_(av::allocFrame()), packet_(av::allocPacket())
{
    av::installQuietLog();
    const std::string file = path.toStdString();
    AVFormatContext *raw = nullptr;
    // The container is chosen from the file name's extension, so the path must end in one that
    // libavformat knows.
    av::check(avformat_alloc_output_context2(&raw, nullptr, nullptr, file.c_str()),
              "avformat_alloc_output_context2", av::Side::writing);
    output_.reset(raw);

    if (video) {
        const AVCodec *codec = avcodec_find_encoder_by_name("libx264");
        if (!codec)
            throw RenderError::exportFailed(QStringLiteral("This computer can't encode it."));
        videoCodec_.reset(avcodec_alloc_context3(codec));
        AVCodecContext *c = videoCodec_.get();
        // 4:2:0 colour has one chroma sample for 2 by 2 pixels, so an odd size is cut to the even
        // one below: 1081 becomes 1080.
        c->width = video->width() / 2 * 2;
        c->height = video->height() / 2 * 2;
        c->pix_fmt = AV_PIX_FMT_YUV420P;
        // One tick is one frame, which lets writePicture use a plain frame counter as the
        // timestamp.
        c->time_base = AVRational{1, VideoRenderer::framesPerSecond};
        c->framerate = AVRational{VideoRenderer::framesPerSecond, 1};
        // A key frame comes at least every two seconds, which bounds how far a player must decode
        // after a seek.
        c->gop_size = 2 * VideoRenderer::framesPerSecond;
        // These tags tell players how to read the colours. They must agree with the conversion in
        // picture(), which produces BT.709 in the limited range.
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_range = AVCOL_RANGE_MPEG;
        const VideoRenderer::FrameBudget::EncoderThreads threads =
            VideoRenderer::FrameBudget::encoderThreads(QSize(c->width, c->height), QThread::idealThreadCount());
        c->thread_count = threads.threads;
        // Containers such as MP4 keep the codec headers once, outside the packets. The encoder
        // must know this before it is opened, because opening it creates those headers.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        // Sliced threads divide one picture among the threads instead of working on several
        // pictures at once, so fewer frames are held inside the encoder.
        if (threads.slices)
            av_opt_set(c->priv_data, "x264-params", "sliced-threads=1", 0);
        av_opt_set(c->priv_data, "profile", "high", 0);
        av_opt_set(c->priv_data, "crf", "20", 0);
        av::check(avcodec_open2(c, codec, nullptr), "avcodec_open2", av::Side::writing);
        videoStream_ = avformat_new_stream(output_.get(), nullptr);
        // Copied after avcodec_open2, since only then does the context hold the headers that the
        // stream has to carry.
        av::check(avcodec_parameters_from_context(videoStream_->codecpar, c),
                  "avcodec_parameters_from_context", av::Side::writing);
        videoStream_->time_base = c->time_base;
        videoStream_->avg_frame_rate = c->framerate;
        // yuv420p planes, each row starting on 64 bytes, with room for the frame drawing past its end.
        const int chromaHeight = (c->height + 1) / 2;
        // FFALIGN rounds up to a multiple of 64, so 1081 would become 1088. The two chroma planes
        // have half the width and half the height, and all three planes lie one after another in a
        // single buffer at the offsets computed here.
        pictureLinesizes_[0] = FFALIGN(c->width + VideoRenderer::pictureRowSlack, 64);
        pictureLinesizes_[1] = pictureLinesizes_[2] = FFALIGN((c->width + 1) / 2 + VideoRenderer::pictureRowSlack, 64);
        pictureOffsets_[1] = size_t(pictureLinesizes_[0]) * size_t(c->height);
        pictureOffsets_[2] = pictureOffsets_[1] + size_t(pictureLinesizes_[1]) * size_t(chromaHeight);
        const size_t bytes = pictureOffsets_[2] + size_t(pictureLinesizes_[2]) * size_t(chromaHeight) + 64;
        // Pictures are recycled through a pool rather than allocated for each frame.
        // Uninitialising the pool only marks it for release: its memory stays until the last
        // picture still out has come back, so a picture may outlive the encoder's handle.
        pictures_.reset(av_buffer_pool_init(bytes, nullptr), [](AVBufferPool *pool) { av_buffer_pool_uninit(&pool); });
        if (!pictures_)
            throw av::AvError("av_buffer_pool_init", AVERROR(ENOMEM), av::Side::writing);
    }
    if (audio) {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec)
            throw RenderError::exportFailed(QStringLiteral("This computer can't encode it."));
        audioCodec_.reset(avcodec_alloc_context3(codec));
        AVCodecContext *c = audioCodec_.get();
        c->sample_fmt = AV_SAMPLE_FMT_FLTP;
        c->sample_rate = sampleRate;
        av_channel_layout_default(&c->ch_layout, 2);
        c->bit_rate = 160000;
        // One tick is one sample, so drainAudio can count timestamps in samples.
        c->time_base = AVRational{1, sampleRate};
        if (output_->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av::check(avcodec_open2(c, codec, nullptr), "avcodec_open2", av::Side::writing);
        audioStream_ = avformat_new_stream(output_.get(), nullptr);
        av::check(avcodec_parameters_from_context(audioStream_->codecpar, c),
                  "avcodec_parameters_from_context", av::Side::writing);
        audioStream_->time_base = c->time_base;
        // Callers write blocks of any length while the AAC encoder wants fixed ones; this queue
        // holds the difference. 4096 is only the starting size, as the queue grows when written
        // to.
        fifo_ = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096);
        if (!fifo_)
            throw av::AvError("av_audio_fifo_alloc", AVERROR(ENOMEM), av::Side::writing);
    }
    // A constructor that throws runs no destructor: the sound queue goes here.
    try {
        av::check(avio_open(&output_->pb, file.c_str(), AVIO_FLAG_WRITE), "avio_open", av::Side::writing);
        AVDictionary *options = nullptr;
        // With faststart the index is moved to the front of the file when the trailer is written,
        // so playback can begin before the whole file has been loaded.
        av_dict_set(&options, "movflags", "+faststart", 0);
        const int written = avformat_write_header(output_.get(), &options);
        // Writing the header leaves unused options in the dictionary. It is freed before the check
        // because the check may throw.
        av_dict_free(&options);
        av::check(written, "avformat_write_header", av::Side::writing);
    } catch (...) {
        if (fifo_)
            av_audio_fifo_free(fifo_);
        throw;
    }
}

ExportEncoder::~ExportEncoder()
{
    if (fifo_)
        av_audio_fifo_free(fifo_);
}

// Sends one frame and writes out all packets that are ready. Reading until EAGAIN leaves the
// encoder room for the next frame, so a send is not refused for a full queue. A null frame starts
// the drain: the encoder hands over what it still holds and ends with EOF, after which it takes no
// more frames.
void ExportEncoder::encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame)
{
    av::check(avcodec_send_frame(codec, frame), "avcodec_send_frame", av::Side::writing);
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet_.get());
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
            return;
        av::check(received, "avcodec_receive_packet", av::Side::writing);
        // The muxer may replace a stream's time base when the header is written, so packet times
        // are converted here. For example, a time of 3 in units of 1/30 s becomes 1536 in units of
        // 1/15360 s.
        av_packet_rescale_ts(packet_.get(), codec->time_base, stream->time_base);
        packet_->stream_index = stream->index;
        // The muxer takes over the packet's data and leaves the packet blank, so the same packet_
        // serves the next round. It also holds packets back to order sound and pictures by time,
        // which is why both streams should advance together.
        av::check(av_interleaved_write_frame(output_.get(), packet_.get()),
                  "av_interleaved_write_frame", av::Side::writing);
    }
}

// Gives an uninitialised picture of the encoded size, with the row lengths and plane offsets
// worked out in the constructor. It changes no member and takes its buffer from a thread-safe
// pool, so the composing threads may call it at the same time.
av::Frame ExportEncoder::blankPicture() const
{
    const AVCodecContext *c = videoCodec_.get();
    if (!c)
        throw av::AvError("blankPicture", AVERROR(EINVAL), av::Side::writing); // a movie of sound alone has no pictures
    av::Frame picture = av::allocFrame();
    picture->format = c->pix_fmt;
    picture->width = c->width;
    picture->height = c->height;
    picture->buf[0] = av_buffer_pool_get(pictures_.get()); // the frame owns it, and returns it to the pool
    if (!picture->buf[0])
        throw av::AvError("av_buffer_pool_get", AVERROR(ENOMEM), av::Side::writing);
    for (int p = 0; p < 3; ++p) {
        picture->data[p] = picture->buf[0]->data + pictureOffsets_[p];
        picture->linesize[p] = pictureLinesizes_[p];
    }
    return picture;
}

// Converts a drawn RGB image to the encoder's size and format. The scaler belongs to the caller
// because a scaling context must not be shared between threads; each composer passes its own.
av::Frame ExportEncoder::picture(const QImage &frame, av::Scaler &scaler) const
{
    // Both accepted formats lie in memory as B, G, R, A on a little-endian machine, which is what
    // AV_PIX_FMT_BGRA below expects. Other formats are converted first, and image keeps those
    // pixels alive until sws_scale is done.
    const QImage image = frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32
        ? frame
        : frame.convertToFormat(QImage::Format_RGB32);
    const AVCodecContext *c = videoCodec_.get();
    // The call either returns the context it was given or frees it and makes another one.
    // Ownership is therefore released before the call and taken back after it; keeping it in
    // scaler would free it twice.
    SwsContext *raw = sws_getCachedContext(scaler.release(), image.width(), image.height(), AV_PIX_FMT_BGRA, c->width,
                                           c->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!raw)
        throw av::AvError("sws_getCachedContext", AVERROR(EINVAL), av::Side::writing);
    scaler.reset(raw);
    // The source is full range (1) and the result limited range (0), both with BT.709
    // coefficients. Brightness 0 and 1 << 16 for contrast and saturation, which is 1.0 in 16.16
    // fixed point, leave the picture otherwise unchanged.
    sws_setColorspaceDetails(raw, sws_getCoefficients(SWS_CS_ITU709), 1, sws_getCoefficients(SWS_CS_ITU709), 0, 0,
                             1 << 16, 1 << 16);
    av::Frame picture = blankPicture();
    const uint8_t *src[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(raw, src, srcStride, 0, image.height(), picture->data, picture->linesize);
    return picture;
}

void ExportEncoder::writePicture(av::Frame picture)
{
    if (!videoCodec_)
        return;
    // Pictures are numbered in the order of the calls, so they must arrive in output order and
    // without gaps.
    picture->pts = frames_++;
    encode(videoCodec_.get(), videoStream_, picture.get());
}

void ExportEncoder::writeVideo(const QImage &frame)
{
    if (!videoCodec_)
        return;
    writePicture(picture(frame, scaler_));
}

// Moves sound from the queue to the encoder in blocks of its frame size. With 2500 samples queued
// and a size of 1024, two blocks go out and 452 samples stay. When all is set, those are sent too,
// filled up with 572 zeros.
void ExportEncoder::drainAudio(bool all)
{
    AVCodecContext *c = audioCodec_.get();
    const int size = c->frame_size > 0 ? c->frame_size : 1024;
    while (av_audio_fifo_size(fifo_) >= size || (all && av_audio_fifo_size(fifo_) > 0)) {
        // The encoder may still hold the buffer of the last block, so the frame drops its
        // reference and gets a new buffer instead of being overwritten.
        av_frame_unref(sound_.get());
        sound_->format = AV_SAMPLE_FMT_FLTP;
        sound_->sample_rate = sampleRate;
        av::check(av_channel_layout_copy(&sound_->ch_layout, &c->ch_layout),
                  "av_channel_layout_copy", av::Side::writing);
        sound_->nb_samples = size;
        av::check(av_frame_get_buffer(sound_.get(), 0), "av_frame_get_buffer", av::Side::writing);
        const int available = std::min(av_audio_fifo_size(fifo_), size);
        av_audio_fifo_read(fifo_, reinterpret_cast<void **>(sound_->data), available);
        for (int ch = 0; ch < 2; ++ch)
            std::fill(reinterpret_cast<float *>(sound_->data[ch]) + available,
                      reinterpret_cast<float *>(sound_->data[ch]) + size, 0.0f);
        sound_->pts = audioPts_;
        audioPts_ += size;
        encode(c, audioStream_, sound_.get());
    }
}

void ExportEncoder::writeAudio(const float *left, const float *right, int count)
{
    if (!audioCodec_ || count <= 0)
        return;
    void *planes[2] = {const_cast<float *>(left), const_cast<float *>(right)};
    if (av_audio_fifo_write(fifo_, planes, count) < count)
        throw av::AvError("av_audio_fifo_write", AVERROR(ENOMEM), av::Side::writing);
    // Samples count as written once they are queued, even if the encoder has not had them yet.
    // AudioComposerState places sound by the sink's count, so a sample must not be counted twice
    // or left out.
    samples_ += count;
    drainAudio(false);
}

void SoundSink::writeSilence(int64_t count)
{
    // One shared block of zeros is written in pieces: 10000 samples go out as 4096, 4096 and 1808.
    // A count of zero or less writes nothing, which callers use when the gap they compute has
    // already been passed.
    static const std::vector<float> zeros(4096, 0.0f);
    while (count > 0) {
        const int chunk = int(std::min<int64_t>(count, int64_t(zeros.size())));
        writeAudio(zeros.data(), zeros.data(), chunk);
        count -= chunk;
    }
}

void ExportEncoder::finish()
{
    if (finished_)
        return;
    // Set before the work, so a second call does nothing even when the first one threw halfway.
    finished_ = true;
    if (videoCodec_)
        encode(videoCodec_.get(), videoStream_, nullptr);
    if (audioCodec_) {
        // The rest of the queue has to go in before the null frame, because the encoder takes no
        // sound after that. Both encoders must be drained before the trailer, which closes the
        // index of packets.
        drainAudio(true);
        encode(audioCodec_.get(), audioStream_, nullptr);
    }
    av::check(av_write_trailer(output_.get()), "av_write_trailer", av::Side::writing);
    // Closing flushes the last buffered bytes, so a full disk may show only here; that is why the
    // result is checked.
    av::check(avio_closep(&output_->pb), "avio_closep", av::Side::writing);
}

// ---- sound of the edited video

namespace {

// Decodes the source sound as 48 kHz stereo planar floats with each sample's source time.
class AudioReader {
public:
    // Opens the movie and the decoder for its best sound stream, and throws if there is none. The
    // other streams are set to be discarded so that the demuxer need not hand out picture packets.
    explicit AudioReader(const QString &movie)
        : input_(av::openInput(movie.toStdString())), frame_(av::allocFrame()), packet_(av::allocPacket())
    {
        stream_ = av_find_best_stream(input_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        av::check(stream_, "av_find_best_stream");
        AVStream *stream = input_->streams[stream_];
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!codec)
            throw av::AvError("avcodec_find_decoder", AVERROR_DECODER_NOT_FOUND);
        decoder_.reset(avcodec_alloc_context3(codec));
        av::check(avcodec_parameters_to_context(decoder_.get(), stream->codecpar), "avcodec_parameters_to_context");
        decoder_->pkt_timebase = stream->time_base;
        av::check(avcodec_open2(decoder_.get(), codec, nullptr), "avcodec_open2");
        for (unsigned i = 0; i < input_->nb_streams; ++i)
            if (int(i) != stream_)
                input_->streams[i]->discard = AVDISCARD_ALL;
    }

    // Goes to a point at or before t, so the first block may start early and the caller has to
    // trim it. Flushing the decoder also lets it work again after it was drained, and dropping the
    // resampler keeps samples from before the jump out of the new sound.
    void seek(double t)
    {
        const AVRational base = input_->streams[stream_]->time_base;
        av::check(av_seek_frame(input_.get(), stream_, int64_t(std::floor(t / av_q2d(base))), AVSEEK_FLAG_BACKWARD),
                  "av_seek_frame");
        avcodec_flush_buffers(decoder_.get());
        resampler_.reset();
        ended_ = draining_ = false;
    }

    // The next block: its first sample's source time and the samples; false at the end.
    bool next(double &time, std::vector<float> &left, std::vector<float> &right)
    {
        // Asks the decoder for a frame first and feeds it a packet only when it answers EAGAIN.
        // One packet can give several frames or none, so the loop runs until there is a block or
        // the end. Damaged packets are passed over.
        for (;;) {
            if (ended_)
                return false;
            const int received = avcodec_receive_frame(decoder_.get(), frame_.get());
            if (received == 0) {
                convert(time, left, right);
                av_frame_unref(frame_.get());
                return true;
            }
            if (received == AVERROR_EOF) {
                ended_ = true;
                return false;
            }
            if (received == AVERROR_INVALIDDATA)
                continue;
            // A damaged movie ends where reading or decoding fails; the sound
            // before it is kept and silence follows.
            if (received != AVERROR(EAGAIN)) {
                ended_ = true;
                return false;
            }
            const int read = draining_ ? AVERROR_EOF : av_read_frame(input_.get(), packet_.get());
            if (read < 0) {
                if (draining_) {
                    ended_ = true;
                    return false;
                }
                // A failed read, at the end of the file or earlier, sends a null packet. The
                // decoder then gives up the frames it still holds, and its EOF ends the sound on a
                // later round.
                draining_ = true;
                avcodec_send_packet(decoder_.get(), nullptr);
                continue;
            }
            if (packet_->stream_index == stream_) {
                const int sent = avcodec_send_packet(decoder_.get(), packet_.get());
                if (sent < 0 && sent != AVERROR_INVALIDDATA) {
                    draining_ = true;
                    avcodec_send_packet(decoder_.get(), nullptr);
                }
            }
            av_packet_unref(packet_.get());
        }
    }

private:
    // Resamples the decoded frame into left and right and sets time in source seconds. Without any
    // timestamp the time is 0.
    void convert(double &time, std::vector<float> &left, std::vector<float> &right)
    {
        const AVRational base = input_->streams[stream_]->time_base;
        const int64_t pts = frame_->best_effort_timestamp != AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
        time = pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(base);
        // Built from the first frame after opening or seeking, because the frame itself tells the
        // real sample format, rate and channel layout.
        if (!resampler_) {
            AVChannelLayout stereo;
            av_channel_layout_default(&stereo, 2);
            SwrContext *raw = nullptr;
            av::check(swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLTP, ExportEncoder::sampleRate,
                                          &frame_->ch_layout, AVSampleFormat(frame_->format), frame_->sample_rate, 0,
                                          nullptr),
                      "swr_alloc_set_opts2");
            resampler_.reset(raw);
            av::check(swr_init(raw), "swr_init");
        }
        // This is an upper bound that includes samples held by the resampler. The vectors are
        // sized for it and then cut to what was made: 1024 samples at 44.1 kHz give about 1115 at
        // 48 kHz.
        const int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
        left.resize(size_t(std::max(capacity, 0)));
        right.resize(left.size());
        uint8_t *out[2] = {reinterpret_cast<uint8_t *>(left.data()), reinterpret_cast<uint8_t *>(right.data())};
        const int made = av::check(swr_convert(resampler_.get(), out, capacity,
                                               const_cast<const uint8_t **>(frame_->extended_data), frame_->nb_samples),
                                   "swr_convert");
        left.resize(size_t(made));
        right.resize(size_t(made));
    }

    av::InputContext input_;
    av::CodecContext decoder_;
    av::Resampler resampler_;
    av::Frame frame_;
    av::Packet packet_;
    int stream_ = -1;
    bool ended_ = false;
    bool draining_ = false;
};

// Changes the tempo of 48 kHz stereo sound, keeping its pitch.
class TempoFilter {
public:
    // Builds the graph: source, atempo chain, format filter, sink. The speed must be above 0,
    // since zero would stay below 0.5 for ever in the loop below. A filter serves a single
    // stretch, because it cannot take more sound after its end was signalled.
    explicit TempoFilter(double speed) : graph_(avfilter_graph_alloc()), frame_(av::allocFrame())
    {
        if (!graph_)
            throw av::AvError("avfilter_graph_alloc", AVERROR(ENOMEM));
        const QString source = QStringLiteral("sample_rate=%1:sample_fmt=fltp:channel_layout=stereo:time_base=1/%1")
                                   .arg(ExportEncoder::sampleRate);
        av::check(avfilter_graph_create_filter(&source_, avfilter_get_by_name("abuffer"), "in",
                                               source.toUtf8().constData(), nullptr, graph_.get()),
                  "avfilter_graph_create_filter");
        av::check(avfilter_graph_create_filter(&sink_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                               graph_.get()),
                  "avfilter_graph_create_filter");
        // One atempo takes 0.5 to 100; slower tempos are chained.
        QStringList chain;
        double rest = speed;
        // The factors multiply to the wanted speed: 0.2 gives atempo 0.5, leaving 0.4, then 0.5
        // again, leaving 0.8, and 0.5 × 0.5 × 0.8 is 0.2.
        while (rest < 0.5) {
            chain << QStringLiteral("atempo=0.5");
            rest /= 0.5;
        }
        while (rest > 100) {
            chain << QStringLiteral("atempo=100");
            rest /= 100;
        }
        // Seventeen digits carry a double through text without loss. The closing aformat
        // guarantees two float planes at the export rate, which push relies on when it casts the
        // data.
        chain << QStringLiteral("atempo=%1").arg(rest, 0, 'g', 17)
              << QStringLiteral("aformat=sample_fmts=fltp:channel_layouts=stereo:sample_rates=%1").arg(ExportEncoder::sampleRate);
        AVFilterInOut *outputs = avfilter_inout_alloc();
        AVFilterInOut *inputs = avfilter_inout_alloc();
        // The names are seen from outside the chain: the open output is that of the source filter
        // and feeds the chain's start, while the open input is the sink's and receives its end.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source_;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink_;
        const int parsed = avfilter_graph_parse_ptr(graph_.get(), chain.join(QLatin1Char(',')).toUtf8().constData(),
                                                    &inputs, &outputs, nullptr);
        // Parsing may leave unlinked ends in these lists, so they are freed whether or not it
        // worked, before the check can throw.
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        av::check(parsed, "avfilter_graph_parse_ptr");
        av::check(avfilter_graph_config(graph_.get(), nullptr), "avfilter_graph_config");
    }

    // Feeds samples (none: the end) and collects what comes out.
    void push(const float *left, const float *right, int count, std::vector<float> &outLeft,
              std::vector<float> &outRight)
    {
        // The filter holds samples back, so a push may return fewer than it was given, or none,
        // and the rest comes after the end is signalled. Results are appended; the caller clears
        // the vectors beforehand.
        if (count > 0) {
            av::Frame in = av::allocFrame();
            in->format = AV_SAMPLE_FMT_FLTP;
            in->sample_rate = ExportEncoder::sampleRate;
            av_channel_layout_default(&in->ch_layout, 2);
            in->nb_samples = count;
            in->pts = pts_;
            pts_ += count;
            av::check(av_frame_get_buffer(in.get(), 0), "av_frame_get_buffer");
            std::memcpy(in->data[0], left, size_t(count) * sizeof(float));
            std::memcpy(in->data[1], right, size_t(count) * sizeof(float));
            av::check(av_buffersrc_add_frame(source_, in.get()), "av_buffersrc_add_frame");
        } else {
            av::check(av_buffersrc_add_frame(source_, nullptr), "av_buffersrc_add_frame");
        }
        for (;;) {
            const int got = av_buffersink_get_frame(sink_, frame_.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            av::check(got, "av_buffersink_get_frame");
            const auto *l = reinterpret_cast<const float *>(frame_->data[0]);
            const auto *r = reinterpret_cast<const float *>(frame_->data[1]);
            outLeft.insert(outLeft.end(), l, l + frame_->nb_samples);
            outRight.insert(outRight.end(), r, r + frame_->nb_samples);
            av_frame_unref(frame_.get());
        }
    }

private:
    // Freeing the graph also frees the filters inside it, so source_ and sink_ are borrowed
    // pointers and are not freed on their own.
    struct GraphDeleter {
        void operator()(AVFilterGraph *g) const noexcept { avfilter_graph_free(&g); }
    };
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph_;
    AVFilterContext *source_ = nullptr;
    AVFilterContext *sink_ = nullptr;
    av::Frame frame_;
    int64_t pts_ = 0;
};

// Lays the sound of each kept stretch at its place on output time, sped up where
// the stretch is; every stretch ends on its own sample count, so nothing drifts.
} // namespace

class AudioComposerState {
public:
    // Composition may begin at a later output time than 0. The sink counts from 0 all the same, so
    // offset_ makes up the difference: a start of 2 s gives 96000 samples. Stretches that end by
    // then are dropped.
    AudioComposerState(const VideoRenderer::Prepared &prepared, double start)
        : duration_(prepared.duration), offset_(sampleAt(start))
    {
        if (prepared.source.hasAudio)
            reader_.emplace(prepared.movie);
        for (PlacedStretch stretch : prepared.stretches) {
            if (stretch.outputEnd() <= start)
                continue;
            if (stretch.outputStart < start && stretch.audioStart) {
                // Finds the source time heard at start. A stretch placed at 1 s from source second
                // 10 at double speed has, at a start of 3 s, reached source second 14. If its
                // sound has ended by then, the rest of the stretch is silent.
                const double from = stretch.sourceStart + (start - stretch.outputStart) * stretch.speed;
                if (from >= stretch.audioEnd)
                    stretch.audioStart.reset();
                else
                    stretch.audioStart = std::max(*stretch.audioStart, from);
            }
            stretches_.push_back(stretch);
        }
    }

    // Fills the sink with sound up to output time t, capped at the duration. Calls should come
    // with rising t, as the position in the current stretch is kept between them. A call may go
    // past t by the rest of a decoded block, but not past the end of the stretch being laid.
    void produceUntil(double t, SoundSink &sink)
    {
        // Presents the sink's count on the output timeline, so all positions below compare
        // directly with sampleAt. The silence helper goes through writeAudio and therefore reaches
        // the real sink too.
        struct Shifted : SoundSink {
            SoundSink &sink;
            int64_t offset;
            Shifted(SoundSink &sink, int64_t offset) : sink(sink), offset(offset) {}
            int64_t audioSamples() const override { return sink.audioSamples() + offset; }
            void writeAudio(const float *l, const float *r, int n) override { sink.writeAudio(l, r, n); }
        } encoder(sink, offset_);
        const int64_t want = sampleAt(std::min(t, duration_));
        while (encoder.audioSamples() < want) {
            if (index_ >= stretches_.size()) {
                encoder.writeSilence(want - encoder.audioSamples());
                return;
            }
            const PlacedStretch &stretch = stretches_[index_];
            const int64_t end = sampleAt(stretch.outputEnd());
            if (!stretch.audioStart || !reader_) {
                // Silence stops at the wanted time even in the middle of a stretch. If the stretch
                // is already behind, the count is zero or negative, nothing is written and the
                // index still moves on, so the loop makes progress.
                encoder.writeSilence(std::min(end, want) - encoder.audioSamples());
                if (encoder.audioSamples() >= end)
                    ++index_;
                continue;
            }
            // Done once for a stretch: seek the reader to its sound and give it a fresh tempo
            // filter. At speed 1 there is no filter and samples pass straight through.
            if (!started_) {
                started_ = true;
                finished_ = false;
                reader_->seek(*stretch.audioStart);
                tempo_.reset();
                if (stretch.speed != 1)
                    tempo_.emplace(stretch.speed);
                // Sound may begin later than the picture. For output start 2 s, source start 5 s,
                // sound from 5.5 s and speed 2, the sound belongs at 2.25 s, or sample 108000, and
                // silence fills the gap before it.
                const int64_t lead = sampleAt(stretch.outputStart + (*stretch.audioStart - stretch.sourceStart) / stretch.speed);
                if (lead > encoder.audioSamples())
                    encoder.writeSilence(lead - encoder.audioSamples());
            }
            if (!finished_)
                step(stretch, encoder, end);
            else {
                // Decoding and tempo change seldom give the exact sample count. Too little is
                // filled with silence here and too much is cut in deliver, so the next stretch
                // starts at its own sample whatever this one produced.
                if (encoder.audioSamples() < end)
                    encoder.writeSilence(end - encoder.audioSamples());
                started_ = false;
                ++index_;
            }
        }
    }

private:
    static int64_t sampleAt(double t) { return std::llround(t * ExportEncoder::sampleRate); }

    // Writes no more than fits before end. With room for 1000 samples and 1100 given, the last 100
    // are dropped; with no room the count is 0.
    void deliver(SoundSink &encoder, int64_t end, const float *l, const float *r, size_t count)
    {
        const int64_t room = end - encoder.audioSamples();
        const auto n = int(std::min<int64_t>(int64_t(count), std::max<int64_t>(room, 0)));
        encoder.writeAudio(l, r, n);
    }

    // Decodes one block of the stretch's sound.
    void step(const PlacedStretch &stretch, SoundSink &encoder, int64_t end)
    {
        // Cuts the block to the stretch's sound by source time. Say a block of 1024 samples starts
        // at 4.99 s and the sound runs from 5 s to 5.005 s: from is 480 and to is 720, so 240
        // samples are kept. A block wholly before the start keeps none, and a later step reads on.
        double time = 0;
        bool more = reader_->next(time, left_, right_);
        size_t from = 0;
        size_t to = left_.size();
        if (more) {
            const double rate = ExportEncoder::sampleRate;
            const double first = time;
            const double last = time + double(left_.size()) / rate;
            // Blocks come in time order, so one that starts at or after the end means the sound is
            // over. It is treated like the end of the file, which also flushes the tempo filter.
            if (first >= stretch.audioEnd)
                more = false, to = from;
            else {
                if (first < *stretch.audioStart)
                    from = std::min(size_t(std::max<int64_t>(std::llround((*stretch.audioStart - first) * rate), 0)),
                                    left_.size());
                if (last > stretch.audioEnd)
                    to = std::max(from, std::min(left_.size(), size_t(std::llround((stretch.audioEnd - first) * rate))));
            }
        } else {
            // When next returns false, the vector may still hold the previous block, so the range
            // is emptied to keep it from being played twice.
            to = from;
        }
        const size_t count = to - from;
        if (tempo_) {
            outLeft_.clear();
            outRight_.clear();
            if (count > 0)
                tempo_->push(left_.data() + from, right_.data() + from, int(count), outLeft_, outRight_);
            // Signals the end even when this block added nothing, since the filter still holds the
            // tail of the earlier ones.
            if (!more)
                tempo_->push(nullptr, nullptr, 0, outLeft_, outRight_);
            deliver(encoder, end, outLeft_.data(), outRight_.data(), outLeft_.size());
        } else if (count > 0) {
            deliver(encoder, end, left_.data() + from, right_.data() + from, count);
        }
        // Stops as soon as the stretch is full, although the source may have more; produceUntil
        // then moves on to the next one.
        if (!more || encoder.audioSamples() >= end)
            finished_ = true;
    }

    double duration_ = 0;
    int64_t offset_ = 0;
    std::vector<PlacedStretch> stretches_;
    std::optional<AudioReader> reader_;
    std::optional<TempoFilter> tempo_;
    // The stretch being laid. While started_ is set, the reader and tempo filter belong to it;
    // finished_ has a meaning only during that time and says that no more will be decoded for it.
    size_t index_ = 0;
    bool started_ = false;
    bool finished_ = false;
    std::vector<float> left_, right_, outLeft_, outRight_;
};

AudioComposer::AudioComposer(const VideoRenderer::Prepared &prepared, double start)
    : state_(std::make_unique<AudioComposerState>(prepared, start))
{
}

// Defined here because the unique_ptr can delete AudioComposerState only where that type is
// complete.
AudioComposer::~AudioComposer() = default;

void AudioComposer::produceUntil(double t, SoundSink &sink) { state_->produceUntil(t, sink); }

namespace {

// Source frames are read in order on one thread, composed on several and taken
// by the encoder in order. At most window frames are between reading and
// taking; the first failure of any stage is kept for the encoder to throw.
class ComposePipeline {
public:
    struct Job {
        int64_t n = 0;
        av::Frame source;
    };

    // The window must be at least 1, as frame numbers are taken modulo its size.
    explicit ComposePipeline(size_t window) : results_(window) {}

    // Reader: waits until frame n may be read; false once stopped or failed.
    bool waitForRoom(int64_t n, const std::stop_token &stop)
    {
        std::unique_lock guard(lock_);
        // Keeps two frames in flight from sharing a slot. With a window of 8 and 5 pictures taken,
        // frames up to 12 may be read; frame 13 uses the slot of frame 5 + 0 and waits until that
        // one is gone.
        return room_.wait(guard, stop, [&] { return failed() || n < taken_ + int64_t(results_.size()); }) && !failed();
    }
    void submit(Job job)
    {
        std::lock_guard guard(lock_);
        jobs_.push_back(std::move(job));
        work_.notify_one();
    }
    void endOfJobs()
    {
        std::lock_guard guard(lock_);
        noMoreJobs_ = true;
        // All composers are woken, since each of them has to see that no job will follow. Jobs
        // still queued are handed out first.
        work_.notify_all();
    }

    // Composer: the next frame to compose; none once all are handed out, on failure or stop.
    std::optional<Job> nextJob(const std::stop_token &stop)
    {
        std::unique_lock guard(lock_);
        if (!work_.wait(guard, stop, [&] { return failed() || !jobs_.empty() || noMoreJobs_; }) || failed()
            || jobs_.empty())
            return std::nullopt;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        return job;
    }
    void deliver(int64_t n, av::Frame picture)
    {
        std::lock_guard guard(lock_);
        // Composers finish in any order, and the slot puts the picture back in its place. The
        // encoder waits only for number taken_, so a later picture needs no wake-up: when its turn
        // comes, take finds the slot filled.
        results_[size_t(n) % results_.size()] = std::move(picture);
        if (n == taken_)
            composed_.notify_one();
    }

    // Any stage: keeps the first failure and wakes everyone.
    void fail(std::exception_ptr error)
    {
        std::lock_guard guard(lock_);
        // Later failures are often results of the first and are dropped. Everyone is woken because
        // a thread waiting for room, work or a picture might otherwise wait for ever.
        if (!error_)
            error_ = std::move(error);
        room_.notify_all();
        work_.notify_all();
        composed_.notify_all();
    }

    // Encoder: picture n, in order; throws a stage's failure.
    av::Frame take(int64_t n)
    {
        std::unique_lock guard(lock_);
        av::Frame &slot = results_[size_t(n) % results_.size()];
        // Must be called with n equal to taken_, that is 0, 1, 2 and so on, because deliver
        // signals only for that picture. A failure is thrown even when picture n is ready.
        composed_.wait(guard, [&] { return failed() || slot; });
        if (error_)
            std::rethrow_exception(error_);
        // The move has to leave the slot empty, as a filled slot is what marks a picture as ready.
        // Raising taken_ then lets the reader use the slot for frame n plus the window.
        av::Frame picture = std::move(slot);
        taken_ = n + 1;
        room_.notify_one();
        return picture;
    }

private:
    // Call it only with lock_ held, because error_ is written by other threads.
    bool failed() const { return bool(error_); }

    std::mutex lock_;
    std::condition_variable_any room_;     // the reader waits here
    std::condition_variable_any work_;     // the composers
    std::condition_variable_any composed_; // the encoder
    std::deque<Job> jobs_;
    std::vector<av::Frame> results_; // picture n at n % window
    int64_t taken_ = 0;              // pictures taken by the encoder
    bool noMoreJobs_ = false;
    std::exception_ptr error_;
};

// An export writes "." + a UUID + ".mp4" beside its target and holds an
// advisory lock on it until the file is renamed into place or removed. The
// kernel drops the lock of a killed process, so such a file that nobody holds
// is a leftover.
bool isExportTemporary(const QString &name)
{
    // The whole name must match and hex digits count only in upper case, so exportVideo has to
    // build its names in exactly this form for leftovers to be found.
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.mp4$"));
    return pattern.match(name).hasMatch();
}

// Between creating its file and locking it an export holds no lock: files
// younger than this are left alone.
constexpr qint64 kLeftoverSeconds = 10;

void removeLeftoverTemporaries(const QDir &folder)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Names that begin with a dot count as hidden and would not be listed without the Hidden flag.
    const QFileInfoList files = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : files) {
        // A file dated in the future has a negative age and is left alone as well.
        if (info.isSymLink() || !isExportTemporary(info.fileName())
            || info.lastModified().secsTo(now) < kLeftoverSeconds)
            continue;
        const QByteArray path = QFile::encodeName(info.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Getting the lock without waiting shows that no running export holds the file. It is
        // removed while the lock is held, and closing the descriptor afterwards releases it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// The lock a running export holds on its temporary file; none when the file
// cannot be made (the encoder then reports why it cannot write there). The file
// becomes the exported movie, so it takes the permissions the umask gives.
class TemporaryLock {
public:
    // O_EXCL makes sure the file is new. The encoder later opens the same file by its path; the
    // lock belongs to this descriptor and stays in force until it is closed.
    explicit TemporaryLock(const QString &path)
        : fd_(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX | LOCK_NB);
    }
    ~TemporaryLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time, by when its number could belong to
    // another file.
    TemporaryLock(const TemporaryLock &) = delete;
    TemporaryLock &operator=(const TemporaryLock &) = delete;

private:
    int fd_;
};

} // namespace

// ---- stills and export

namespace VideoRenderer {

int64_t frameCount(double duration)
{
    // A started frame counts as a whole one: at 30 frames a second 2.01 s is 60.3 and gives 61.
    // The small subtraction keeps rounding noise just above 60 from adding a frame, and even an
    // empty duration yields one.
    return std::max<int64_t>(1, int64_t(std::ceil(duration * framesPerSecond - 1e-6)));
}

QImage still(const QString &movie, const RenderPlan &plan, double t)
{
    const Prepared prepared = prepare(movie, plan);
    VideoFrameReader reader(movie);
    FrameScaler scaler;
    // The frame is a reference handed out by the reader, so the reader has to live until drawing
    // is done.
    const AVFrame &frame = reader.frameAt(prepared.sourceTime(t));
    return draw(frame, t, prepared.plan, prepared.renderSize, *prepared.overlays, scaler);
}

double exportVideo(const QString &movie, const RenderPlan &plan, const QString &target,
                   const std::function<void(double)> &progress, const CancelToken &cancel)
{
    const Prepared prepared = prepare(movie, plan);
    const QFileInfo targetInfo(target);
    removeLeftoverTemporaries(targetInfo.absoluteDir());
    const QString temporary = targetInfo.absoluteDir().filePath(
        QLatin1Char('.') + uuidText(QUuid::createUuid()) + QStringLiteral(".mp4"));
    // Declared before cleanup and so destroyed after it: on failure the file is removed while
    // still locked.
    const TemporaryLock lock(temporary);
    int64_t written = 0;

    std::atomic<double> done{0};
    std::jthread reporter;
    if (progress) {
        // Calls progress from its own thread, not the caller's, about every 200 ms. The wait is
        // cut into 10 ms sleeps so that a stop request takes effect quickly.
        reporter = std::jthread([&done, &progress](std::stop_token stop) {
            using namespace std::chrono_literals;
            while (!stop.stop_requested()) {
                progress(done.load());
                for (int i = 0; i < 20 && !stop.stop_requested(); ++i)
                    std::this_thread::sleep_for(10ms);
            }
        });
    }
    // Runs on every way out. It stops the reporter while the values it refers to still exist, then
    // removes the temporary file; after a successful rename there is nothing left under that name.
    struct Cleanup {
        std::jthread &reporter;
        QString path;
        ~Cleanup()
        {
            if (reporter.joinable()) {
                reporter.request_stop();
                reporter.join();
            }
            std::remove(path.toLocal8Bit().constData());
        }
    } cleanup{reporter, temporary};

    try {
        // The order of declarations here matters. Threads are destroyed, and so joined, before the
        // pipeline and encoder they use, also when the loop below throws.
        ExportEncoder encoder(temporary, prepared.renderSize, prepared.source.hasAudio);
        std::optional<AudioComposer> sound;
        if (prepared.source.hasAudio)
            sound.emplace(prepared);
        const int64_t frames = frameCount(prepared.duration);
        // Composing a frame takes a fraction of encoding one; a few threads keep up.
        constexpr int composers = 3;

        // At most 8 frames with three composers: one in work and one waiting for each, and two to
        // spare. Large pictures may lower this through composeWindow.
        ComposePipeline pipeline(size_t(std::min(2 * composers + 2, FrameBudget::composeWindow(prepared.renderSize))));
        std::jthread reading([&](std::stop_token stop) {
            try {
                // Opened inside the thread, so decoding stays on one thread and a failure to open
                // goes through the pipeline to the encoder.
                VideoFrameReader reader(movie);
                for (int64_t n = 0; n < frames && pipeline.waitForRoom(n, stop); ++n) {
                    const AVFrame &frame = reader.frameAt(prepared.sourceTime(double(n) / framesPerSecond));
                    av::Frame source(av_frame_clone(&frame)); // a new reference to the decoder's picture
                    if (!source)
                        throw av::AvError("av_frame_clone", AVERROR(ENOMEM));
                    pipeline.submit({n, std::move(source)});
                }
            } catch (...) {
                pipeline.fail(std::current_exception());
            }
            pipeline.endOfJobs();
        });
        std::vector<std::jthread> composing;
        for (int k = 0; k < composers; ++k)
            composing.emplace_back([&](std::stop_token stop) {
                try {
                    // Each composer has its own scalers, which keep state between frames and so
                    // are not shared.
                    FrameScaler scaler;
                    av::Scaler converter;
                    while (auto job = pipeline.nextJob(stop)) {
                        const double t = double(job->n) / framesPerSecond;
                        av::Frame picture = encoder.blankPicture();
                        // Draws straight into the encoder's planes where that is possible.
                        // Otherwise the frame is drawn as an RGB image and converted, at the cost
                        // of an extra pass.
                        if (!drawPicture(*job->source, t, prepared.plan, prepared.renderSize, *prepared.overlays,
                                         scaler, *picture))
                            picture = encoder.picture(draw(*job->source, t, prepared.plan, prepared.renderSize,
                                                           *prepared.overlays, scaler),
                                                      converter);
                        pipeline.deliver(job->n, std::move(picture));
                    }
                } catch (...) {
                    pipeline.fail(std::current_exception());
                }
            });

        for (int64_t n = 0; n < frames; ++n) {
            cancel.throwIfCancelled();
            encoder.writePicture(pipeline.take(n));
            // Sound is laid up to the end of the frame just written, so neither stream runs far
            // ahead and the muxer has little to hold back.
            if (sound)
                sound->produceUntil(double(n + 1) / framesPerSecond, encoder);
            // Stays just below 1, because 1.0 is reported only once the file is in place.
            done.store(double(n + 1) / double(frames) * 0.999);
        }
        if (sound)
            sound->produceUntil(prepared.duration, encoder);
        cancel.throwIfCancelled();
        encoder.finish();
        written = encoder.videoFrames();
    } catch (const av::AvError &error) {
        // Cancellation is checked first, so a user who cancelled does not see a failure that
        // happened at the same moment.
        cancel.throwIfCancelled();
        throw RenderError::exportFailed(error.message(), error.detail());
    } catch (const RenderError &) {
        cancel.throwIfCancelled();
        throw;
    }
    cancel.throwIfCancelled();
    // The encoder is already closed here. Both names are in one folder, so the rename replaces an
    // existing target in a single step and no half-written movie appears under that name.
    if (std::rename(temporary.toLocal8Bit().constData(), target.toLocal8Bit().constData()) != 0)
        throw FileError::fromErrno(errno, target);
    // The reporter is joined before the last call, so progress is not run by two threads at once
    // and no lower value follows 1.0.
    if (reporter.joinable()) {
        reporter.request_stop();
        reporter.join();
    }
    if (progress)
        progress(1.0);
    // The length comes from the frames written, so it may exceed the plan's duration by part of a
    // frame: 61 frames at 30 a second are about 2.033 s.
    return double(written) / framesPerSecond;
}

} // namespace VideoRenderer

} // namespace qs
