/*
 * Turns logged pointer events into a time-sorted track and answers where the arrow is at a given
 * time. position() first takes the unsmoothed raw() reading, then requires a stroke or recent
 * movement, and finally averages five raw() readings around the time. Both the readings and the
 * movement test find samples by binary search, so the order set up in the constructor must hold.
 */
#include "reels/pointer_path.h"

#include "reels/edit_timeline.h"

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

constexpr double kSmoothingOffsets[] = {-0.08, -0.04, 0.0, 0.04, 0.08};
constexpr double kMinimumBlendSpan = 0.0001;

bool isPointerKind(InputEvent::Kind kind)
{
    return kind == InputEvent::Kind::move || kind == InputEvent::Kind::down || kind == InputEvent::Kind::up;
}

} // namespace

// Events without both coordinates are dropped. The stable sort keeps log order among equal times,
// so the later event wins in raw().
PointerPath::PointerPath(const std::vector<InputEvent> &events) : strokes_(qs::strokes(events))
{
    for (const InputEvent &e : events) {
        if (isPointerKind(e.type) && e.x && e.y)
            samples_.push_back({e.t, *e.x, *e.y});
    }
    std::stable_sort(samples_.begin(), samples_.end(),
                     [](const Sample &a, const Sample &b) { return a.time < b.time; });
}

size_t PointerPath::countUpTo(double time) const
{
    const auto it = std::upper_bound(samples_.begin(), samples_.end(), time,
                                     [](double t, const Sample &s) { return t < s.time; });
    return size_t(it - samples_.begin());
}

// Samples x = 0.2 at 1.0 s and x = 0.4 at 1.2 s give f = 0.5 and x = 0.3 at 1.1 s. Across a gap of
// blendGap or more, or after the last sample, the earlier position holds.
std::optional<PointerPath::Point> PointerPath::raw(double time) const
{
    const size_t n = countUpTo(time);
    if (n == 0)
        return std::nullopt;
    const Sample &p = samples_[n - 1];
    if (n < samples_.size()) {
        const Sample &q = samples_[n];
        if (Tolerant::less(q.time - p.time, blendGap)) {
            const double f = (time - p.time) / std::max(q.time - p.time, kMinimumBlendSpan);
            return Point{p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f};
        }
    }
    return Point{p.x, p.y};
}

std::optional<PointerPath::Point> PointerPath::position(double time) const
{
    const auto here = raw(time);
    if (!here)
        return std::nullopt;

    bool shown = isDown(time);
    if (!shown) {
        // Samples in (time − restWindow, time].
        const double earliest = time - restWindow;
        const auto first = std::upper_bound(samples_.begin(), samples_.end(), earliest, [](double t, const Sample &s) {
            return Tolerant::less(t, s.time);
        });
        const auto last = samples_.begin() + std::ptrdiff_t(countUpTo(time));
        // Movement is measured from the window's first sample, so slow drift adds up. With fewer
        // than two samples in the window nothing can differ and the arrow stays hidden.
        for (auto it = first; it < last && !shown; ++it) {
            shown = Tolerant::greater(std::abs(it->x - first->x), restDistance)
                || Tolerant::greater(std::abs(it->y - first->y), restDistance);
        }
    }
    if (!shown)
        return std::nullopt;

    double sumX = 0;
    double sumY = 0;
    for (const double offset : kSmoothingOffsets) {
        // Readings before the first sample do not exist; the current position fills in, keeping
        // the divisor at five.
        const Point p = raw(time + offset).value_or(*here);
        sumX += p.x;
        sumY += p.y;
    }
    const double count = double(std::size(kSmoothingOffsets));
    return Point{sumX / count, sumY / count};
}

bool PointerPath::isDown(double time) const
{
    return std::any_of(strokes_.begin(), strokes_.end(),
                       [time](const Stroke &s) { return Tolerant::within(time, s.start, s.end); });
}

} // namespace qs
