#include "capture/movie_writer.h"
#include "capture/sound_clock.h"
#include "movie_sound_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using qs::MovieWriter;
using soundtest::Gap;
using soundtest::kRate;

namespace {
constexpr int kChunk = 480; // the microphone's 10-ms buffers
constexpr double kStart = 1000.0;

// Where the tone steps from its quieter to its louder level and back (the
// first window of a run at the new level; silence and the way between levels
// left out): the source's own clock marks, as video times.
std::vector<double> levelSteps(const std::vector<float> &s, double to, double quietRms, double loudRms)
{
    std::vector<double> steps;
    const std::size_t window = 96, hop = 24;
    const int steady = 40; // windows in a row at one level: 20 ms
    std::optional<bool> loud;
    std::optional<bool> candidate;
    std::size_t candidateAt = 0;
    int run = 0;
    for (std::size_t i = 0; i + window <= s.size() && double(i + window) < to * kRate; i += hop) {
        const double level = soundtest::rms(s, i, window);
        const bool isLoud = std::abs(level - loudRms) < loudRms / 8;
        if (!isLoud && std::abs(level - quietRms) >= quietRms / 8) {
            candidate.reset();
            continue;
        }
        if (candidate != isLoud) {
            candidate = isLoud;
            candidateAt = i;
            run = 0;
        }
        if (++run == steady) {
            if (loud && *loud != isLoud)
                steps.push_back(double(candidateAt + window / 2) / kRate);
            loud = isLoud;
        }
    }
    return steps;
}

// How the microphone's buffers reach the writer: the source's own rate against
// the host clock, a jitter on every stamp, a stall of the reading thread, and
// samples lost at the source.
struct Arrival {
    const char *name;
    double drift = 0;        // the source's clock against the host's: 0.001 runs 0.1 % fast
    double jitter = 0;       // each stamp off by up to this, either way
    double stallAt = -1;     // the reader stalls here (seconds)...
    double stallFor = 0;     // ...this long, then reads what waited
    double lostAt = -1;      // samples lost at the source here (seconds)...
    double lostFor = 0;      // ...this long
};

} // namespace

