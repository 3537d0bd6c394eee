/*
 * Forwards the meter's calls to a MicrophoneLevelMonitor that it owns.
 */
#include "app/level_meter.h"

#include "capture/microphone_level_monitor.h"

namespace qs {

MicrophoneLevelMeter::MicrophoneLevelMeter() : monitor_(std::make_unique<MicrophoneLevelMonitor>()) {}
// Defined here because destroying the unique_ptr needs the complete monitor type, which the header
// only declares.
MicrophoneLevelMeter::~MicrophoneLevelMeter() = default;

void MicrophoneLevelMeter::start(const std::optional<QString> &deviceID)
{
    monitor_->start(deviceID);
}

void MicrophoneLevelMeter::stop()
{
    monitor_->stop();
}

double MicrophoneLevelMeter::level() const
{
    return monitor_->level();
}

} // namespace qs
