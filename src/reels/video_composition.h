#pragma once

#include "platform/ffmpeg.h"
#include "platform/qs_error.h"
#include "reels/overlays.h"
#include "reels/render_plan.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace qs {

// The renderer's failures; message() is the text the user reads.
class RenderError : public QsError {
public:
    enum class Kind { exportFailed, noVideo, nothingLeft };

    static RenderError exportFailed(const QString &message, const QString &detail = {});
    static RenderError noVideo();
    static RenderError nothingLeft();

    static QString description(Kind kind, const QString &message = {});
    Kind kind() const noexcept { return kind_; }

private:
    RenderError(Kind kind, const QString &message, const QString &detail = {})
        : QsError(description(kind, message), detail), kind_(kind)
    {
    }
    Kind kind_;
};

// The streams of a recorded movie, as far as the renderer needs them.
struct SourceStreams {
    QSize naturalSize;
    double videoStart = 0; // seconds of the video track's range
    double videoEnd = 0;
    bool hasAudio = false;
    double audioStart = 0;
    double audioEnd = 0;
};

// One kept stretch of the movie laid onto output time.
struct PlacedStretch {
    double sourceStart = 0; // the video stretch, source seconds
    double sourceEnd = 0;
    double outputStart = 0;
    double speed = 1;
    std::optional<double> audioStart; // the stretch's sound, source seconds; none: silence
    double audioEnd = 0;

    double outputDuration() const { return speed == 1 ? sourceEnd - sourceStart : (sourceEnd - sourceStart) / speed; }
    double outputEnd() const { return outputStart + outputDuration(); }
};

// Keeps one scaling context per source and destination shape between frames.
class FrameScaler {
public:
    SwsContext *context(int srcW, int srcH, AVPixelFormat src, int dstW, int dstH, AVPixelFormat dst,
                        int srcSpace, bool srcFullRange, int dstSpace, bool dstFullRange);

private:
    av::Scaler scaler_;
};

namespace VideoRenderer {

// The edited movie: its kept stretches end to end, the render size and the
// frame drawing's own copy of the plan and overlays.
struct Prepared {
    QString movie;
    SourceStreams source;
    std::vector<PlacedStretch> stretches;
    double duration = 0; // output seconds
    QSize renderSize;
    RenderPlan plan;
    std::shared_ptr<Overlays> overlays;

    // Output seconds to the source instant whose frame is shown.
    double sourceTime(double output) const;
    // The stretch playing at an output instant (the later one at a boundary).
    const PlacedStretch *stretch(double output) const;
};

// Frames per second of every edited video.
inline constexpr int framesPerSecond = 30;

// Reads the movie's streams and lays out the plan's segments. Throws
// RenderError::noVideo / nothingLeft and the file's own errors.
Prepared prepare(const QString &movie, const RenderPlan &plan);

// Draws the output frame for output time t over a decoded source frame.
QImage draw(const AVFrame &source, double t, const RenderPlan &plan, QSize size, Overlays &overlays,
            FrameScaler &scaler);

// Bytes past the width of each row of a picture that drawPicture may scribble on.
inline constexpr int pictureRowSlack = 64;

// The same frame drawn straight into a yuv420p BT.709 limited-range picture of
// the render size, as the encoder takes it; no RGB frame is made. False, with
// the picture untouched, for a source whose colours need draw's conversion or a
// picture whose rows leave less than pictureRowSlack bytes of room.
bool drawPicture(const AVFrame &source, double t, const RenderPlan &plan, QSize size, Overlays &overlays,
                 FrameScaler &scaler, AVFrame &picture);

// "2x", "1.5x" (in the current locale's decimal mark).
QString badgeText(double speed);

// The pictures an export holds at once are bounded by their bytes, not their
// number, so its memory stays put as the picture size grows.
namespace FrameBudget {
// A yuv420p picture of the size.
qint64 pictureBytes(QSize size);
// Pictures between reading and encoding: 56 MiB of them, 3 to 8.
int composeWindow(QSize size);
inline constexpr qint64 composeBytes = qint64(56) << 20;
// Decoder threads for a source of the size (0: the decoder's own choice): each
// holds about two pictures, 96 MiB of them in all.
int decoderThreads(QSize size);
inline constexpr qint64 decoderBytes = qint64(96) << 20;
// x264's threads for pictures of the size. Frame threads hold about 41
// pictures plus 6.3 per thread (1.5 threads per processor when automatic);
// they are kept while at least 6 fit in encoderBytes, else x264 splits each
// picture between its threads (about 50 pictures, however many threads).
struct EncoderThreads {
    int threads = 0; // 0: automatic
    bool slices = false;
    bool operator==(const EncoderThreads &) const = default;
};
EncoderThreads encoderThreads(QSize size, int processors);
inline constexpr qint64 encoderBytes = qint64(640) << 20;
} // namespace FrameBudget

} // namespace VideoRenderer

// Sequential, exact decoding of a movie's picture: the frame shown at a source
// instant is the last one whose time is not after it.
class VideoFrameReader {
public:
    explicit VideoFrameReader(const QString &movie);
    VideoFrameReader(const VideoFrameReader &) = delete;
    VideoFrameReader &operator=(const VideoFrameReader &) = delete;

    // The decoded frame shown at source time t; valid until the next call. A
    // movie that is damaged (cut off, overwritten) ends where reading fails:
    // later times show the last picture read before the damage.
    const AVFrame &frameAt(double t);
    double frameTime(const AVFrame &frame) const;

private:
    void seek(double t);
    bool decodeNext(); // into next_; false at the end
    av::InputContext input_;
    av::CodecContext decoder_;
    int stream_ = -1;
    AVRational timeBase_{};
    av::Frame current_;
    av::Frame next_;
    av::Packet packet_;
    bool haveCurrent_ = false;
    bool haveNext_ = false;
    bool ended_ = false;
    bool draining_ = false;
    bool damaged_ = false;  // reading or decoding failed on the way
    int damage_ = 0;        // the code of that failure
    av::Frame furthest_;    // the latest picture decoded so far
    bool haveFurthest_ = false;
};

// Reads the streams of a movie; throws RenderError::noVideo without a picture.
SourceStreams readStreams(const QString &movie);

// The recorded picture converted to RGB, for tests and tools.
QImage toImage(const AVFrame &frame);

} // namespace qs
