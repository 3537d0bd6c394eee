#pragma once

#include "movie_decoder_test_support.h"
#include "platform/ffmpeg.h"

#include <QString>

#include <cmath>
#include <optional>
#include <vector>

// Reading back the sound of a movie, for the tests of its timing.
namespace soundtest {

constexpr double kRate = 48000;

// The movie's sound, decoded, from video time 0.
inline std::vector<float> decodeSound(const QString &path)
{
    std::vector<float> out;
    std::optional<movietest::StreamDecoder> opened = movietest::openDecoder(path, AVMEDIA_TYPE_AUDIO);
    if (!opened)
        return out;
    qs::av::InputContext &input = opened->input;
    const int index = opened->index;
    const AVStream *stream = opened->stream;
    qs::av::CodecContext &decoder = opened->decoder;
    qs::av::Packet packet = qs::av::allocPacket();
    qs::av::Frame frame = qs::av::allocFrame();
    const auto take = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            if (out.empty() && frame->pts != AV_NOPTS_VALUE)
                out.resize(std::size_t(std::max<std::int64_t>(
                    av_rescale_q(frame->pts, stream->time_base, AVRational{1, 48000}), 0)));
            const auto *samples = reinterpret_cast<const float *>(frame->data[0]);
            out.insert(out.end(), samples, samples + frame->nb_samples);
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(decoder.get(), packet.get());
        take();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    take();
    return out;
}

inline double rms(const std::vector<float> &s, std::size_t from, std::size_t n)
{
    double sum = 0;
    for (std::size_t i = from; i < from + n && i < s.size(); ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(n));
}

// Stretches of the sound between from and to seconds that fall silent: runs of
// 1-ms windows whose level is below a third of the tone's quieter level.
struct Gap {
    double at = 0;
    double length = 0;
};
inline std::vector<Gap> silentGaps(const std::vector<float> &s, double from, double to, double quietRms)
{
    std::vector<Gap> gaps;
    const std::size_t window = 48;
    std::optional<std::size_t> start;
    for (std::size_t i = std::size_t(from * kRate); i + window <= std::size_t(to * kRate) && i + window <= s.size();
         i += window / 4) {
        const bool silent = rms(s, i, window) < quietRms / 3;
        if (silent && !start)
            start = i;
        if (!silent && start) {
            gaps.push_back({double(*start) / kRate, double(i - *start) / kRate});
            start.reset();
        }
    }
    return gaps;
}

} // namespace soundtest
