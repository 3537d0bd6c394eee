#pragma once

#include "capture/stroke.h"
#include "library/transcript.h"

#include <QList>

#include <optional>
#include <vector>

namespace qs {

// Comparisons of seconds and normalised coordinates against the thresholds of the
// edit rules. Times come from decimal JSON, so 1.6 − 1.0 must count as 0.6: a
// difference within a nanosecond of a threshold is taken as the threshold itself.
namespace Tolerant {
inline constexpr double epsilon = 1e-9;
inline bool atMost(double a, double b) { return a <= b + epsilon; }
inline bool atLeast(double a, double b) { return a >= b - epsilon; }
inline bool less(double a, double b) { return a < b - epsilon; }
inline bool greater(double a, double b) { return a > b + epsilon; }
inline bool within(double value, double lower, double upper) { return atLeast(value, lower) && atMost(value, upper); }
} // namespace Tolerant

// A closed range of source seconds, lower ≤ upper.
struct TimeRange {
    double lower = 0;
    double upper = 0;

    bool contains(double t) const { return Tolerant::within(t, lower, upper); }
    bool operator==(const TimeRange &) const = default;
};

// One kept stretch of the source movie and how fast it plays.
struct EditSegment {
    double start = 0; // source seconds
    double end = 0;   // source seconds
    double speed = 1; // playback rate; always positive

    EditSegment() = default;
    // A speed that is not a positive finite number plays at normal speed.
    EditSegment(double start, double end, double speed);

    // Output seconds: (end − start) / speed.
    double duration() const { return (end - start) / speed; }

    bool operator==(const EditSegment &) const = default;
};

// The kept source segments of an edited video with their speeds. Segments of a
// made timeline are ascending, never overlap, lie inside the asked range, are at
// least 0.08 s of source long and touch only where the speed changes.
class EditTimeline {
public:
    struct Options {
        bool cutFillers = true;                    // cut filler words and long pauses
        std::optional<double> silentWritingSpeed;  // speed of silent writing; none: nothing sped up

        bool operator==(const Options &) const = default;
    };

    // The shortest stretch of silent writing that is sped up.
    static constexpr double silentWritingMinimum = 8.0;

    EditTimeline() = default;
    explicit EditTimeline(std::vector<EditSegment> segments) : segments_(std::move(segments)) {}

    static EditTimeline make(TimeRange range, const QList<TranscriptWord> &words, const QList<TranscriptPause> &pauses,
                             const std::vector<Stroke> &strokes, const Options &options);

    const std::vector<EditSegment> &segments() const { return segments_; }

    // Output length; 0 without segments.
    double duration() const;
    // Output seconds to source seconds; past the end, the last segment's end.
    double sourceTime(double output) const;
    // Source seconds to output seconds; a time inside a cut maps to where the next
    // kept segment begins.
    double outputTime(double source) const;
    // The segment playing at an output instant (the later one at a boundary).
    std::optional<EditSegment> segment(double output) const;
    // The words whose midpoint is kept, moved onto output time.
    QList<TranscriptWord> words(const QList<TranscriptWord> &sourceWords) const;

    bool operator==(const EditTimeline &) const = default;

private:
    std::vector<EditSegment> segments_;
};

} // namespace qs
