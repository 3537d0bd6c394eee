/*
 * Makes movies whose frames carry their own index, and reads rendered files back, so a test can
 * tell which source frame landed where. makeMovie draws the index as bars, decodeAll turns an
 * exported file into images, and barcode gets the index back from one of them. The two ends agree
 * through bars and barWidth, and both makeMovie and decodeAll count 30 frames a second.
 * decodeSound and frequency do the same for the tone's pitch.
 */
#pragma once

#include "reels/video_composition.h"
#include "reels/video_export.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>
#include <vector>

namespace rendertest {

using namespace qs;

// Ten bits tell 1024 frames apart, about 34 s at 30 frames a second; after that the pattern
// repeats.
inline constexpr int bars = 10;
constexpr int barWidth = 32; // 10 bars across 320 pixels

// A movie whose frame n shows n as a row of black and white bars, with a 440 Hz
// tone; a picture wider than 320 is gray right of the bars.
inline void makeMovie(const QString &path, double seconds, bool picture = true, bool sound = true, int width = 320)
{
    ExportEncoder encoder(path, picture ? std::optional<QSize>(QSize(width, 240)) : std::nullopt, sound);
    const auto frames = int(std::lround(seconds * 30));
    std::vector<float> tone(ExportEncoder::sampleRate / 30);
    // Runs on across frames so that the sine keeps its phase. At 48 kHz a frame holds 1600
    // samples, 14.67 periods of 440 Hz, so restarting at zero would put a jump at every frame
    // boundary.
    int64_t sample = 0;
    for (int n = 0; n < frames; ++n) {
        if (picture) {
            QImage image(width, 240, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            for (int bit = 0; bit < bars; ++bit)
                painter.fillRect(bit * barWidth, 0, barWidth, 240, (n >> bit) & 1 ? Qt::white : Qt::black);
            painter.end();
            encoder.writeVideo(image);
        }
        if (sound) {
            for (float &value : tone)
                value = float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(sample++) / ExportEncoder::sampleRate));
            encoder.writeAudio(tone.data(), tone.data(), int(tone.size()));
        }
    }
    encoder.finish();
}

// The index a frame shows; -1 when a bar is neither black nor white.
inline int barcode(const QImage &image, int top = 0, int height = 240)
{
    // Reads one pixel in the middle of each bar, away from edges that scaling or coding blurs.
    // With bars 0 and 2 white the result is 1 + 4 = 5. The bars must start at column 0 and be 32
    // pixels wide.
    int value = 0;
    for (int bit = 0; bit < bars; ++bit) {
        const int gray = qGray(image.pixel(bit * barWidth + barWidth / 2, top + height / 2));
        if (gray > 200)
            value |= 1 << bit;
        else if (gray > 55)
            return -1;
    }
    return value;
}

inline std::vector<QImage> decodeAll(const QString &path, int count)
{
    VideoFrameReader reader(path);
    std::vector<QImage> frames;
    for (int n = 0; n < count; ++n)
        frames.push_back(toImage(reader.frameAt(double(n) / 30)));
    return frames;
}

// Mean absolute channel difference.
inline double difference(const QImage &a, const QImage &b)
{
    // 255 is the largest mean there can be, so images of different sizes fail an upper bound.
    if (a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// The slack of 2 per channel takes up the rounding of a trip through YUV.
inline bool isBackground(QRgb pixel)
{
    return std::abs(qRed(pixel) - 0xFF) <= 2 && std::abs(qGreen(pixel) - 0xF4) <= 2 && std::abs(qBlue(pixel) - 0xE3) <= 2;
}

// Samples of the first audio stream as mono floats at 48 kHz.
inline std::vector<float> decodeSound(const QString &path)
{
    av::InputContext input = av::openInput(path.toStdString());
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    av::check(index, "av_find_best_stream");
    const AVCodec *codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
    av::CodecContext decoder(avcodec_alloc_context3(codec));
    avcodec_parameters_to_context(decoder.get(), input->streams[index]->codecpar);
    av::check(avcodec_open2(decoder.get(), codec, nullptr), "avcodec_open2");
    av::Packet packet = av::allocPacket();
    av::Frame frame = av::allocFrame();
    std::vector<float> samples;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            // Reads only the first plane, as floats, so the decoder must deliver float samples,
            // either mono or with one plane per channel.
            const auto *data = reinterpret_cast<const float *>(frame->data[0]);
            samples.insert(samples.end(), data, data + frame->nb_samples);
        }
    };
    while (av_read_frame(input.get(), packet.get()) == 0) {
        if (packet->stream_index == index)
            avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    // A null packet flushes the decoder; without it the samples it still holds back would be lost.
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return samples;
}

// Frequency from upward zero crossings over the middle of the samples.
inline double frequency(const std::vector<float> &samples)
{
    // Leaves out a quarter at each end, where coding may disturb the tone. Two seconds at 48 kHz
    // leave 48000 samples, one second, with 440 upward crossings for 440 Hz. No samples give NaN,
    // which fails a nearness check.
    const size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    return crossings / (double(to - from) / ExportEncoder::sampleRate);
}


} // namespace rendertest
