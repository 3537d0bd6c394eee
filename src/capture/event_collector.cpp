/*
 * Turns raw input into log events in two stages. add() filters each input, normalises its position
 * to the area in force at that moment and stores it with its host time. events() copies that list
 * under the lock and maps the times after releasing it, so the mapping doesn't hold up add().
 */
#include "capture/event_collector.h"

#include <cmath>

namespace qs {
namespace {

// Rounds half away from zero to a multiple of 1/scale.
double roundTo(double value, double scale)
{
    return std::round(value * scale) / scale;
}

} // namespace

void EventCollector::setArea(const QRectF &area)
{
    std::lock_guard guard(lock_);
    area_ = area;
}

void EventCollector::add(const RawInput &raw)
{
    std::lock_guard guard(lock_);
    if (raw.kind == InputEvent::Kind::key) {
        pending_.push_back(InputEvent{raw.hostTime, InputEvent::Kind::key, {}, {}, {}, {}, {}});
        return;
    }
    // Noted before the thinning, so a dropped pen move still counts for penWasActive().
    if (raw.isPen)
        lastPen_ = raw.hostTime;
    if (raw.kind == InputEvent::Kind::move) {
        // Measured from the last kept move: of moves at 0, 10 and 20 ms the second is dropped.
        if (raw.hostTime - lastMove_ < minimumMoveInterval)
            return;
        lastMove_ = raw.hostTime;
    }
    if (!(area_.width() > 0) || !(area_.height() > 0))
        return;
    InputEvent event;
    event.t = raw.hostTime;
    event.type = raw.kind;
    // With left 100 and width 200, x 150 becomes 0.25; positions outside the area fall below 0 or
    // above 1.
    event.x = roundTo((raw.location.x() - area_.left()) / area_.width(), 10000);
    event.y = roundTo((raw.location.y() - area_.top()) / area_.height(), 10000);
    event.source = raw.isPen ? InputEvent::Source::pen : InputEvent::Source::mouse;
    if (raw.isPen)
        event.pressure = roundTo(raw.pressure, 10000);
    event.button = raw.button;
    pending_.push_back(event);
}

bool EventCollector::penWasActive(double hostTime) const
{
    std::lock_guard guard(lock_);
    return lastPen_ >= hostTime;
}

std::vector<InputEvent> EventCollector::events(const RecordingTimeline &timeline) const
{
    std::vector<InputEvent> snapshot;
    {
        std::lock_guard guard(lock_);
        snapshot = pending_;
    }
    std::vector<InputEvent> result;
    result.reserve(snapshot.size());
    for (InputEvent event : snapshot) {
        const std::optional<double> video = timeline.videoTime(event.t);
        if (!video)
            continue;
        event.t = roundTo(*video, 1000);
        result.push_back(event);
    }
    return result;
}

} // namespace qs
