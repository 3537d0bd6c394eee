#pragma once

#include "capture/input_event.h"

#include <vector>

namespace qs {

// One press-drag-release span, in video time.
struct Stroke {
    double start = 0;
    double end = 0;

    bool operator==(const Stroke &) const = default;
};

// The strokes of a log in event order: a down opens one (a second down keeps
// it open), moves extend it, an up closes it; one still open at the end counts.
std::vector<Stroke> strokes(const std::vector<InputEvent> &events);

} // namespace qs
