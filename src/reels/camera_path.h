#pragma once

#include "capture/input_event.h"
#include "capture/stroke.h"
#include "reels/edit_timeline.h"

#include <QRectF>

#include <vector>

namespace qs {

// A virtual camera over the recorded picture: for every source instant the part of
// the captured frame the edited video shows. Normalised coordinates, x from the
// left edge and y from the top edge.
class CameraPath {
public:
    struct View {
        double x = 0.5; // centre
        double y = 0.5;
        double width = 1;
        double height = 1;

        QRectF rect() const { return {x - width / 2, y - height / 2, width, height}; }
        bool operator==(const View &) const = default;
    };

    struct Move {
        double time = 0; // source seconds: when the camera starts moving
        View view;       // where it moves to
        bool operator==(const Move &) const = default;
    };

    // The smallest rectangle holding the pointer positions of a burst of strokes.
    struct Box {
        double minX = 0;
        double minY = 0;
        double maxX = 0;
        double maxY = 0;

        double width() const { return maxX - minX; }
        double height() const { return maxY - minY; }
        Box united(const Box &other) const;
        bool operator==(const Box &) const = default;
    };

    // Strokes drawn close together in time and place.
    struct Burst {
        double start = 0;
        double end = 0;
        Box box;
        bool operator==(const Burst &) const = default;
    };

    CameraPath() = default;
    CameraPath(View start, std::vector<Move> moves, double ease)
        : start(start), moves(std::move(moves)), ease(ease) {}

    View start;
    std::vector<Move> moves; // ascending time
    double ease = 0.6;       // seconds each move takes

    // The whole picture, always.
    static CameraPath whole();
    static constexpr View wholeView{0.5, 0.5, 1, 1};

    View view(double time) const;

    // The full class video: zooms in on compact bursts of writing.
    static CameraPath zoomingOnWriting(const std::vector<InputEvent> &events, const std::vector<Stroke> &strokes);
    // A portrait reel: a full-height window that pans sideways after the pen.
    // aspect is the captured width / height.
    static CameraPath following(const std::vector<InputEvent> &events, const std::vector<Stroke> &strokes,
                                TimeRange range, double aspect);

    static std::vector<Burst> bursts(const std::vector<InputEvent> &events, const std::vector<Stroke> &strokes,
                                     double maximumSpan);

    bool operator==(const CameraPath &) const = default;
};

} // namespace qs
