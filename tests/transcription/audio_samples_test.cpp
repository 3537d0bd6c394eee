/*
 * Checks that loading a movie's sound yields mono float samples at 16 kHz, and that each kind of
 * failure is reported as its own error. The tests generate small movies with ffmpeg in a temporary
 * folder, load them, and look at sample count and loudness instead of exact values, except for
 * silence, which must be exactly zero. Failing inputs go through failureOf(), which turns the
 * thrown error into a kind to compare.
 */
#include "transcription/audio_samples.h"
#include "transcription/whisper_service_error.h"

#include "media_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace qs;
using qstest::makeMovie;
using qstest::tinyVideo;

namespace {

// Gives the kind of the WhisperServiceError that loading throws; other exceptions pass through and
// fail the test. If nothing is thrown, the failure is already recorded and the returned value just
// completes the function.
WhisperServiceError::Kind failureOf(const QString &path)
{
    try {
        AudioSamples::load(path);
    } catch (const WhisperServiceError &e) {
        return e.kind();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

// Root mean square over the half-open range from..to, in sample indexes. Needs from < to <=
// s.size(): an empty range would divide by zero, and indexes are not checked.
double rms(const std::vector<float> &s, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace

TEST(AudioSamples, StereoAt48kHzBecomesMonoAt16kHz)
{
    QTemporaryDir dir;
    const QString movie = makeMovie(QDir(dir.path()), "a.mov",
        tinyVideo(60) + QStringList{"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=60",
                                    "-ac", "2", "-c:v", "libx264", "-c:a", "aac", "-shortest"});
    const std::vector<float> samples = AudioSamples::load(movie);
    // 60 s at 16 kHz are 960000 samples; the tolerance of 800 samples is 0.05 s.
    EXPECT_NEAR(double(samples.size()), 60.0 * 16000, 0.05 * 16000);
    EXPECT_GT(rms(samples, 16000, 32000), 0.05);
}

TEST(AudioSamples, SilenceGivesZerosOfTheMovieLength)
{
    QTemporaryDir dir;
    // The sound is stored as PCM, which keeps the silence exact, so that the count of zeros below
    // can demand every sample.
    const QString movie = makeMovie(QDir(dir.path()), "s.mov",
        tinyVideo(5) + QStringList{"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono:d=5", "-c:v", "libx264",
                                   "-c:a", "pcm_s16le", "-t", "5"});
    const std::vector<float> samples = AudioSamples::load(movie);
    EXPECT_NEAR(double(samples.size()), 5.0 * 16000, 0.02 * 16000);
    EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), std::ptrdiff_t(samples.size()));
}

TEST(AudioSamples, EveryAudioTrackIsMixedIn)
{
    QTemporaryDir dir;
    // The first track sounds in the first second only, the second in the second only.
    const QString movie = makeMovie(QDir(dir.path()), "two.mov",
        tinyVideo(2) + QStringList{
            "-f", "lavfi", "-i", "aevalsrc=exprs='if(lt(t,1),0.5*sin(2*PI*440*t),0)':s=48000:d=2",
            "-f", "lavfi", "-i", "aevalsrc=exprs='if(lt(t,1),0,0.5*sin(2*PI*440*t))':s=48000:d=2",
            "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:v", "libx264", "-c:a", "pcm_s16le"});
    const std::vector<float> samples = AudioSamples::load(movie);
    // Stops the test if the count is off, as the windows below index up to sample 30000.
    ASSERT_NEAR(double(samples.size()), 32000, 400);
    // Both windows keep 2000 samples away from the change at 16000 and from the ends. A sine of
    // amplitude 0.5 has an RMS of about 0.35; averaging the two tracks would halve that to about
    // 0.18 and fall below the limit.
    EXPECT_GT(rms(samples, 2000, 14000), 0.2);
    EXPECT_GT(rms(samples, 18000, 30000), 0.2);
}

TEST(AudioSamples, Failures)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    // No audio input is given, so the movie is valid but has no sound track, which must be told
    // apart from an unreadable file.
    const QString videoOnly = makeMovie(folder, "v.mov", tinyVideo(1) + QStringList{"-c:v", "libx264"});
    EXPECT_EQ(failureOf(videoOnly), WhisperServiceError::Kind::noSound);

    qstest::writeFile(folder.filePath("notes.mov"), "this is not a movie at all\n");
    EXPECT_EQ(failureOf(folder.filePath("notes.mov")), WhisperServiceError::Kind::unreadable);
    EXPECT_EQ(failureOf(folder.filePath("missing.mov")), WhisperServiceError::Kind::unreadable);

    EXPECT_EQ(WhisperServiceError(WhisperServiceError::Kind::noSound).message(),
              "This recording has no sound, so there is nothing to transcribe.");
    EXPECT_EQ(WhisperServiceError(WhisperServiceError::Kind::unreadable).message(),
              "The sound in this recording couldn't be read.");
}

TEST(AudioSamples, CancelledReadStopsBeforeTheNextBuffer)
{
    QTemporaryDir dir;
    const QString movie = makeMovie(QDir(dir.path()), "c.mov",
        tinyVideo(3) + QStringList{"-f", "lavfi", "-i", "sine=sample_rate=48000:duration=3", "-c:v", "libx264",
                                   "-c:a", "aac", "-shortest"});
    // Cancelled before the call, so load() has to notice the token itself; the movie is readable
    // and would otherwise give samples.
    CancelSource source;
    source.cancel();
    EXPECT_THROW(AudioSamples::load(movie, source.token()), Cancelled);
}
