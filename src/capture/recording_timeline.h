#pragma once

#include <optional>
#include <vector>

namespace qs {

// Maps host time (seconds of the monotonic clock) to video time (seconds of
// the pause-free movie). A plain value: readers on other threads take a copy.
// Calls that do not apply in the current state are ignored.
class RecordingTimeline {
public:
    bool hasStarted() const { return !segments_.empty(); }
    bool isPaused() const;

    void start(double hostTime);
    void pause(double hostTime);
    void resume(double hostTime);
    void stop(double hostTime);

    // None when hostTime lies before the start, in a pause or after the stop.
    std::optional<double> videoTime(double hostTime) const;
    // Length of video recorded up to hostTime.
    double duration(double hostTime) const;

private:
    struct Segment {
        double hostStart = 0;
        std::optional<double> hostEnd;
        double videoStart = 0;
    };

    std::vector<Segment> segments_;
    bool stopped_ = false;
};

} // namespace qs
