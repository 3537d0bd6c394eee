#pragma once

#include "platform/cancel_token.h"
#include "platform/ffmpeg.h"
#include "reels/render_plan.h"
#include "reels/video_composition.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct AVAudioFifo;

namespace qs {

// Where composed sound goes: 48 kHz stereo, planar floats.
class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual int64_t audioSamples() const = 0; // samples of output time written so far
    virtual void writeAudio(const float *left, const float *right, int count) = 0;
    void writeSilence(int64_t count);
};

class AudioComposerState;

// Lays the sound of each kept stretch at its place on output time, sped up where
// the stretch is, keeping the pitch; every stretch ends on its own sample count,
// so nothing drifts over a long class.
class AudioComposer {
public:
    // start: the output time the sink's first sample belongs to.
    AudioComposer(const VideoRenderer::Prepared &prepared, double start = 0);
    ~AudioComposer();
    // Writes the sound up to output time t (counted with the sink's samples from start).
    void produceUntil(double t, SoundSink &sink);

private:
    std::unique_ptr<AudioComposerState> state_;
};

// Writes an MPEG-4 movie: H.264 High, yuv420p, BT.709, constant 30 frames per
// second with a key frame every 2 s, and AAC sound at 48 kHz stereo; the index
// goes to the front of the file.
class ExportEncoder : public SoundSink {
public:
    static constexpr int sampleRate = 48000;

    // video: the picture size, none for a movie of sound alone; audio: whether it has sound.
    // Throws RenderError::exportFailed when the encoders are missing, AvError otherwise.
    ExportEncoder(const QString &path, std::optional<QSize> video, bool audio);
    ~ExportEncoder();
    ExportEncoder(const ExportEncoder &) = delete;
    ExportEncoder &operator=(const ExportEncoder &) = delete;

    // The next picture (converted from any RGB format).
    void writeVideo(const QImage &frame);
    // The conversion of writeVideo on its own, callable from any thread with
    // that thread's scaler; the result goes to writePicture.
    av::Frame picture(const QImage &frame, av::Scaler &scaler) const;
    void writePicture(av::Frame picture);
    // A picture of the encoder's size and format to draw into; any thread.
    av::Frame blankPicture() const;
    // Stereo samples, planar.
    void writeAudio(const float *left, const float *right, int count) override;
    // Flushes the encoders and closes the file.
    void finish();

    int64_t videoFrames() const { return frames_; }
    int64_t audioSamples() const override { return samples_; }

private:
    void encode(AVCodecContext *codec, AVStream *stream, AVFrame *frame);
    void drainAudio(bool all);
    av::OutputContext output_;
    av::CodecContext videoCodec_;
    av::CodecContext audioCodec_;
    AVStream *videoStream_ = nullptr;
    AVStream *audioStream_ = nullptr;
    std::shared_ptr<AVBufferPool> pictures_; // the memory of blank pictures, reused
    int pictureLinesizes_[3] = {};
    size_t pictureOffsets_[3] = {};
    av::Frame sound_;
    av::Packet packet_;
    av::Scaler scaler_;
    AVAudioFifo *fifo_ = nullptr;
    int64_t frames_ = 0;
    int64_t samples_ = 0;
    int64_t audioPts_ = 0;
    bool finished_ = false;
};

namespace VideoRenderer {

// The frame of the edited video at output time t, at the plan's render size.
QImage still(const QString &movie, const RenderPlan &plan, double t);

// Writes the edited video to target through a hidden temporary file beside it,
// first removing such files that exports killed before they ended left there.
// progress (any thread, may be empty) hears 0…1 at once and about every 0.2 s,
// then 1.0 once the file is in place. Gives the seconds written, less than the
// plan's when the movie ends sooner. Throws RenderError, FileError or
// Cancelled; the target is replaced only on success.
double exportVideo(const QString &movie, const RenderPlan &plan, const QString &target,
                   const std::function<void(double)> &progress = {}, const CancelToken &cancel = {});

// Number of output frames of an edited video of that many seconds.
int64_t frameCount(double duration);

} // namespace VideoRenderer

} // namespace qs
