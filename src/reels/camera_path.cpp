/*
 * Turns recorded strokes and pointer events into timed camera moves, and works out the eased view
 * for an instant. bursts() groups strokes by time and place; zoomingOnWriting() makes a zoom of
 * each group that lasts long enough, while following() uses the groups only to size its window and
 * pans after median pointer positions. Both put a start view, moves and an ease time into a
 * CameraPath, which view() then reads. Events must come in ascending time, because bursts() walks
 * them once; strokes may come in any order. Positions and sizes are fractions of the picture.
 */
#include "reels/camera_path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace qs {

namespace {

// Bursts.
constexpr double kEventSlack = 0.001;
constexpr double kBurstJoinGap = 4.0;

// Zooming on writing.
constexpr double kZoomSpan = 0.5;
constexpr double kZoomMinimumBurst = 1.0;
constexpr double kZoomPadding = 0.12;
constexpr double kZoomLeast = 1.6;
constexpr double kZoomMost = 2.2;
// Equal to 1 / kZoomLeast, so the view size doesn't jump where the zoom factor crosses that limit.
constexpr double kZoomMildSize = 0.625;
constexpr double kZoomLead = 0.3;
constexpr double kReturnGrow = 0.05;
constexpr double kReturnQuiet = 0.5;
constexpr double kReturnLatest = 4.0;
constexpr double kZoomOutRoom = 2.0;
// Must stay longer than kZoomEase, because view() starts each move from the previous move's
// target.
constexpr double kMoveSpacing = 2.0;
constexpr double kZoomEase = 0.6;

// Following the pen.
constexpr double kLongStroke = 0.4;
constexpr double kFollowSpan = 0.65;
constexpr double kPortraitShare = 0.5625; // 9 / 16
constexpr double kWritingMargin = 0.08;
constexpr double kWritingWidest = 0.65;
constexpr double kTargetWindow = 1.5;
constexpr size_t kTargetMinimum = 4;
constexpr double kPanStep = 0.25;
// Longer than kFollowEase, so one pan has finished before the next begins.
constexpr double kPanInterval = 1.5;
constexpr double kPanLeast = 0.02;
constexpr double kFollowEase = 0.7;

struct PointerEvent {
    double t = 0;
    double x = 0;
    double y = 0;
};

bool isPointerKind(InputEvent::Kind kind)
{
    return kind == InputEvent::Kind::move || kind == InputEvent::Kind::down || kind == InputEvent::Kind::up;
}

double clamp(double v, double lo, double hi) { return std::max(lo, std::min(v, hi)); }

std::vector<Stroke> sortedByStart(std::vector<Stroke> strokes)
{
    std::stable_sort(strokes.begin(), strokes.end(), [](const Stroke &a, const Stroke &b) { return a.start < b.start; });
    return strokes;
}

// Smooth step of the linear fraction f.
double eased(double f) { return f * f * (3 - 2 * f); }

// Timed x positions, sorted by time, for window queries.
struct TimedX {
    double t = 0;
    double x = 0;
};

// Median x of the samples between from and to, or nullopt when there are fewer than
// kTargetMinimum. A median keeps one stray sample from pulling the camera. An even count takes the
// upper middle value: of four, the third.
std::optional<double> medianIn(const std::vector<TimedX> &sorted, double from, double to)
{
    const auto first = std::lower_bound(sorted.begin(), sorted.end(), from, [](const TimedX &m, double t) {
        return Tolerant::less(m.t, t);
    });
    const auto last = std::upper_bound(sorted.begin(), sorted.end(), to, [](double t, const TimedX &m) {
        return Tolerant::less(t, m.t);
    });
    if (last <= first || size_t(last - first) < kTargetMinimum)
        return std::nullopt;
    std::vector<double> xs;
    xs.reserve(size_t(last - first));
    for (auto it = first; it < last; ++it)
        xs.push_back(it->x);
    std::sort(xs.begin(), xs.end());
    return xs[xs.size() / 2];
}

} // namespace

