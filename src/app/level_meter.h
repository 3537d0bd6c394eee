#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace qs {

class MicrophoneLevelMonitor;

// The microphone meter of the menu-bar panel. start() and stop() return at
// once; level() is 0 to 1 and may be read at any time.
class LevelMeter {
public:
    virtual ~LevelMeter() = default;
    virtual void start(const std::optional<QString> &deviceID) = 0;
    virtual void stop() = 0;
    virtual double level() const = 0;
};

// The sound server's meter.
class MicrophoneLevelMeter final : public LevelMeter {
public:
    MicrophoneLevelMeter();
    ~MicrophoneLevelMeter() override;
    void start(const std::optional<QString> &deviceID) override;
    void stop() override;
    double level() const override;

private:
    std::unique_ptr<MicrophoneLevelMonitor> monitor_;
};

} // namespace qs
