/*
 * Keeps a list of recorded stretches and converts between them and movie time. Only the last
 * segment can be open; an end time marks a pause or the stop. Ends never precede their starts,
 * because late or backward times are clamped.
 */
#include "capture/recording_timeline.h"

#include <algorithm>

namespace qs {

bool RecordingTimeline::isPaused() const
{
    return !stopped_ && !segments_.empty() && segments_.back().hostEnd.has_value();
}

void RecordingTimeline::start(double hostTime)
{
    if (!segments_.empty())
        return;
    segments_.push_back(Segment{hostTime, std::nullopt, 0});
}

void RecordingTimeline::pause(double hostTime)
{
    if (stopped_ || segments_.empty() || segments_.back().hostEnd)
        return;
    Segment &last = segments_.back();
    last.hostEnd = std::max(hostTime, last.hostStart);
}

void RecordingTimeline::resume(double hostTime)
{
    if (stopped_ || segments_.empty() || !segments_.back().hostEnd)
        return;
    const Segment previous = segments_.back();
    const double previousEnd = *previous.hostEnd;
    // The new stretch continues where the last one ended in the movie: start at 10, pause at 15
    // and resume at 20 give videoStart 5, so host time 22 maps to 7.
    segments_.push_back(Segment{std::max(hostTime, previousEnd), std::nullopt,
                                previous.videoStart + (previousEnd - previous.hostStart)});
}

void RecordingTimeline::stop(double hostTime)
{
    if (!stopped_ && !segments_.empty() && !segments_.back().hostEnd) {
        Segment &last = segments_.back();
        last.hostEnd = std::max(hostTime, last.hostStart);
    }
    stopped_ = true;
}

std::optional<double> RecordingTimeline::videoTime(double hostTime) const
{
    // Newest first, so the first segment that began by hostTime decides; in the example above, 17
    // falls past the end at 15 and gives none.
    for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
        if (it->hostStart > hostTime)
            continue;
        if (it->hostEnd && hostTime > *it->hostEnd)
            return std::nullopt;
        return it->videoStart + (hostTime - it->hostStart);
    }
    return std::nullopt;
}

double RecordingTimeline::duration(double hostTime) const
{
    if (segments_.empty())
        return 0;
    const Segment &last = segments_.back();
    const double end = last.hostEnd.value_or(hostTime);
    return last.videoStart + std::max(std::min(hostTime, end) - last.hostStart, 0.0);
}

} // namespace qs
