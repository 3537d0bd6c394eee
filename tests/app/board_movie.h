/*
 * Writes the synthetic movie that the damage tests cut up. Each pass of the loop redraws one
 * reused frame and hands the writer 0.1 s of picture and then 0.1 s of tone, both stamped with the
 * same time.
 */
#pragma once

#include "capture/movie_writer.h"

#include <QString>

#include <cmath>
#include <cstring>
#include <vector>

namespace appstest {

// A white board on which a black bar is written every 5 s from 2.2 s, with a
// steady tone, recorded by the movie writer as the recorder does.
inline void writeBoardMovie(const QString &path, double seconds)
{
    using namespace qs;
    constexpr int kWidth = 320;
    constexpr int kHeight = 180;
    constexpr int kFps = 10;
    auto writer = MovieWriter::create(path, kWidth, kHeight, true, MovieWriter::Options{1024, 4096});
    av::Frame frame = av::allocFrame();
    frame->format = AV_PIX_FMT_BGR0;
    frame->width = kWidth;
    frame->height = kHeight;
    av::check(av_frame_get_buffer(frame.get(), 0), "av_frame_get_buffer");
    const double start = 1000;
    const int frames = int(seconds * kFps);
    std::vector<std::int16_t> tone(48000 / kFps);
    std::int64_t sample = 0;
    for (int n = 0; n < frames; ++n) {
        const double t = double(n) / kFps;
        // The writer may still hold a reference to the last picture; this gives the frame its own
        // buffer before it is redrawn.
        av::check(av_frame_make_writable(frame.get()), "av_frame_make_writable");
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t *row = frame->data[0] + y * frame->linesize[0];
            std::memset(row, 0xf8, size_t(kWidth) * 4);
            // At t = 8 the loop draws k = 0 and 1, in rows 20–31 and 48–59, so earlier bars stay.
            for (int k = 0; 2.2 + 5 * k <= t; ++k)
                if (y >= 20 + k * 28 && y < 32 + k * 28)
                    std::memset(row + 40 * 4, 0x10, size_t(kWidth - 80) * 4);
        }
        writer->appendVideo(*frame, start + t);
        // The sample count runs on across frames, so the sine has no jump between buffers.
        for (auto &v : tone)
            v = std::int16_t(5000 * std::sin(2 * M_PI * 440 * double(sample++) / 48000));
        writer->appendAudio(*makeAudioBuffer(tone), start + t);
    }
    writer->finish(start + seconds);
}

} // namespace appstest
