#pragma once

#include "platform/ffmpeg.h"

#include <QString>

#include <optional>

// Reading back what a movie holds, for the tests of the writer and the recorder.
namespace movietest {

// The movie's best stream of one kind and its decoder, open.
struct StreamDecoder {
    qs::av::InputContext input;
    int index = -1;
    const AVStream *stream = nullptr;
    qs::av::CodecContext decoder;
};

// Nothing when the movie has no stream of that kind.
inline std::optional<StreamDecoder> openDecoder(const QString &path, AVMediaType type)
{
    StreamDecoder d;
    d.input = qs::av::openInput(path.toStdString());
    d.index = av_find_best_stream(d.input.get(), type, -1, -1, nullptr, 0);
    if (d.index < 0)
        return std::nullopt;
    d.stream = d.input->streams[d.index];
    const AVCodec *codec = avcodec_find_decoder(d.stream->codecpar->codec_id);
    d.decoder.reset(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(d.decoder.get(), d.stream->codecpar);
    d.decoder->pkt_timebase = d.stream->time_base;
    qs::av::check(avcodec_open2(d.decoder.get(), codec, nullptr), "avcodec_open2");
    return d;
}

} // namespace movietest
