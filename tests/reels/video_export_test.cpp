#include "reels/video_composition.h"
#include "reels/video_export.h"

#include "support/test_support.h"

#include <QRegularExpression>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace qs;

namespace {

constexpr int bars = 10;
constexpr int barWidth = 32; // 10 bars across 320 pixels

// A movie whose frame n shows n as a row of black and white bars, with a 440 Hz tone.
void makeMovie(const QString &path, double seconds, bool picture = true, bool sound = true)
{
    MovieEncoder encoder(path, picture ? std::optional<QSize>(QSize(320, 240)) : std::nullopt, sound);
    const auto frames = int(std::lround(seconds * 30));
    std::vector<float> tone(MovieEncoder::sampleRate / 30);
    int64_t sample = 0;
    for (int n = 0; n < frames; ++n) {
        if (picture) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(Qt::gray);
            QPainter painter(&image);
            for (int bit = 0; bit < bars; ++bit)
                painter.fillRect(bit * barWidth, 0, barWidth, 240, (n >> bit) & 1 ? Qt::white : Qt::black);
            painter.end();
            encoder.writeVideo(image);
        }
        if (sound) {
            for (float &value : tone)
                value = float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(sample++) / MovieEncoder::sampleRate));
            encoder.writeAudio(tone.data(), tone.data(), int(tone.size()));
        }
    }
    encoder.finish();
}

// The index a frame shows; -1 when a bar is neither black nor white.
int barcode(const QImage &image, int top = 0, int height = 240)
{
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

std::vector<QImage> decodeAll(const QString &path, int count)
{
    VideoFrameReader reader(path);
    std::vector<QImage> frames;
    for (int n = 0; n < count; ++n)
        frames.push_back(toImage(reader.frameAt(double(n) / 30)));
    return frames;
}

// Mean absolute channel difference.
double difference(const QImage &a, const QImage &b)
{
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

bool isBackground(QRgb pixel)
{
    return std::abs(qRed(pixel) - 0xFF) <= 2 && std::abs(qGreen(pixel) - 0xF4) <= 2 && std::abs(qBlue(pixel) - 0xE3) <= 2;
}

// Samples of the first audio stream as mono floats at 48 kHz.
std::vector<float> decodeSound(const QString &path)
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
    avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return samples;
}

// Frequency from upward zero crossings over the middle of the samples.
double frequency(const std::vector<float> &samples)
{
    const size_t from = samples.size() / 4, to = samples.size() * 3 / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    return crossings / (double(to - from) / MovieEncoder::sampleRate);
}

RenderPlan planOf(std::vector<EditSegment> segments)
{
    RenderPlan plan;
    plan.timeline = EditTimeline(std::move(segments));
    return plan;
}

QStringList hiddenFiles(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\."));
}

class VideoExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        movie = folder->filePath(QStringLiteral("original.mov"));
        makeMovie(movie, 4.0);
    }
    static void TearDownTestSuite() { delete folder; }
    static inline QTemporaryDir *folder = nullptr;
    static inline QString movie;
};

} // namespace

TEST_F(VideoExport, EachFrameShowsTheSourceFrameAtItsSourceTime)
{
    const RenderPlan plan = planOf({{0, 1, 1}, {1.5, 2.5, 2}, {3, 3.9, 1}});
    const QString out = folder->filePath(QStringLiteral("edited.mp4"));
    VideoRenderer::exportVideo(movie, plan, out);
    const double duration = plan.timeline.duration();
    const SourceStreams streams = readStreams(out);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, duration, 1.0 / 30 + 1e-3);
    const auto frames = decodeAll(out, int(VideoRenderer::frameCount(duration)));
    for (size_t n = 0; n < frames.size(); ++n) {
        SCOPED_TRACE(n);
        // At a cut the frame belongs to the stretch that begins there.
        const int expected = int(std::floor(plan.timeline.sourceTime(double(n) / 30 + 1e-7) * 30 + 1e-6));
        EXPECT_NEAR(barcode(frames[n]), expected, 1);
    }
}

TEST_F(VideoExport, StillEqualsTheExportedFrameAndSizeLeavesBackgroundBars)
{
    struct Case {
        QSize size;
        QRect picture; // where the source lands
    };
    // Portrait: the free height is split 40 % above, 60 % below; wide: equal side bars.
    const Case cases[] = {{QSize(320, 480), QRect(0, 96, 320, 240)}, {QSize(640, 240), QRect(160, 0, 320, 240)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size.width());
        RenderPlan plan = planOf({{0, 2, 1}});
        plan.size = c.size;
        const QString out = folder->filePath(QStringLiteral("bars.mp4"));
        VideoRenderer::exportVideo(movie, plan, out);
        const auto frames = decodeAll(out, 40);
        for (int n : {0, 17, 39}) {
            SCOPED_TRACE(n);
            const QImage still = VideoRenderer::still(movie, plan, n / 30.0);
            ASSERT_EQ(still.size(), c.size);
            EXPECT_LT(difference(still, frames[n]), 3.0);
            EXPECT_EQ(barcode(still.copy(c.picture)), n);
            // The encoder's ringing reaches a block past the picture's sharp edges.
            for (const auto &[image, margin] : {std::pair{still, 1}, std::pair{frames[size_t(n)], 16}}) {
                for (int y = 0; y < c.size.height(); y += 3)
                    for (int x = 0; x < c.size.width(); x += 3) {
                        if (c.picture.adjusted(-margin, -margin, margin, margin).contains(x, y))
                            continue;
                        ASSERT_TRUE(isBackground(image.pixel(x, y))) << x << "," << y << " " << std::hex << image.pixel(x, y);
                    }
            }
        }
        EXPECT_TRUE(hiddenFiles(folder->path()).isEmpty());
    }
}

