/*
 * Turns words, pauses and strokes into an ordered list of kept source segments with speeds, and
 * converts times between the source movie and the edited output. make() first finds the silent
 * writing to speed up, then the cuts, whose pause part avoids that writing, and finally slices the
 * range at the span edges and decides each slice by its midpoint. The conversions walk the
 * segments from the first one, so a timeline built directly from a segment list must bring them in
 * ascending order without overlaps.
 */
#include "reels/edit_timeline.h"

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

struct Span {
    double start = 0;
    double end = 0;
};

// Half-widths and lengths of the cut rules, in seconds.
constexpr double kStrokeJoinGap = 3.0;
constexpr double kPauseMinimum = 0.3;
constexpr double kPauseMargin = 0.15;
constexpr double kStrokeMargin = 0.15;
constexpr double kCutMinimum = 0.5;
constexpr double kSegmentMinimum = 0.08;
constexpr double kJoinGap = 0.001;

Span spanOf(double start, double end) { return {start, std::max(start, end)}; }

void sortByStart(std::vector<Span> &spans)
{
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
}

bool inAny(double t, const std::vector<Span> &spans)
{
    return std::any_of(spans.begin(), spans.end(),
                       [t](const Span &s) { return Tolerant::within(t, s.start, s.end); });
}

std::vector<Span> writingSpans(const std::vector<Stroke> &strokes)
{
    std::vector<Span> sorted;
    sorted.reserve(strokes.size());
    for (const Stroke &s : strokes)
        sorted.push_back(spanOf(s.start, s.end));
    sortByStart(sorted);
    // Strokes at 0–2 s and 4.5–6 s become one span 0–6, as the gap of 2.5 s is within the limit;
    // one starting at 9.5 s opens a new span. Taking the larger end matters when a short stroke
    // lies inside a longer one.
    std::vector<Span> spans;
    for (const Span &s : sorted) {
        if (!spans.empty() && Tolerant::atMost(s.start - spans.back().end, kStrokeJoinGap))
            spans.back().end = std::max(spans.back().end, s.end);
        else
            spans.push_back(s);
    }
    return spans;
}

// Intersects each writing span with each gap between spoken words; fillers do not interrupt the
// silence. For a range of 0–30 s, writing at 2–20 and a word at 12–13, the first gap gives 2–12,
// which is long enough, and the second gives 13–20, which at 7 s is dropped.
std::vector<Span> spedUpStretches(double lower, double upper, const QList<TranscriptWord> &words,
                                  const std::vector<Span> &writing)
{
    std::vector<Span> speech;
    for (const TranscriptWord &w : words) {
        if (!w.isFiller)
            speech.push_back(spanOf(w.start, w.end));
    }
    sortByStart(speech);
    // An empty span at the upper end acts as a last word, so writing after the final real word is
    // examined too.
    speech.push_back({upper, upper});

    std::vector<Span> stretches;
    double cursor = lower;
    for (const Span &said : speech) {
        for (const Span &span : writing) {
            const Span candidate{std::max(span.start, cursor), std::min(span.end, said.start)};
            if (Tolerant::atLeast(candidate.end - candidate.start, EditTimeline::silentWritingMinimum))
                stretches.push_back(candidate);
        }
        cursor = std::max(cursor, said.end);
    }
    return stretches;
}

std::vector<Span> cuts(const QList<TranscriptWord> &words, const QList<TranscriptPause> &pauses,
                       const std::vector<Stroke> &strokes, const std::vector<Span> &spedUp)
{
    std::vector<Span> result;
    for (const TranscriptWord &w : words) {
        if (w.isFiller)
            result.push_back(spanOf(w.start, w.end));
    }

    // Only pause cuts respect these ranges; a filler word is removed even while a stroke is being
    // drawn.
    std::vector<Span> protectedRanges;
    for (const Stroke &s : strokes)
        protectedRanges.push_back({std::max(s.start - kStrokeMargin, 0.0), std::max(s.start, s.end) + kStrokeMargin});
    protectedRanges.insert(protectedRanges.end(), spedUp.begin(), spedUp.end());
    sortByStart(protectedRanges);

    for (const TranscriptPause &pause : pauses) {
        if (!Tolerant::greater(pause.duration, kPauseMinimum))
            continue;
        // With a margin taken off both sides, a pause must last at least 0.8 s before the 0.5 s
        // minimum for a cut can be met.
        double left = pause.start + kPauseMargin;
        const double right = pause.start + pause.duration - kPauseMargin;
        // Cuts what remains of the pause around the protected ranges. A pause of 4 s at 10 s
        // leaves 10.15–13.85; a stroke at 12–12.5 protects 11.85–12.65, so the cuts are
        // 10.15–11.85 and 12.65–13.85. The left edge only moves forward, which is why the ranges
        // are sorted by start.
        for (const Span &p : protectedRanges) {
            if (!(left < p.end && p.start < right))
                continue;
            if (Tolerant::atLeast(p.start - left, kCutMinimum))
                result.push_back({left, p.start});
            left = std::max(left, p.end);
        }
        if (Tolerant::atLeast(right - left, kCutMinimum))
            result.push_back({left, right});
    }
    return result;
}

} // namespace

