#pragma once

#include "capture/recording_request.h"
#include "capture/recording_timeline.h"

#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace qs {

// A parsed "display:N" or "window:N". Any first word but "window" names a display.
struct CaptureSource {
    enum class Kind { display, window };
    Kind kind = Kind::display;
    std::uint32_t number = 0;
    bool operator==(const CaptureSource &) const = default;
};

// Throws RecordingError(sourceMissing) for a malformed identifier.
CaptureSource parseCaptureSource(const QString &sourceID);

// The movie's pixel size for a source of width × height points at scale:
// the longer side at most 2560, both sides even and at least 2.
std::pair<int, int> pictureSize(double width, double height, double scale);

// The capture of one recording: frames of a display or window and the
// microphone go into the movie writer; one lock serialises every writer call.
// start() and stop() block and run off the main thread; the rest is quick.
class ScreenRecorder {
public:
    virtual ~ScreenRecorder() = default;

    // The X11 recorder: XShm grabs of the root or a window's composite pixmap,
    // the XFixes cursor, a PulseAudio record stream.
    static std::unique_ptr<ScreenRecorder> create();

    // Called at most once, from a capture thread, when the capture ends by
    // itself; the text says why. Set before start().
    std::function<void(const QString &)> onStreamStopped;
    // Called at most once, from the microphone's thread, when the microphone
    // stops delivering sound (it was unplugged or its server went away); the
    // picture goes on. Set before start().
    std::function<void()> onMicrophoneStopped;

    // Throws RecordingError, MovieWriter::Failure or QsError. Called once.
    virtual void start(const RecordingRequest &request) = 0;
    // The movie's duration and the stopped timeline. Throws
    // MovieWriter::Failure (nothingRecorded when there is no writer).
    virtual std::pair<double, RecordingTimeline> stop() = 0;

    virtual void pause(double hostTime) = 0;
    virtual void resume(double hostTime) = 0;
    // Handed to the capture's thread; returns at once.
    virtual void keepAlive(double hostTime) = 0;
    virtual RecordingTimeline timeline() const = 0;
    virtual std::optional<QString> writerFailure() const = 0;
    virtual double latestLevel() const = 0;

    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // The captured region in root-window coordinates.
    virtual QRectF area() const = 0;
    virtual std::optional<std::uint32_t> windowID() const = 0;
    // Where the recorded window is now; none for a display or a window gone.
    virtual std::optional<QRectF> currentWindowBounds() const = 0;
    // Frames the movie writer had no room for.
    virtual int droppedFrames() const { return 0; }
};

} // namespace qs