CameraPath::Box CameraPath::Box::united(const Box &other) const
{
    return {std::min(minX, other.minX), std::min(minY, other.minY), std::max(maxX, other.maxX),
            std::max(maxY, other.maxY)};
}

CameraPath CameraPath::whole() { return CameraPath(wholeView, {}, kZoomEase); }

// A move whose time equals the asked time has begun but still shows its origin. With ease 0.6 and
// a move at 10, time 10.15 gives f = 0.25, which eases to about 0.156 of the way. An ease of zero
// or less jumps straight to the target.
CameraPath::View CameraPath::view(double time) const
{
    const auto after = std::upper_bound(moves.begin(), moves.end(), time,
                                        [](double t, const Move &m) { return t < m.time; });
    const size_t n = size_t(after - moves.begin());
    if (n == 0)
        return start;
    const Move &move = moves[n - 1];
    const View &origin = n == 1 ? start : moves[n - 2].view;
    double f = ease > 0 ? (time - move.time) / ease : 1.0;
    if (Tolerant::atLeast(f, 1.0))
        f = 1;
    else if (!(f > 0))
        f = 0;
    f = eased(f);
    // At f == 1 the target is returned as it is, since a + (b - a) can differ from b by rounding.
    const auto blend = [f](double a, double b) { return f == 1 ? b : a + (b - a) * f; };
    return {blend(origin.x, move.view.x), blend(origin.y, move.view.y), blend(origin.width, move.view.width),
            blend(origin.height, move.view.height)};
}

std::vector<CameraPath::Burst> CameraPath::bursts(const std::vector<InputEvent> &events,
                                                  const std::vector<Stroke> &strokes, double maximumSpan)
{
    std::vector<PointerEvent> pointer;
    for (const InputEvent &e : events) {
        if (isPointerKind(e.type) && e.x && e.y)
            pointer.push_back({e.t, clamp(*e.x, 0, 1), clamp(*e.y, 0, 1)});
    }

    std::vector<Burst> result;
    size_t cursor = 0;
    for (const Stroke &stroke : sortedByStart(strokes)) {
        const double s = stroke.start;
        const double e = stroke.end;
        // Strokes are sorted by start, so events before this one can't belong to a later one and
        // the cursor never goes back. Overlapping strokes can still share events, because the box
        // loop below moves its own index.
        while (cursor < pointer.size() && pointer[cursor].t < s - kEventSlack)
            ++cursor;
        if (cursor == pointer.size())
            break;
        // A stroke without pointer events has no place, so it is left out.
        if (pointer[cursor].t > e + kEventSlack)
            continue;
        Box box{pointer[cursor].x, pointer[cursor].y, pointer[cursor].x, pointer[cursor].y};
        for (size_t j = cursor + 1; j < pointer.size() && pointer[j].t <= e + kEventSlack; ++j)
            box = box.united({pointer[j].x, pointer[j].y, pointer[j].x, pointer[j].y});

        if (!result.empty()) {
            Burst &previous = result.back();
            const Box joined = previous.box.united(box);
            // Only the newest burst can take the stroke in. After a burst ending at 5, a stroke
            // starting at 8.5 joins if the larger side of the joined box fits maximumSpan. The
            // limit applies to joining only: a single larger stroke still makes a burst of its
            // own.
            if (Tolerant::atMost(s - previous.end, kBurstJoinGap)
                && Tolerant::atMost(std::max(joined.width(), joined.height()), maximumSpan)) {
                // An earlier stroke may end after this one, so the later end is kept.
                previous.end = std::max(previous.end, e);
                previous.box = joined;
                continue;
            }
        }
        result.push_back({s, e, box});
    }
    return result;
}

