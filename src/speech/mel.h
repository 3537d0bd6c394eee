#pragma once

#include <memory>
#include <vector>

namespace qs::speech {

class ModelFile;
class ThreadPool;

inline constexpr int kFftSize = 400;
inline constexpr int kHopLength = 160;
inline constexpr int kFrequencyBins = kFftSize / 2 + 1;
inline constexpr int kWindowSamples = 480000; // 30 s at 16 kHz
inline constexpr int kWindowFrames = kWindowSamples / kHopLength; // 3000

// Slaney-style mel filters (n_mels x kFrequencyBins), area-normalised, 0 to 8 kHz.
std::vector<float> melFilterBank(int melCount);
// The periodic Hann window of kFftSize samples.
std::vector<float> hannWindow();

// The log-mel front end: 30 s of 16 kHz samples to n_mels x 3000 values.
class MelFrontEnd {
public:
    // Reads the "mel" weight file (filters and window). Throws ModelError.
    static std::unique_ptr<MelFrontEnd> load(const ModelFile &file);
    MelFrontEnd(int melCount, std::vector<float> filters, std::vector<float> window);

    int melCount() const { return melCount_; }
    // samples beyond 30 s are ignored, fewer are padded with zeros.
    std::vector<float> compute(ThreadPool &pool, const float *samples, long count) const;

private:
    int melCount_;
    std::vector<float> filters_; // n_mels x bins
    std::vector<float> window_;
    std::vector<float> cosTable_; // bins x kFftSize
    std::vector<float> sinTable_;
};

} // namespace qs::speech