TEST_F(VideoExport, TitleCardForTheFirstTwoSecondsAndBadgeOnlyWhenSpedUp)
{
    VideoFrameReader reader(movie);
    const AVFrame &frame = reader.frameAt(1.0);
    FrameScaler scaler;
    Overlays overlays;
    const QSize size(320, 240);
    auto drawn = [&](const RenderPlan &plan, double t) {
        return VideoRenderer::draw(frame, t, plan, size, overlays, scaler);
    };
    RenderPlan plain = planOf({{0, 4, 1}});
    RenderPlan titled = plain;
    titled.title = QStringLiteral("Recursion");
    RenderPlan blank = plain;
    blank.title = QStringLiteral(" \t ");
    EXPECT_GT(difference(drawn(titled, 1.99), drawn(plain, 1.99)), 0.5);
    EXPECT_EQ(drawn(titled, 2.0), drawn(plain, 2.0));
    EXPECT_EQ(drawn(blank, 0.5), drawn(plain, 0.5));

    const RenderPlan fast = planOf({{0, 4, 2}});
    const RenderPlan none = planOf({});
    EXPECT_GT(difference(drawn(fast, 1.0), drawn(plain, 1.0)), 0.1);
    EXPECT_EQ(drawn(none, 1.0), drawn(plain, 1.0));
    EXPECT_EQ(VideoRenderer::badgeText(2), QStringLiteral("2x"));
    EXPECT_EQ(VideoRenderer::badgeText(1.5), QStringLiteral("1.5x"));
}

TEST_F(VideoExport, DoubleSpeedHalvesTheDurationAndKeepsThePitch)
{
    const RenderPlan plan = planOf({{0, 4, 2}});
    const QString out = folder->filePath(QStringLiteral("fast.mp4"));
    VideoRenderer::exportVideo(movie, plan, out);
    const SourceStreams streams = readStreams(out);
    EXPECT_NEAR(streams.videoEnd - streams.videoStart, 2.0, 1.0 / 30 + 1e-3);
    EXPECT_NEAR(streams.audioEnd - streams.audioStart, 2.0, 0.05);
    EXPECT_NEAR(frequency(decodeSound(out)), 440, 8);
}

TEST_F(VideoExport, MissingPictureAndNothingLeftFailWithTheirTexts)
{
    const QString sound = folder->filePath(QStringLiteral("sound.m4a"));
    makeMovie(sound, 1.0, false, true);
    const QString out = folder->filePath(QStringLiteral("never.mp4"));
    struct Case {
        QString movie;
        RenderPlan plan;
        QString text;
    };
    const Case cases[] = {
        {sound, planOf({{0, 1, 1}}), QStringLiteral("This recording has no picture.")},
        {movie, planOf({}), QStringLiteral("There is nothing left to show after the cuts.")},
        {movie, planOf({{10, 12, 1}}), QStringLiteral("There is nothing left to show after the cuts.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto expectText = [&](const std::function<void()> &operation) {
            try {
                operation();
                ADD_FAILURE() << "no error";
            } catch (const RenderError &error) {
                EXPECT_EQ(error.message(), c.text);
            }
        };
        expectText([&] { VideoRenderer::prepare(c.movie, c.plan); });
        expectText([&] { VideoRenderer::still(c.movie, c.plan, 0); });
        expectText([&] { VideoRenderer::exportVideo(c.movie, c.plan, out); });
        EXPECT_FALSE(QFile::exists(out));
        EXPECT_TRUE(hiddenFiles(folder->path()).isEmpty());
    }
    EXPECT_EQ(RenderError::exportFailed({}).message(), QStringLiteral("The video couldn't be saved. "));
}

TEST_F(VideoExport, CancellingKeepsTheOldTargetAndSuccessReplacesIt)
{
    QTemporaryDir place;
    const QString target = place.filePath(QStringLiteral("Full class.mp4"));
    const QByteArray old = "an older export";
    qstest::writeFile(target, old);
    const RenderPlan plan = planOf({{0, 3, 1}});

    CancelSource source;
    std::vector<double> reports;
    std::mutex lock;
    EXPECT_THROW(VideoRenderer::exportVideo(movie, plan, target,
                                            [&](double value) {
                                                std::lock_guard guard(lock);
                                                reports.push_back(value);
                                                source.cancel();
                                            },
                                            source.token()),
                 Cancelled);
    EXPECT_EQ(qstest::readFile(target), old);
    EXPECT_TRUE(hiddenFiles(place.path()).isEmpty());
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_NE(reports.back(), 1.0);

    reports.clear();
    VideoRenderer::exportVideo(movie, plan, target, [&](double value) {
        std::lock_guard guard(lock);
        reports.push_back(value);
    });
    EXPECT_NE(qstest::readFile(target), old);
    EXPECT_NEAR(readStreams(target).videoEnd, 3.0, 0.05);
    EXPECT_TRUE(hiddenFiles(place.path()).isEmpty());
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}
