#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

typedef struct pa_mainloop pa_mainloop;

namespace qs {

namespace pulse {
class Client;
class RecordStream;
}

// The level meter of one microphone. start() and stop() return at once; the
// sound-server work runs in order on the monitor's own thread, which also
// receives the sound. level() may be polled from any thread.
class MicrophoneLevelMonitor {
public:
    MicrophoneLevelMonitor();
    ~MicrophoneLevelMonitor();
    MicrophoneLevelMonitor(const MicrophoneLevelMonitor &) = delete;
    MicrophoneLevelMonitor &operator=(const MicrophoneLevelMonitor &) = delete;

    // Meters that source, or the default microphone when it is none or unknown.
    // Starting the source already metered changes nothing.
    void start(const std::optional<QString> &deviceID);
    // Stops metering; the level reads 0.
    void stop();
    // The latest level, 0 to 1.
    double level() const;

    // The level of a buffer of mono samples, from its average power.
    static double level(std::span<const std::int16_t> samples);
    // Average power in dB below full scale; −110 dB for an empty buffer.
    static float averagePower(std::span<const std::int16_t> samples);
    // (dB + 50) ÷ 50, clamped to 0…1.
    static float levelFromPower(float decibels);

private:
    void post(std::function<void()> task);
    void run();
    void startOnQueue(const std::optional<QString> &deviceID);
    void stopOnQueue();
    void setLatest(double value);

    // Owned by the monitor's thread.
    std::unique_ptr<pulse::Client> client_;
    std::unique_ptr<pulse::RecordStream> stream_;
    std::optional<QString> deviceID_;

    mutable std::mutex latestLock_; // guards latest_
    double latest_ = 0;

    std::mutex tasksLock_; // guards tasks_, quit_ and loop_
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
    pa_mainloop *loop_ = nullptr; // the client's loop while there is one, for wake-ups

    std::thread thread_;
};

} // namespace qs
