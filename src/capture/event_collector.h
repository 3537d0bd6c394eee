#pragma once

#include "capture/input_event.h"
#include "capture/recording_timeline.h"

#include <QRectF>

#include <limits>
#include <mutex>
#include <vector>

namespace qs {

// Turns the input monitor's raw events into logged events for one recording.
// add() runs on the monitor's thread, the rest on the main thread; one lock
// guards every field and nothing else is locked while it is held.
class EventCollector {
public:
    static constexpr double minimumMoveInterval = 1.0 / 60.0;

    // area: the recorded display or window, in global screen coordinates.
    explicit EventCollector(const QRectF &area) : area_(area) {}

    EventCollector(const EventCollector &) = delete;
    EventCollector &operator=(const EventCollector &) = delete;

    // Later events are normalised to the new area; earlier ones keep their values.
    void setArea(const QRectF &area);
    void add(const RawInput &raw);
    // True when the last pen event came at or after hostTime.
    bool penWasActive(double hostTime) const;
    // The pending events in video time, dropping those the timeline doesn't
    // map; the pending list is left as it is.
    std::vector<InputEvent> events(const RecordingTimeline &timeline) const;

private:
    mutable std::mutex lock_;
    QRectF area_;
    std::vector<InputEvent> pending_; // host times
    double lastMove_ = -std::numeric_limits<double>::infinity();
    double lastPen_ = -std::numeric_limits<double>::infinity();
};

} // namespace qs
