#pragma once

#include <cstdint>

namespace qs {

// Stamps the consecutive buffers of one microphone from a count of their
// samples, so that the jitter in the host times they arrive with leaves
// neither gaps nor overlaps in the sound. The count starts at the first
// buffer's host time. When count and clock drift apart (the two clocks run at
// slightly different rates) the count is drawn towards the clock by one sample
// a buffer; only when they are further apart than jitter explains, for a few
// buffers' worth of sound in a row (the source stalled, or ran ahead), is the
// count moved to the clock at once, leaving a gap or dropping the overlap.
class SoundClock {
public:
    // Drift the count follows one sample a buffer.
    static constexpr double slewSeconds = 0.02;
    // Drift beyond which the count is moved at once.
    static constexpr double resyncSeconds = 0.05;
    // Sound in a row beyond resyncSeconds before the count moves (three of
    // the microphone's 10-ms buffers).
    static constexpr double resyncRunSeconds = 0.03;

    explicit SoundClock(double sampleRate) : rate_(sampleRate) {}

    // The host time of the first sample of a buffer of `samples` samples that
    // came stamped hostTime. Every buffer of the source is counted, also those
    // the caller then drops.
    double place(double hostTime, int samples);

private:
    double expected() const { return anchor_ + double(count_ + shift_) / rate_; }

    double rate_;
    bool started_ = false;
    double anchor_ = 0;
    std::int64_t count_ = 0; // samples since the anchor
    std::int64_t shift_ = 0; // samples the count was drawn by
    std::int64_t farSamples_ = 0; // in a row beyond resyncSeconds
    double nearestFarDrift_ = 0;  // of those buffers
};

} // namespace qs
