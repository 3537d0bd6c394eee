/*
 * Turns up to 30 seconds of 16 kHz samples into a scaled log-mel matrix. A front end gets its
 * filters and window from a model file or from the caller, and its constructor adds the Fourier
 * tables. The computation then pads the samples, takes windowed frames to mel power in parallel
 * blocks, and scales the logarithms against the loudest value.
 */
#include "speech/mel.h"

#include "speech/kernels.h"
#include "speech/model_file.h"
#include "speech/thread_pool.h"

#include <algorithm>
#include <cmath>

namespace qs::speech {
namespace {

constexpr double kSampleRateHz = 16000.0;
constexpr double kLinearMelStep = 200.0 / 3.0;
constexpr double kLogStartHz = 1000.0;
constexpr double kLogStartMel = 15.0;
const double kLogStep = std::log(6.4) / 27.0;
constexpr float kLogFloor = 1e-10f;
constexpr float kDynamicRange = 8.0f; // log10 units kept below the loudest value
constexpr int kFrameBlock = 250;

// Linear below 1000 Hz and logarithmic from there; both pieces give 15 at 1000 Hz, so the scale
// has no jump.
double hzToMel(double f)
{
    return f >= kLogStartHz ? kLogStartMel + std::log(f / kLogStartHz) / kLogStep : f / kLinearMelStep;
}

double melToHz(double m)
{
    return m >= kLogStartMel ? kLogStartHz * std::exp(kLogStep * (m - kLogStartMel)) : kLinearMelStep * m;
}

} // namespace

std::vector<float> melFilterBank(int melCount)
{
    std::vector<double> fftFreqs(kFrequencyBins);
    for (int i = 0; i < kFrequencyBins; ++i)
        fftFreqs[i] = (kSampleRateHz / 2) * i / (kFrequencyBins - 1);
    const double lo = hzToMel(0.0), hi = hzToMel(kSampleRateHz / 2);
    // Filter m uses edges m, m + 1 and m + 2, so neighbours overlap and two extra points are
    // needed.
    std::vector<double> melF(melCount + 2);
    for (int i = 0; i < melCount + 2; ++i)
        melF[i] = melToHz(lo + (hi - lo) * i / (melCount + 1));
    std::vector<float> weights(size_t(melCount) * kFrequencyBins);
    for (int m = 0; m < melCount; ++m) {
        // A triangle of width w and height 2 / w has area 1, whatever the filter's width.
        const double enorm = 2.0 / (melF[m + 2] - melF[m]);
        for (int b = 0; b < kFrequencyBins; ++b) {
            // The smaller of the rising and falling slopes forms the triangle; outside it one of
            // them is negative, and the max turns that into 0.
            const double lower = -(melF[m] - fftFreqs[b]) / (melF[m + 1] - melF[m]);
            const double upper = (melF[m + 2] - fftFreqs[b]) / (melF[m + 2] - melF[m + 1]);
            weights[size_t(m) * kFrequencyBins + b] = float(std::max(0.0, std::min(lower, upper)) * enorm);
        }
    }
    return weights;
}

std::vector<float> hannWindow()
{
    std::vector<float> w(kFftSize);
    // Dividing by 400, not 399, makes the window periodic: w[0] is 0, w[200] is 1 and w[399]
    // equals w[1].
    for (int i = 0; i < kFftSize; ++i)
        w[i] = float(0.5 - 0.5 * std::cos(2 * M_PI * i / kFftSize));
    return w;
}

std::unique_ptr<MelFrontEnd> MelFrontEnd::load(const ModelFile &file)
{
    const int mels = file.config().value("n_mels").toInt();
    if (mels != 80 && mels != 128)
        throw ModelError(QStringLiteral("The speech model's front end has an unsupported number of mel bins."));
    const auto &filters = file.tensor("filters", {mels, kFrequencyBins});
    const auto &window = file.tensor("window", {kFftSize});
    // ModelFile::open sets values only for 32-bit float tensors, so the type must be checked
    // before the copies below.
    if (filters.type != TensorType::Float32 || window.type != TensorType::Float32)
        throw ModelError(QStringLiteral("The speech model's front end is damaged."));
    return std::make_unique<MelFrontEnd>(mels, std::vector<float>(filters.values, filters.values + filters.count()),
                                         std::vector<float>(window.values, window.values + window.count()));
}

MelFrontEnd::MelFrontEnd(int melCount, std::vector<float> filters, std::vector<float> window)
    : melCount_(melCount), filters_(std::move(filters)), window_(std::move(window)),
      cosTable_(size_t(kFrequencyBins) * kFftSize), sinTable_(size_t(kFrequencyBins) * kFftSize)
{
    for (int k = 0; k < kFrequencyBins; ++k)
        for (int n = 0; n < kFftSize; ++n) {
            // The remainder keeps the angle within one turn, where it is most precise: k = 200, n
            // = 399 gives 79800 % 400 = 200, an angle of pi.
            const double a = 2 * M_PI * double((long(k) * n) % kFftSize) / kFftSize;
            cosTable_[size_t(k) * kFftSize + n] = float(std::cos(a));
            sinTable_[size_t(k) * kFftSize + n] = float(-std::sin(a));
        }
}

std::vector<float> MelFrontEnd::compute(ThreadPool &pool, const float *samples, long count) const
{
    constexpr int pad = kFftSize / 2;
    // The 30-s window with reflected edges, as a centred short-time transform needs.
    std::vector<float> padded(kWindowSamples + 2 * pad, 0.0f);
    const long n = std::clamp(count, 0L, long(kWindowSamples));
    std::copy_n(samples, n, padded.begin() + pad);
    // Mirrors around the first and last sample without repeating them: index 199 takes 201, and
    // 480200 takes 480198. This has to follow the copy; for short audio the right edge mirrors
    // zeros.
    for (int i = 0; i < pad; ++i) {
        padded[pad - 1 - i] = padded[pad + 1 + i];
        padded[pad + kWindowSamples + i] = padded[pad + kWindowSamples - 2 - i];
    }
    std::vector<float> melT(size_t(kWindowFrames) * melCount_); // frames x mels
    const int blocks = (kWindowFrames + kFrameBlock - 1) / kFrameBlock;
    // Each block has its own buffers and writes only its own rows of melT, so the blocks need no
    // lock.
    pool.parallelFor(blocks, [&](int blk) {
        const int f0 = blk * kFrameBlock;
        const int frames = std::min(kFrameBlock, kWindowFrames - f0);
        std::vector<float> framed(size_t(frames) * kFftSize), re(size_t(frames) * kFrequencyBins),
            im(size_t(frames) * kFrequencyBins);
        for (int f = 0; f < frames; ++f)
            for (int i = 0; i < kFftSize; ++i)
                framed[size_t(f) * kFftSize + i] = padded[size_t(f0 + f) * kHopLength + i] * window_[i];
        // The transform is a plain matrix product with the tables, giving one row of bins per
        // frame.
        gemmNT(frames, kFrequencyBins, kFftSize, framed.data(), kFftSize, cosTable_.data(), kFftSize, re.data(),
               kFrequencyBins);
        gemmNT(frames, kFrequencyBins, kFftSize, framed.data(), kFftSize, sinTable_.data(), kFftSize, im.data(),
               kFrequencyBins);
        for (size_t i = 0; i < re.size(); ++i)
            re[i] = re[i] * re[i] + im[i] * im[i];
        gemmNT(frames, melCount_, kFrequencyBins, re.data(), kFrequencyBins, filters_.data(), kFrequencyBins,
               melT.data() + size_t(f0) * melCount_, melCount_);
    });
    std::vector<float> out(size_t(melCount_) * kWindowFrames);
    float mx = -1e30f;
    for (int f = 0; f < kWindowFrames; ++f)
        for (int m = 0; m < melCount_; ++m) {
            // The floor keeps log10 away from 0, so silence gives -10.
            const float v = std::log10(std::max(melT[size_t(f) * melCount_ + m], kLogFloor));
            out[size_t(m) * kWindowFrames + f] = v;
            mx = std::max(mx, v);
        }
    // Needs the maximum over all frames, hence a second pass. With a maximum of 1, values under -7
    // are raised to -7, and the result runs from -0.75 to 1.25.
    for (auto &v : out)
        v = (std::max(v, mx - kDynamicRange) + 4.0f) / 4.0f;
    return out;
}

} // namespace qs::speech