CameraPath CameraPath::zoomingOnWriting(const std::vector<InputEvent> &events, const std::vector<Stroke> &strokes)
{
    std::vector<Burst> kept;
    for (const Burst &b : bursts(events, strokes, kZoomSpan)) {
        if (Tolerant::atLeast(b.end - b.start, kZoomMinimumBurst))
            kept.push_back(b);
    }

    std::vector<PointerEvent> pointerMoves;
    for (const InputEvent &e : events) {
        if (e.type == InputEvent::Kind::move && e.x && e.y)
            pointerMoves.push_back({e.t, *e.x, *e.y});
    }

    std::vector<Move> walked;
    for (size_t i = 0; i < kept.size(); ++i) {
        const Burst &b = kept[i];
        const double m = std::max(b.box.width(), b.box.height());
        const double z = 1 / (m + kZoomPadding);
        // The view size runs from about 0.455 to 0.625. A burst 0.2 across gives z = 3.125, capped
        // at 2.2, so size 0.455; one 0.4 across gives z = 1.92 and size 0.52; one 0.8 across gives
        // z = 1.09 and the mild size.
        const double size = z < kZoomLeast ? kZoomMildSize : 1 / std::min(z, kZoomMost);
        // Keeps the view inside the picture: with size 0.52 the centre stays between 0.26 and
        // 0.74.
        const double cx = clamp((b.box.minX + b.box.maxX) / 2, size / 2, 1 - size / 2);
        const double cy = clamp((b.box.minY + b.box.maxY) / 2, size / 2, 1 - size / 2);
        walked.push_back({std::max(b.start - kZoomLead, 0.0), View{cx, cy, size, size}});

        const double minX = cx - size / 2 - kReturnGrow;
        const double maxX = cx + size / 2 + kReturnGrow;
        const double minY = cy - size / 2 - kReturnGrow;
        const double maxY = cy + size / 2 + kReturnGrow;
        // The camera returns at the first pointer move that leaves the slightly enlarged view
        // between 0.5 and 4 seconds after the burst, or else at 4 seconds.
        double returnTime = b.end + kReturnLatest;
        for (const PointerEvent &p : pointerMoves) {
            if (!(Tolerant::greater(p.t, b.end + kReturnQuiet) && Tolerant::less(p.t, b.end + kReturnLatest)))
                continue;
            const bool inside = Tolerant::atLeast(p.x, minX) && Tolerant::less(p.x, maxX)
                && Tolerant::atLeast(p.y, minY) && Tolerant::less(p.y, maxY);
            if (!inside) {
                returnTime = p.t;
                break;
            }
        }
        const bool last = i + 1 == kept.size();
        // Without enough time at the whole view, the camera goes straight to the next burst. If a
        // burst ends at 10 and the return falls at 14, the next burst must start at 16.3 or later
        // for the return to be kept.
        if (last || Tolerant::atMost(returnTime + kZoomOutRoom, kept[i + 1].start - kZoomLead))
            walked.push_back({returnTime, wholeView});
    }

    std::vector<Move> final;
    for (size_t i = 0; i < walked.size(); ++i) {
        const Move &move = walked[i];
        if (final.empty()) {
            if (move.view != wholeView)
                final.push_back(move);
            continue;
        }
        if (move.view == final.back().view)
            continue;
        // Moves too close to the last kept one are delayed, and dropped if the next is due by
        // then. After a move at 10, one at 11 shifts to 12; with another due at 11.5 it is dropped
        // and that one takes 12. The final return is never dropped this way, so the path ends on
        // the whole view.
        const double time = std::max(move.time, final.back().time + kMoveSpacing);
        if (i + 1 < walked.size() && Tolerant::atMost(walked[i + 1].time, time))
            continue;
        final.push_back({time, move.view});
    }
    return CameraPath(wholeView, std::move(final), kZoomEase);
}