// Sixty seconds of a 1-kHz tone whose level changes every second of the
// source's own time, written through the writer with the buffers' stamps
// disturbed as a real microphone's are.
TEST(MovieWriterSound, JitteredStallingAndDriftingStampsKeepTheSoundWholeAndInStep)
{
    constexpr double kSeconds = 60;
    constexpr double kQuiet = 0.2, kLoud = 0.45;
    const Arrival cases[] = {
        {"steady"},
        {"jitter of 3 ms", 0, 0.003},
        {"a 30-ms stall", 0, 0.001, 20.0, 0.030},
        {"a 300-ms stall, its backlog read in a burst", 0, 0.001, 20.0, 0.3},
        {"a clock 0.1 % fast", 0.001, 0.003},
        {"a clock 0.1 % slow", -0.001, 0.003},
        {"200 ms lost at the source", 0, 0.002, -1, 0, 30.0, 0.2},
    };
    for (const Arrival &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("original.mov");
        auto writer = MovieWriter::create(path, 64, 48, true, MovieWriter::Options{64, 100000});
        qs::av::Frame picture = qs::av::allocFrame();
        picture->format = AV_PIX_FMT_YUV420P;
        picture->width = 64;
        picture->height = 48;
        qs::av::check(av_frame_get_buffer(picture.get(), 0), "av_frame_get_buffer");
        writer->appendVideo(*picture, kStart);

        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-c.jitter, c.jitter);
        // The host time at which source sample k was heard.
        const auto heard = [&](std::int64_t k) {
            double t = double(k) / (kRate * (1 + c.drift));
            if (c.lostAt >= 0 && t >= c.lostAt)
                t += c.lostFor;
            return kStart + t;
        };
        const auto sourceSeconds = [&](std::int64_t k) { return double(k) / kRate; };
        std::vector<std::int16_t> chunk(kChunk);
        const auto total = std::int64_t(kSeconds * kRate);
        for (std::int64_t k = 0; k + kChunk <= total; k += kChunk) {
            for (int i = 0; i < kChunk; ++i) {
                const std::int64_t n = k + i;
                const double level = (int(sourceSeconds(n)) % 2 == 0 ? kQuiet : kLoud) * std::sqrt(2.0);
                chunk[std::size_t(i)] = std::int16_t(32767 * level * std::sin(2 * M_PI * 1000 * double(n) / kRate));
            }
            // Read when its last sample is in, or after a stall; stamped as the
            // recorder does: the time read less the chunk's length.
            double read = heard(k + kChunk);
            const double stallStart = kStart + c.stallAt, stallEnd = stallStart + c.stallFor;
            if (c.stallAt >= 0 && read > stallStart && read < stallEnd)
                read = stallEnd;
            const double stamp = read - kChunk / kRate + jitter(random);
            writer->appendAudio(*qs::makeAudioBuffer(chunk), stamp);
        }
        const double end = heard(total);
        writer->finish(end);
        const std::vector<float> sound = soundtest::decodeSound(path);
        ASSERT_GT(sound.size(), std::size_t(50 * kRate));

        const std::vector<Gap> gaps = soundtest::silentGaps(sound, 0.1, end - kStart - 0.1, kQuiet);
        if (c.lostAt < 0) {
            EXPECT_TRUE(gaps.empty()) << gaps.size() << " silent stretches, the first "
                                      << gaps.front().length * 1000 << " ms at " << gaps.front().at << " s";
        } else {
            // A real gap is kept, where it happened.
            ASSERT_EQ(gaps.size(), 1u);
            EXPECT_NEAR(gaps[0].at, c.lostAt, 0.06);
            EXPECT_NEAR(gaps[0].length, c.lostFor, 0.06);
        }

        // Every level step lands where its source time was heard, in video time.
        const std::vector<double> steps = levelSteps(sound, end - kStart - 0.1, kQuiet, kLoud);
        ASSERT_EQ(steps.size(), std::size_t(kSeconds) - 1);
        double worst = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            const double expected = heard(std::int64_t(double(i + 1) * kRate)) - kStart;
            worst = std::max(worst, std::abs(steps[i] - expected));


        }
        EXPECT_LE(worst, 0.05) << "sound and picture apart by " << worst * 1000 << " ms";
    }
}

TEST(SoundClock, FollowsTheCountThroughJitterAndMovesOnlyForARealGap)
{
    qs::SoundClock clock(kRate);
    EXPECT_DOUBLE_EQ(clock.place(10.0, kChunk), 10.0);
    EXPECT_DOUBLE_EQ(clock.place(10.014, kChunk), 10.01); // late by 4 ms: jitter
    EXPECT_DOUBLE_EQ(clock.place(10.016, kChunk), 10.02); // early by 4 ms
    // 40 ms late is still within reach of jitter; the count is drawn one sample.
    EXPECT_NEAR(clock.place(10.07, kChunk), 10.03 + 1 / kRate, 1e-9);
    // 100 ms late for three buffers in a row: the source lost that much.
    clock.place(10.14, kChunk);
    clock.place(10.15, kChunk);
    EXPECT_NEAR(clock.place(10.16, kChunk), 10.16, 1e-9);
    EXPECT_NEAR(clock.place(10.17, kChunk), 10.17, 1e-9);
    // One buffer far out of line is not enough.
    EXPECT_NEAR(clock.place(10.30, kChunk), 10.18, 1e-9);
    EXPECT_NEAR(clock.place(10.19, kChunk), 10.19, 1e-9);
    // Running 60 ms ahead for three buffers: moved back, the overlap is the caller's to drop.
    clock.place(10.14, kChunk);
    clock.place(10.15, kChunk);
    EXPECT_NEAR(clock.place(10.16, kChunk), 10.16, 1e-9);
}
