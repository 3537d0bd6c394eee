#pragma once

#include "notes/gray_frame.h"
#include "capture/event_log_document.h"
#include "notes/snapshot_detector.h"
#include "platform/cancel_token.h"
#include "platform/qs_error.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace qs {

// Why board pictures could not be taken.
class SnapshotError : public QsError {
public:
    enum class Kind { noVideo, unreadable };

    explicit SnapshotError(Kind kind);
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

// Still pictures of the board at the moments the writing settled, taken from
// the movie in two passes of small grey frames (one every half second); the
// movie is decoded once and the second pass reads the frames the first kept.
class BoardSnapshots {
public:
    using Progress = std::function<void(double fraction)>;
    using TickBody = std::function<void(const GrayFrame &frame)>;

    static constexpr int kFrameWidth = 320;
    static constexpr int kPictureLimit = 1600;       // longest side of a saved picture
    static constexpr int kJpegQuality = 85;
    static constexpr double kPictureTolerance = 0.1; // a picture may come from this much earlier
    static constexpr double kProgressStep = 5.0;     // seconds of movie between reports

    // The first pass keeps its frames (compressed) for the second one up to
    // this many bytes; a movie whose frames take more is read a second time.
    static constexpr std::size_t kKeptFrameBytes = std::size_t(192) << 20;

    // The pictures go to folder/subfolder as 001.jpg, 002.jpg…, written while
    // the second pass goes on; the subfolder is emptied first and removed when
    // the extraction fails. Throws SnapshotError, AvError, FileError or Cancelled.
    static std::vector<BoardSnapshot> extract(const QString &movie, std::vector<Stroke> strokes,
                                              const QString &folder, const QString &subfolder,
                                              const Progress &progress, const CancelToken &cancel = {},
                                              std::size_t keptFrameBytes = kKeptFrameBytes);

    static std::vector<Stroke> strokes(const EventLogDocument &log);

    // Reads the movie once, calling body with one grey frame per tick of
    // SnapshotDetector::tick seconds; progress gets min(t / duration, 1).
    static void forEachTick(const QString &movie, const TickBody &body, const Progress &progress,
                            const CancelToken &cancel = {});

    // The grey frame height for a picture of width × height: the aspect kept, even, at least 2.
    static int frameHeight(int width, int height);
};

} // namespace qs
