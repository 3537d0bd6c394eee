/*
 * Turns microphone sound into a 0 to 1 level on a thread that lives as long as the monitor. Public
 * calls queue tasks, and that thread runs them in order, so the client and stream are touched by
 * it alone and need no lock. While a stream is open the thread alternates between queued tasks and
 * the sound server's loop, whose callback stores each buffer's level for pollers to read under a
 * separate lock.
 */
#include "capture/microphone_level_monitor.h"

#include "capture/capture_permissions.h"
#include "platform/pulse.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs {
namespace {

constexpr float kSilentDecibels = -110.0f;
constexpr float kFloorDecibels = -50.0f;
constexpr char kQueueLabel[] = "app.quillstead.level";

void nameThisThread()
{
    // Only the first 15 characters of the label are copied; the last zero stays as the terminator,
    // and a longer name would be refused.
    char name[16] = {}; // Linux thread names hold 15 bytes
    std::copy_n(kQueueLabel, std::min<std::size_t>(sizeof kQueueLabel - 1, 15), name);
    pthread_setname_np(pthread_self(), name);
}

} // namespace

MicrophoneLevelMonitor::MicrophoneLevelMonitor()
{
    thread_ = std::thread([this] { run(); });
}

MicrophoneLevelMonitor::~MicrophoneLevelMonitor()
{
    {
        std::lock_guard lock(tasksLock_);
        quit_ = true;
        // The loop pointer is cleared under this same lock before the client is destroyed, so a
        // wake-up can't reach a loop that is gone.
        if (loop_)
            pa_mainloop_wakeup(loop_);
    }
    wake_.notify_one();
    thread_.join();
}

float MicrophoneLevelMonitor::averagePower(std::span<const std::int16_t> samples)
{
    if (samples.empty())
        return kSilentDecibels;
    float sum = 0;
    for (const std::int16_t s : samples) {
        const float x = s / 32768.0f;
        sum += x * x;
    }
    const float mean = sum / static_cast<float>(samples.size());
    // Digital silence has no logarithm and gives minus infinity, which the clamp in levelFromPower
    // turns into 0.
    return mean > 0 ? 10.0f * std::log10(mean) : -std::numeric_limits<float>::infinity();
}

float MicrophoneLevelMonitor::levelFromPower(float decibels)
{
    // Samples all at a tenth of full scale have a mean square of 0.01, so −20 dB, and (−20 + 50) /
    // 50 gives 0.6.
    return std::clamp((decibels - kFloorDecibels) / -kFloorDecibels, 0.0f, 1.0f);
}

double MicrophoneLevelMonitor::level(std::span<const std::int16_t> samples)
{
    return levelFromPower(averagePower(samples));
}

double MicrophoneLevelMonitor::level() const
{
    std::lock_guard lock(latestLock_);
    return latest_;
}

void MicrophoneLevelMonitor::setLatest(double value)
{
    std::lock_guard lock(latestLock_);
    latest_ = value;
}

void MicrophoneLevelMonitor::start(const std::optional<QString> &deviceID)
{
    post([this, deviceID] { startOnQueue(deviceID); });
}

void MicrophoneLevelMonitor::stop()
{
    post([this] { stopOnQueue(); });
}

void MicrophoneLevelMonitor::post(std::function<void()> task)
{
    {
        std::lock_guard lock(tasksLock_);
        tasks_.push_back(std::move(task));
        if (loop_)
            pa_mainloop_wakeup(loop_);
    }
    wake_.notify_one();
}

void MicrophoneLevelMonitor::run()
{
    nameThisThread();
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(tasksLock_);
            // With a client open the thread must not sleep here, since it has to go on to iterate
            // the loop that delivers the sound.
            if (!client_)
                wake_.wait(lock, [&] { return quit_ || !tasks_.empty(); });
            // Quitting comes before the queue: tasks still waiting are dropped unrun.
            if (quit_)
                break;
            if (!tasks_.empty()) {
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
        }
        if (task) {
            task();
            // Goes back for the next task first, so the queue is empty before the thread blocks in
            // the loop.
            continue;
        }
        // Metering: wait for sound or for the next task.
        try {
            client_->iterate(pulse::Client::Block::yes);
            if (stream_->isBroken())
                throw pulse::PulseError(QStringLiteral("The microphone went away."));
        } catch (const pulse::PulseError &) {
            // The server or the source went away: idle, keeping the last level.
            stopOnQueue();
        }
    }
    stream_.reset();
    std::lock_guard lock(tasksLock_);
    loop_ = nullptr;
    client_.reset();
}

void MicrophoneLevelMonitor::startOnQueue(const std::optional<QString> &deviceID)
{
    // The device ID outlives a stop, so the stream is tested too; otherwise the same microphone
    // couldn't be started again.
    if (stream_ && deviceID == deviceID_)
        return;
    // stopOnQueue zeroes the level, so it is put back to keep the meter from resting at 0 until
    // the new source's first buffer.
    const double kept = level();
    stopOnQueue();
    setLatest(kept);
    if (Permissions::state(CapturePermission::microphone) != PermissionState::granted)
        return;
    try {
        auto client = std::make_unique<pulse::Client>(pulse::Client::connect("Quillstead"));
        std::string device;
        if (deviceID) {
            const auto found = client->source(deviceID->toStdString());
            if (found)
                device = found->name;
        }
        auto stream = std::make_unique<pulse::RecordStream>(client->record(
            device, pulse::RecordFormat{},
            [this](const std::int16_t *samples, std::size_t count) { setLatest(level({samples, count})); }));
        {
            // Published only once both client and stream exist; if either throws, the pointer
            // stays null and the locals clean up.
            std::lock_guard lock(tasksLock_);
            loop_ = client->mainloop();
        }
        client_ = std::move(client);
        stream_ = std::move(stream);
        deviceID_ = deviceID;
    } catch (const pulse::PulseError &) {
        // A missing server or a refused stream leaves the monitor idle.
    }
}

void MicrophoneLevelMonitor::stopOnQueue()
{
    // The stream goes before the client it was made from.
    stream_.reset();
    {
        std::lock_guard lock(tasksLock_);
        loop_ = nullptr;
    }
    client_.reset();
    setLatest(0);
}

} // namespace qs
