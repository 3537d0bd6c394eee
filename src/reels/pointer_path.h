#pragma once

#include "capture/input_event.h"
#include "capture/stroke.h"

#include <optional>
#include <vector>

namespace qs {

// The track of the pointer arrow the renderer draws from the input log: smoothed,
// hidden while idle, pressed during a stroke. Source seconds; positions are
// normalised, x from the captured picture's left edge and y from its top edge.
class PointerPath {
public:
    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point &) const = default;
    };

    static constexpr double blendGap = 0.25;    // samples further apart are not blended
    static constexpr double restWindow = 1.5;   // seconds at rest before the arrow hides
    static constexpr double restDistance = 0.003;

    PointerPath() = default;
    // Events in log order.
    explicit PointerPath(const std::vector<InputEvent> &events);

    // Absent when no arrow is to be drawn.
    std::optional<Point> position(double time) const;
    // Some stroke spans the time, its ends included.
    bool isDown(double time) const;

    const std::vector<Stroke> &strokes() const { return strokes_; }
    qsizetype sampleCount() const { return qsizetype(samples_.size()); }

    bool operator==(const PointerPath &) const = default;

private:
    struct Sample {
        double time = 0;
        double x = 0;
        double y = 0;
        bool operator==(const Sample &) const = default;
    };

    std::optional<Point> raw(double time) const;
    // The number of samples at or before time.
    size_t countUpTo(double time) const;

    std::vector<Sample> samples_; // ascending time
    std::vector<Stroke> strokes_;
};

} // namespace qs