EditSegment::EditSegment(double start, double end, double speed)
    : start(start), end(end), speed(std::isfinite(speed) && speed > 0 ? speed : 1.0)
{
}

EditTimeline EditTimeline::make(TimeRange range, const QList<TranscriptWord> &words,
                                const QList<TranscriptPause> &pauses, const std::vector<Stroke> &strokes,
                                const Options &options)
{
    const double lower = range.lower;
    // A reversed range collapses to a single point, which leaves one boundary and therefore no
    // segments.
    const double upper = std::max(range.lower, range.upper);
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return EditTimeline();

    const double speed = options.silentWritingSpeed.value_or(0);
    const bool speedsUp = std::isfinite(speed) && speed > 0;

    std::vector<Span> spedUp;
    if (speedsUp)
        spedUp = spedUpStretches(lower, upper, words, writingSpans(strokes));
    std::vector<Span> cutSpans;
    if (options.cutFillers)
        cutSpans = cuts(words, pauses, strokes, spedUp);

    std::vector<double> boundaries{lower, upper};
    const auto addBoundary = [&](double t) {
        if (t >= lower && t <= upper)
            boundaries.push_back(t);
    };
    for (const Span &s : cutSpans) {
        addBoundary(s.start);
        addBoundary(s.end);
    }
    for (const Span &s : spedUp) {
        addBoundary(s.start);
        addBoundary(s.end);
    }
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    std::vector<EditSegment> segments;
    for (size_t i = 0; i + 1 < boundaries.size(); ++i) {
        const double a = boundaries[i];
        const double b = boundaries[i + 1];
        // No span edge lies strictly between neighbouring boundaries, so the midpoint speaks for
        // the whole slice. The cut test comes first: a cut wins over a speed-up.
        const double middle = (a + b) / 2;
        if (inAny(middle, cutSpans))
            continue;
        const double pieceSpeed = speedsUp && inAny(middle, spedUp) ? speed : 1.0;
        if (!segments.empty() && segments.back().speed == pieceSpeed && a - segments.back().end < kJoinGap)
            segments.back().end = b;
        else
            segments.emplace_back(a, b, pieceSpeed);
    }
    // This has to follow the merging, or short slices that belong to a longer segment would be
    // lost.
    std::erase_if(segments, [](const EditSegment &s) { return Tolerant::less(s.end - s.start, kSegmentMinimum); });
    return EditTimeline(std::move(segments));
}

double EditTimeline::duration() const
{
    double sum = 0;
    for (const EditSegment &s : segments_)
        sum += s.duration();
    return sum;
}

double EditTimeline::sourceTime(double output) const
{
    if (segments_.empty())
        return 0;
    double remaining = std::max(output, 0.0);
    for (const EditSegment &s : segments_) {
        const double d = s.duration();
        // With segments 0–10 at speed 1 and 10–30 at speed 2, output 15 leaves 5 s for the second
        // one and gives 10 + 5 × 2 = 20. At a joint the earlier segment answers, unlike in
        // segment().
        if (remaining <= d)
            return s.start + remaining * s.speed;
        remaining -= d;
    }
    return segments_.back().end;
}

double EditTimeline::outputTime(double source) const
{
    double sum = 0;
    for (const EditSegment &s : segments_) {
        if (source < s.start)
            return sum;
        if (source <= s.end)
            return sum + (source - s.start) / s.speed;
        sum += s.duration();
    }
    return sum;
}

std::optional<EditSegment> EditTimeline::segment(double output) const
{
    if (segments_.empty())
        return std::nullopt;
    double remaining = std::max(output, 0.0);
    for (const EditSegment &s : segments_) {
        const double d = s.duration();
        if (d > remaining)
            return s;
        remaining -= d;
    }
    return segments_.back();
}

QList<TranscriptWord> EditTimeline::words(const QList<TranscriptWord> &sourceWords) const
{
    QList<TranscriptWord> moved;
    for (const TranscriptWord &w : sourceWords) {
        const double middle = (w.start + w.end) / 2;
        const bool kept = std::any_of(segments_.begin(), segments_.end(), [middle](const EditSegment &s) {
            return Tolerant::within(middle, s.start, s.end);
        });
        if (!kept)
            continue;
        TranscriptWord out = w;
        out.start = outputTime(w.start);
        // The maximum keeps a word whose source end precedes its start from getting a negative
        // length.
        out.end = std::max(out.start, outputTime(w.end));
        moved.append(out);
    }
    return moved;
}

} // namespace qs
