#pragma once

#include <cstdint>

namespace qs {

// Stamps the consecutive buffers of one microphone from a count of their
// samples, so that the jitter in the host times they arrive with leaves
// neither gaps nor overlaps in the sound. The count starts at the first
// buffer's host time. When count and clock drift apart (the two clocks run at
// slightly different rates) the count is drawn towards the clock by one sample
// a buffer; only when they are further apart than jitter explains, for buffers
// stamped over a few tens of milliseconds in a row (the source stalled, or ran
// ahead), is the count moved to the clock at once, leaving a gap or dropping
// the overlap. Buffers read in a burst after the reader was held up carry
// nearly the same stamp, so they never make such a run.
class SoundClock {
public:
    // Drift the count follows one sample a buffer.
    static constexpr double slewSeconds = 0.02;
    // Drift beyond which the count is moved at once.
    static constexpr double resyncSeconds = 0.05;
    // Host time, from the first stamp of a run beyond resyncSeconds to the
    // end of its last buffer, before the count moves (three of the
    // microphone's 10-ms buffers in real time).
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
    // The run of buffers beyond resyncSeconds: its first stamp and the
    // drift of its buffer nearest to the count.
    bool inFarRun_ = false;
    double farRunStart_ = 0;
    double nearestFarDrift_ = 0;
};

} // namespace qs
