/*
 * Finds how long a movie plays, in seconds, from the cheapest source that gives a usable value.
 * readableSeconds asks the best audio stream's header, then the container's header, and only then
 * reads the packets through to the end. A result is either finite and positive or 0, so 0 means
 * that no length was found.
 */
#include "library/lecture_folders.h"

#include "platform/ffmpeg.h"

#include <cmath>

namespace qs::LectureFolders {
namespace {

double positiveOrZero(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

// Converts ticks of the stream's time base: 441000 ticks of 1/44100 second are 10 seconds. A
// missing stream or duration gives 0, which sends the caller on to its next source.
double streamSeconds(const AVStream *stream)
{
    if (!stream || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0)
        return 0;
    return positiveOrZero(static_cast<double>(stream->duration) * av_q2d(stream->time_base));
}

// For movies whose headers carry no duration at all: how far the packets reach.
double packetSeconds(AVFormatContext *format, int streamIndex)
{
    av::Packet packet = av::allocPacket();
    double furthest = 0;
    while (av_read_frame(format, packet.get()) >= 0) {
        const AVStream *stream = format->streams[packet->stream_index];
        if ((streamIndex < 0 || packet->stream_index == streamIndex) && packet->pts != AV_NOPTS_VALUE) {
            const int64_t startTime = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            // Packets need not come in order of pts, so the furthest end counts, not the last one.
            // With start 0 and time base 1/48000, pts 48000 and duration 1024 end at about 1.021
            // seconds.
            const double end = static_cast<double>(packet->pts - startTime + std::max<int64_t>(packet->duration, 0))
                * av_q2d(stream->time_base);
            if (std::isfinite(end) && end > furthest)
                furthest = end;
        }
        av_packet_unref(packet.get());
    }
    return furthest;
}

} // namespace

double readableSeconds(const QString &movie)
{
    av::installQuietLog();
    try {
        av::InputContext input = av::openInput(movie.toStdString());
        const int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (audio >= 0)
            if (const double s = streamSeconds(input->streams[audio]); s > 0)
                return s;
        if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
            if (const double s = positiveOrZero(static_cast<double>(input->duration) / AV_TIME_BASE); s > 0)
                return s;
        return positiveOrZero(packetSeconds(input.get(), audio));
    } catch (const QsError &) {
        return 0;
    }
}

} // namespace qs::LectureFolders
