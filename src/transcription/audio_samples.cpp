/*
 * Decodes all audio tracks of a movie and mixes them into one mono sample vector. load opens the
 * file, sets up a Track per audio stream and feeds it packets through decode, which hands each
 * frame to convert for resampling. When the packets end, decoders and resamplers are drained, in
 * that order, and mix lines the tracks up by their start times. Damage ends a track or the reading
 * early, and an error is raised for it only if no samples came out at all.
 */
#include "transcription/audio_samples.h"

#include "platform/atomic_file.h"
#include "platform/ffmpeg.h"
#include "transcription/whisper_service_error.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace qs::AudioSamples {

namespace {

using Kind = WhisperServiceError::Kind;

[[noreturn]] void fail(Kind kind) { throw WhisperServiceError(kind); }

// One audio track: its decoder, its resampler to 16 kHz mono float, and the
// samples it has given so far.
struct Track {
    int streamIndex = -1;
    AVRational timeBase{0, 1};
    av::CodecContext decoder;
    av::Resampler resampler;
    AVChannelLayout frameLayout{}; // as the decoder gives it, to notice changes
    int inRate = 0;
    int inFormat = -1;
    // Start of the first converted frame in seconds, empty until there is one; mix places the
    // track by it.
    std::optional<double> firstSeconds;
    std::vector<float> samples;

    Track() = default;
    // The destructor releases frameLayout, which may own memory, so a copy would release it twice.
    Track(const Track &) = delete;
    Track &operator=(const Track &) = delete;
    ~Track() { av_channel_layout_uninit(&frameLayout); }
};

// Drains what the resampler still holds into the track.
void flushResampler(Track &track)
{
    // No frame was ever converted, so nothing is held back.
    if (!track.resampler)
        return;
    for (;;) {
        // The extra 256 keeps the room above zero, so a result of 0 can only mean that the
        // resampler is empty, not that there was no space.
        const int room = std::max(swr_get_out_samples(track.resampler.get(), 0), 0) + 256;
        const size_t at = track.samples.size();
        track.samples.resize(at + size_t(room));
        auto *out = reinterpret_cast<uint8_t *>(track.samples.data() + at);
        const int got = swr_convert(track.resampler.get(), &out, room, nullptr, 0);
        if (got < 0)
            fail(Kind::unreadable);
        track.samples.resize(at + size_t(got));
        if (got == 0)
            return;
    }
}

// Remembers the frame's own layout rather than the default put in its place below. Otherwise
// convert would find a difference at every frame without a channel order and rebuild the resampler
// each time.
void makeResampler(Track &track, const AVFrame &frame)
{
    av_channel_layout_uninit(&track.frameLayout);
    if (av_channel_layout_copy(&track.frameLayout, &frame.ch_layout) < 0)
        fail(Kind::unreadable);
    track.inRate = frame.sample_rate;
    track.inFormat = frame.format;

    // A layout without channel order is taken as the usual one for its channel count.
    AVChannelLayout in{};
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&in, frame.ch_layout.nb_channels);
    else if (av_channel_layout_copy(&in, &frame.ch_layout) < 0)
        fail(Kind::unreadable);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    SwrContext *raw = nullptr;
    const int made = swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kSampleRate, &in,
                                         AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    // The track takes the context before the result is checked, so it has an owner when fail
    // throws.
    track.resampler.reset(raw);
    if (made < 0 || !raw || swr_init(raw) < 0)
        fail(Kind::unreadable);
}

void convert(Track &track, const AVFrame &frame)
{
    // A frame without a rate or channels holds nothing that can be heard.
    if (frame.nb_samples <= 0 || frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0)
        return;
    const bool changed = !track.resampler || frame.sample_rate != track.inRate || frame.format != track.inFormat
        || av_channel_layout_compare(&frame.ch_layout, &track.frameLayout) != 0;
    if (changed) {
        // The old resampler still holds the tail of the sound before the change. It must come out
        // first, both to be kept and to stay in order.
        flushResampler(track);
        makeResampler(track, frame);
    }
    // Only the first usable frame sets the start: a timestamp of 22050 in units of 1/44100 gives
    // 0.5 s. Without a timestamp the track counts as starting at 0.
    if (!track.firstSeconds) {
        const int64_t pts = frame.best_effort_timestamp;
        track.firstSeconds = pts == AV_NOPTS_VALUE ? 0.0 : double(pts) * av_q2d(track.timeBase);
    }
    // This is an upper bound, so the vector is grown to it and cut back to what really came.
    // Samples the resampler holds back arrive with a later frame or in flushResampler.
    const int room = swr_get_out_samples(track.resampler.get(), frame.nb_samples);
    if (room < 0)
        fail(Kind::unreadable);
    const size_t at = track.samples.size();
    track.samples.resize(at + size_t(room));
    auto *out = reinterpret_cast<uint8_t *>(track.samples.data() + at);
    const int got = swr_convert(track.resampler.get(), &out, room,
                                const_cast<const uint8_t **>(frame.extended_data), frame.nb_samples);
    if (got < 0)
        fail(Kind::unreadable);
    track.samples.resize(at + size_t(got));
}