CameraPath CameraPath::following(const std::vector<InputEvent> &events, const std::vector<Stroke> &strokes,
                                 TimeRange range, double aspect)
{
    const double lower = range.lower;
    const double upper = range.upper;
    // The sampling loop below would never end with an infinite upper bound.
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return whole();

    std::vector<Stroke> longStrokes;
    for (const Stroke &s : strokes) {
        if (Tolerant::atLeast(s.end - s.start, kLongStroke))
            longStrokes.push_back(s);
    }

    double widest = 0;
    for (const Burst &b : bursts(events, longStrokes, kFollowSpan)) {
        if (Tolerant::atLeast(b.end, lower) && Tolerant::atMost(b.start, upper))
            widest = std::max(widest, b.box.width());
    }
    const double base = aspect > 0 && std::isfinite(aspect) ? std::min(kPortraitShare / aspect, 1.0) : 1.0;
    const double writingWidth = std::min(widest + kWritingMargin, kWritingWidest);
    // The window is as wide as a portrait cut needs, or wider to hold the writing. For a 16:9
    // capture base is about 0.316; bursts up to 0.3 wide raise w to 0.38. An unusable aspect gives
    // w = 1, which leaves no room to pan.
    const double w = std::min(1.0, std::max(base, writingWidth));

    std::vector<TimedX> inRange;
    for (const InputEvent &e : events) {
        if (e.type == InputEvent::Kind::move && e.x && range.contains(e.t))
            inRange.push_back({e.t, *e.x});
    }
    if (inRange.empty())
        return whole();
    std::vector<TimedX> writing;
    for (const TimedX &m : inRange) {
        const bool duringStroke = std::any_of(longStrokes.begin(), longStrokes.end(), [&m](const Stroke &s) {
            return Tolerant::within(m.t, s.start, s.end);
        });
        if (duringStroke)
            writing.push_back(m);
    }
    const double t0 = writing.empty() ? inRange.front().t : writing.front().t;

    const auto byTime = [](const TimedX &a, const TimedX &b) { return a.t < b.t; };
    std::vector<TimedX> writingSorted = writing;
    std::stable_sort(writingSorted.begin(), writingSorted.end(), byTime);
    std::vector<TimedX> allSorted = inRange;
    std::stable_sort(allSorted.begin(), allSorted.end(), byTime);
    // Looks ahead from t, so a pan heads for where the pen is about to be. Positions during long
    // strokes come first; other moves count only when those are too few.
    const auto target = [&](double t) -> std::optional<double> {
        if (const auto m = medianIn(writingSorted, t, t + kTargetWindow))
            return m;
        return medianIn(allSorted, t, t + kTargetWindow);
    };

    // The opening view is framed on the first writing in the range, even if that comes well after
    // lower.
    const double c0 = clamp(target(t0).value_or(0.5), w / 2, 1 - w / 2);
    double c = c0;
    double lastPan = -std::numeric_limits<double>::infinity();
    std::vector<Move> moves;
    for (long long k = 0;; ++k) {
        // Computed from k instead of summed, so rounding errors don't build up.
        const double t = lower + double(k) * kPanStep;
        if (!Tolerant::atMost(t, upper))
            break;
        if (!Tolerant::atLeast(t - lastPan, kPanInterval))
            continue;
        const auto e = target(t);
        // Small shifts are ignored: with w = 0.38 the pen must be more than 0.095 from the centre.
        // Without a target the camera holds still.
        if (!e || !Tolerant::greater(std::abs(*e - c), w / 4))
            continue;
        const double f = clamp(*e, w / 2, 1 - w / 2);
        // Near an edge the pen can be far from the centre with no room left to pan. With w = 0.38
        // and c = 0.81, a target of 0.95 is clamped to 0.81, so no move is added and the pan
        // interval doesn't restart.
        if (Tolerant::greater(std::abs(f - c), kPanLeast)) {
            moves.push_back({t, View{f, 0.5, w, 1}});
            c = f;
            lastPan = t;
        }
    }
    return CameraPath(View{c0, 0.5, w, 1}, std::move(moves), kFollowEase);
}

} // namespace qs
