#pragma once

#include "capture/recording_timeline.h"
#include "capture/sound_clock.h"
#include "platform/ffmpeg.h"
#include "platform/qs_error.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace qs {

class MovieEncoder;

// Writes the screen frames and microphone buffers of one recording, stamped in
// host time, into a pause-free QuickTime movie: HEVC video with variable frame
// times and, with a microphone, AAC sound. The file is written in fragments, so
// a recording that is cut off stays readable up to its last fragment.
//
// Every call except finish() comes from one thread (the screen recorder's);
// finish() is called once, after the last of them. Frames are converted into
// the movie's picture format on that thread; the encoding runs on a thread of
// its own behind a short queue, and a frame that finds the queue full is
// dropped and counted instead of waited for.
class MovieWriter final {
public:
    class Failure : public QsError {
    public:
        enum class Kind { cannotWrite, nothingRecorded };

        static Failure cannotWrite(const QString &text);
        static Failure nothingRecorded();
        Kind kind() const noexcept { return kind_; }

    private:
        Failure(Kind kind, QString message) : QsError(std::move(message)), kind_(kind) {}
        Kind kind_;
    };

    // Sample rate of the microphone capture and of the audio track.
    static constexpr double audioSampleRate = 48000.0;
    // Presentation times are kept on this time scale (ticks per second).
    static constexpr int timeScale = 48000;
    // Key frames are never further apart than this (seconds of video time).
    static constexpr double keyFrameSeconds = 2.0;
    // The capture's frame interval.
    static constexpr double frameInterval = 1.0 / 30.0;

    struct Options {
        // Frames waiting for the encoder, about half a second; a full queue
        // means "not ready". Queued pictures are 4:2:0, 1.5 bytes a pixel.
        int videoQueueCapacity = 16;
        // Sound buffers waiting for the encoder.
        int audioQueueCapacity = 256;
    };

    // Average video bit rate in bits per second: max(2,000,000, w × h × 30 × 0.04).
    static std::int64_t bitRate(int width, int height);

    // Creates "path" (which must not exist yet) and starts writing. Throws a
    // FileError when the file can't be created, a Failure otherwise.
    static std::unique_ptr<MovieWriter> create(const QString &path, int width, int height, bool includesAudio,
                                               Options options);
    static std::unique_ptr<MovieWriter> create(const QString &path, int width, int height, bool includesAudio)
    {
        return create(path, width, height, includesAudio, Options{});
    }
    ~MovieWriter();
    MovieWriter(const MovieWriter &) = delete;
    MovieWriter &operator=(const MovieWriter &) = delete;

    // A screen frame in any pixel format FFmpeg can scale. A movie-sized
    // YUV420P frame is referenced, not copied, when it is reference-counted;
    // any other is converted on the caller's thread into the movie's picture.
    void appendVideo(const AVFrame &frame, double hostTime);
    // A microphone buffer: mono, 48 kHz, signed 16-bit or float samples. The
    // buffers of the one microphone are placed one after the other by their
    // samples; hostTime only keeps them in step with the picture.
    void appendAudio(const AVFrame &buffer, double hostTime);
    void keepAlive(double hostTime);
    // Writes the held frame again as a key frame when the last key frame is
    // about to be keyFrameSeconds old; called at the capture's frame rate
    // before each new frame, so that a still picture keeps its key frames close.
    void keepKeyFrames(double hostTime);
    void pause(double hostTime);
    void resume(double hostTime);
    // Completes the movie and returns its duration in seconds; blocks until the
    // file is closed. Throws a Failure. Called once; nothing may follow it.
    double finish(double hostTime);

    // The writer's own failure while writing, if any.
    std::optional<QString> failureReason() const;
    RecordingTimeline timeline() const { return timeline_; }
    int droppedFrames() const noexcept { return droppedFrames_; }

private:
    struct PoolDeleter {
        void operator()(AVBufferPool *pool) const noexcept;
    };

    MovieWriter(std::unique_ptr<MovieEncoder> encoder, int width, int height);
    av::Frame makePicture(const AVFrame &frame);
    av::Frame convert(const AVFrame &frame);
    const AVFrame *heldPicture();
    bool holdsFrame() const { return heldFrame_ || heldSource_; }
    // Writes the held frame at videoTime, or counts it dropped.
    void write(double videoTime);

    std::unique_ptr<MovieEncoder> encoder_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<AVBufferPool, PoolDeleter> pictures_;
    av::Scaler scaler_; // for frames the screen conversion doesn't take
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    int scaledFormat_ = -1;
    RecordingTimeline timeline_;
    av::Frame heldFrame_;  // the latest frame, converted
    av::Frame heldSource_; // or the latest frame as it came, until it is written
    double lastVideoTime_ = -1;
    double lastKeyTime_ = -1;
    SoundClock soundClock_{audioSampleRate};
    int droppedFrames_ = 0;
};

// A mono 48 kHz signed 16-bit buffer holding a copy of samples, for callers
// whose sound does not come as frames already.
av::Frame makeAudioBuffer(std::span<const std::int16_t> samples);

} // namespace qs