// Sends one packet (or the flush when packet is null) and converts every frame
// it yields. A damaged packet gives nothing; false when the decoder fails
// otherwise, which ends the track's sound there.
bool decode(Track &track, const AVPacket *packet, AVFrame &frame)
{
    // After end of stream or invalid data the loop still runs, to collect frames that are already
    // decoded. Each successful call empties the decoder, which leaves it ready to take the next
    // packet.
    const int sent = avcodec_send_packet(track.decoder.get(), packet);
    if (sent < 0 && sent != AVERROR_EOF && sent != AVERROR_INVALIDDATA)
        return false;
    for (;;) {
        const int got = avcodec_receive_frame(track.decoder.get(), &frame);
        // EAGAIN means that the decoder wants another packet, and end of file that the flush is
        // finished.
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            return true;
        if (got == AVERROR_INVALIDDATA)
            continue;
        if (got < 0)
            return false;
        convert(track, frame);
        av_frame_unref(&frame);
    }
}

// Adds the tracks sample by sample without scaling, each shifted by its delay against the earliest
// one that has sound. With starts at 0.5 s and 0.75 s, the second track begins at sample 4000.
std::vector<float> mix(std::vector<std::unique_ptr<Track>> &tracks)
{
    // A single track is moved out without a shift, whatever its start time.
    if (tracks.size() == 1)
        return std::move(tracks.front()->samples);
    double earliest = std::numeric_limits<double>::infinity();
    for (const auto &t : tracks)
        if (t->firstSeconds && !t->samples.empty())
            earliest = std::min(earliest, *t->firstSeconds);
    std::vector<float> mixed;
    for (const auto &track : tracks) {
        const Track &t = *track;
        if (t.samples.empty())
            continue;
        const double lead = t.firstSeconds ? *t.firstSeconds - earliest : 0.0;
        const size_t offset = lead > 0 ? size_t(std::llround(lead * kSampleRate)) : 0;
        if (mixed.size() < offset + t.samples.size())
            mixed.resize(offset + t.samples.size(), 0.0f);
        for (size_t i = 0; i < t.samples.size(); ++i)
            mixed[offset + i] += t.samples[i];
    }
    return mixed;
}

} // namespace

std::vector<float> load(const QString &movie, const CancelToken &cancel)
{
    av::InputContext input;
    try {
        input = av::openInput(QFile::encodeName(movie).toStdString());
    } catch (const av::AvError &) {
        fail(Kind::unreadable);
    }

    std::vector<std::unique_ptr<Track>> tracks;
    // Maps a stream index to a place in tracks, with -1 for streams that are not read. A movie
    // with video, audio, audio gives -1, 0, 1.
    std::vector<int> trackOfStream(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        // Only the sound is read, so damage to the picture alone doesn't end it.
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) {
            input->streams[i]->discard = AVDISCARD_ALL;
            continue;
        }
        const AVCodec *codec = avcodec_find_decoder(stream->codecpar->codec_id);
        // One audio track without a decoder fails the whole load; it is not silently left out of
        // the mix.
        if (!codec)
            fail(Kind::unreadable);
        auto track = std::make_unique<Track>();
        track->streamIndex = int(i);
        track->timeBase = stream->time_base;
        track->decoder.reset(avcodec_alloc_context3(codec));
        if (!track->decoder)
            throw av::AvError("avcodec_alloc_context3", AVERROR(ENOMEM));
        if (avcodec_parameters_to_context(track->decoder.get(), stream->codecpar) < 0)
            fail(Kind::unreadable);
        track->decoder->pkt_timebase = stream->time_base;
        if (avcodec_open2(track->decoder.get(), codec, nullptr) < 0)
            fail(Kind::unreadable);
        // Must come before the push_back, while the size is still the new track's index.
        trackOfStream[i] = int(tracks.size());
        tracks.push_back(std::move(track));
    }
    if (tracks.empty())
        fail(Kind::noSound);

    // A damaged movie (cut off, overwritten) ends where reading or decoding
    // fails: what came before is kept.
    av::Packet packet = av::allocPacket();
    av::Frame frame = av::allocFrame();
    bool damaged = false;
    // A track whose decoder failed gets no more packets, while the other tracks go on.
    std::vector<bool> stopped(tracks.size(), false);
    for (;;) {
        cancel.throwIfCancelled();
        const int read = av_read_frame(input.get(), packet.get());
        if (read == AVERROR_EOF)
            break;
        if (read < 0) {
            damaged = true;
            break;
        }
        const int index = packet->stream_index;
        // Some FFmpeg demuxers add streams while reading, and the map covers only those present
        // when it was made.
        if (index >= 0 && size_t(index) < trackOfStream.size() && trackOfStream[size_t(index)] >= 0) {
            const auto t = size_t(trackOfStream[size_t(index)]);
            if (!stopped[t] && !decode(*tracks[t], packet.get(), *frame))
                stopped[t] = damaged = true;
        }
        av_packet_unref(packet.get());
    }
    for (size_t t = 0; t < tracks.size(); ++t) {
        // The null packet makes the decoder give out the frames it has delayed. A stopped decoder
        // is skipped, but its resampler is still drained below.
        if (!stopped[t] && !decode(*tracks[t], nullptr, *frame))
            damaged = true;
        flushResampler(*tracks[t]);
    }

    // A track that announces a length but gives nothing was lost to damage.
    for (const auto &track : tracks) {
        const AVStream *stream = input->streams[track->streamIndex];
        damaged = damaged || (stream->duration != AV_NOPTS_VALUE && stream->duration > 0);
    }
    std::vector<float> samples = mix(tracks);
    // The damaged flag matters only here, so a broken movie that gave some sound still loads. With
    // no samples it tells a lost sound from one that was never there.
    if (samples.empty())
        fail(damaged ? Kind::unreadable : Kind::noSound);
    return samples;
}

} // namespace qs::AudioSamples
