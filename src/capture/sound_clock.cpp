#include "capture/sound_clock.h"

#include <cmath>

namespace qs {

double SoundClock::place(double hostTime, int samples)
{
    if (!started_) {
        started_ = true;
        anchor_ = hostTime;
    }
    const double drift = hostTime - expected();
    if (std::abs(drift) > resyncSeconds) {
        // A run counts only while it keeps one direction; its least delayed
        // buffer tells best how far the count is off.
        if (inFarRun_ && (drift > 0) != (nearestFarDrift_ > 0))
            inFarRun_ = false;
        if (!inFarRun_) {
            inFarRun_ = true;
            farRunStart_ = hostTime;
            nearestFarDrift_ = drift;
        } else if (std::abs(drift) < std::abs(nearestFarDrift_)) {
            nearestFarDrift_ = drift;
        }
        if (hostTime + double(samples) / rate_ - farRunStart_ >= resyncRunSeconds - 1e-9) {
            anchor_ = expected() + nearestFarDrift_;
            count_ = 0;
            shift_ = 0;
            inFarRun_ = false;
        }
    } else {
        inFarRun_ = false;
        if (drift > slewSeconds)
            ++shift_;
        else if (drift < -slewSeconds)
            --shift_;
    }
    const double placed = expected();
    count_ += samples;
    return placed;
}

} // namespace qs
