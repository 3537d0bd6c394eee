#pragma once

#include "platform/qs_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

// Ownership of FFmpeg handles: one stateless deleter and one alias per type.
// FFmpeg's frees take a pointer to the pointer; the deleters call them on a copy.
namespace qs::av {

struct FormatInputDeleter {
    void operator()(AVFormatContext *c) const noexcept { avformat_close_input(&c); }
};
struct FormatOutputDeleter {
    void operator()(AVFormatContext *c) const noexcept
    {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext *c) const noexcept { avcodec_free_context(&c); }
};
struct FrameDeleter {
    void operator()(AVFrame *f) const noexcept { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket *p) const noexcept { av_packet_free(&p); }
};
struct SwsDeleter {
    void operator()(SwsContext *s) const noexcept { sws_freeContext(s); }
};
struct SwrDeleter {
    void operator()(SwrContext *s) const noexcept { swr_free(&s); }
};

using InputContext = std::unique_ptr<AVFormatContext, FormatInputDeleter>;
using OutputContext = std::unique_ptr<AVFormatContext, FormatOutputDeleter>;
using CodecContext = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Scaler = std::unique_ptr<SwsContext, SwsDeleter>;
using Resampler = std::unique_ptr<SwrContext, SwrDeleter>;

// Whether a failed call was reading a movie or writing one; it decides the
// sentence a person reads.
enum class Side { reading, writing };

// A failure inside FFmpeg: a sentence of this app, with the call and FFmpeg's
// own text kept as the detail.
class AvError : public QsError {
public:
    AvError(const char *call, int code, Side side = Side::reading);
    int code() const noexcept { return code_; }

private:
    int code_;
};

std::string errorText(int code);

// The sentence for a failed FFmpeg call: the file system's own trouble when
// the code says so (out of space, read-only, not allowed), else that the video
// couldn't be read or written.
QString plainText(int code, Side side);

// Throws AvError when code is negative; returns it otherwise.
inline int check(int code, const char *call, Side side = Side::reading)
{
    if (code < 0)
        throw AvError(call, code, side);
    return code;
}

Frame allocFrame();
Packet allocPacket();

// Opens a QuickTime or MPEG-4 movie file for reading and finds its streams.
// Only the file itself is read: no other demuxer is tried and nothing the
// file names is opened. Throws AvError ("The video couldn't be read.").
InputContext openInput(const std::string &path);

// The clockwise rotation in degrees, a multiple of 90, that shows a video
// stream upright by its display matrix; 0 without one.
double displayRotation(const AVStream *stream);

// Silences FFmpeg's own logging, once per process: nothing is logged but what
// the system logs itself.
void installQuietLog();

} // namespace qs::av
