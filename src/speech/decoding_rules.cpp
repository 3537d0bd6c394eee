/*
 * Holds the arithmetic around token sampling. makeLogitRules() gathers the limits of one decoding,
 * and applyLogitRules() uses them to mask logits in place, given the tokens sampled so far. The
 * statistics of an attempt go to needsFallback(), fallbackTemperatures() lists the temperatures to
 * try, and splitSegments() cuts the tokens into timed segments and says how far to move on.
 * Throughout, ids from timestampBegin upwards are timestamps in steps of 0.02 s. The functions
 * keep no state between calls.
 */
#include "speech/decoding_rules.h"

#include "speech/kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs::speech {
namespace {

constexpr float kNegativeInfinity = -std::numeric_limits<float>::infinity();
constexpr float kHighestTemperature = 1.0f;

} // namespace

LogitRules makeLogitRules(const DecodingOptions &options, const SpecialTokens &tokens, int vocabulary,
                          std::vector<int> blankTokens)
{
    LogitRules r;
    // Only the address is kept, so tokens must outlive the returned rules.
    r.tokens = &tokens;
    r.vocabulary = vocabulary;
    r.withoutTimestamps = options.withoutTimestamps;
    r.maxInitialTimestamp = options.maxInitialTimestamp;
    r.suppressBlank = options.suppressBlank;
    r.blankTokens = std::move(blankTokens);
    // A list in the options replaces the model's own, but the special tokens below are added in
    // both cases.
    r.suppress = options.suppressTokens ? *options.suppressTokens : tokens.suppress;
    // Tokens that only the forced prefix may hold.
    for (int t : {tokens.startOfTranscript, tokens.translate, tokens.transcribe, tokens.startOfLm,
                  tokens.startOfPrevious, tokens.noSpeech})
        r.suppress.push_back(t);
    for (const auto &lang : tokens.languages)
        r.suppress.push_back(lang.second);
    r.suppress.push_back(tokens.noTimestamps);
    // applyLogitRules() indexes the logits with these ids unchecked, so those outside the
    // vocabulary must go here; blankTokens are tested there instead.
    std::erase_if(r.suppress, [&](int t) { return t < 0 || t >= vocabulary; });
    return r;
}

void applyLogitRules(const LogitRules &rules, const std::vector<int> &sampled, float *logits)
{
    const SpecialTokens &tk = *rules.tokens;
    const int vocab = rules.vocabulary, tsBegin = tk.timestampBegin;
    for (int t : rules.suppress)
        logits[t] = kNegativeInfinity;
    if (rules.suppressBlank && sampled.empty())
        for (int t : rules.blankTokens)
            if (t >= 0 && t < vocab)
                logits[t] = kNegativeInfinity;
    if (rules.withoutTimestamps) {
        std::fill(logits + tsBegin, logits + vocab, kNegativeInfinity);
        return;
    }
    const size_t n = sampled.size();
    const bool lastWasTimestamp = n >= 1 && sampled[n - 1] >= tsBegin;
    // With one token sampled, the missing one before it counts as a timestamp, so an opening
    // timestamp is treated like a closed pair and text follows. With timestamps from 100, {100}
    // masks the timestamps, while {100, 7, 150} masks the text.
    const bool penultimateWasTimestamp = n < 2 || sampled[n - 2] >= tsBegin;
    if (lastWasTimestamp) {
        if (penultimateWasTimestamp) // a pair closed a segment: text must follow
            std::fill(logits + tsBegin, logits + vocab, kNegativeInfinity);
        else // a lone timestamp ends the text of a segment: a timestamp or the end must follow
            std::fill(logits, logits + tk.endOfText, kNegativeInfinity);
    }
    // Timestamps never go backwards; after a closing one they must advance.
    int lastTimestamp = -1;
    for (auto it = sampled.rbegin(); it != sampled.rend(); ++it)
        if (*it >= tsBegin) {
            lastTimestamp = *it;
            break;
        }
    if (lastTimestamp >= 0) {
        // After {100, 7, 150} the floor is 150, so the same time may open the next segment; after
        // {100, 7, 150, 150, 8} it is 151.
        const int floor = (lastWasTimestamp && !penultimateWasTimestamp) ? lastTimestamp : lastTimestamp + 1;
        std::fill(logits + tsBegin, logits + std::min(floor, vocab), kNegativeInfinity);
    }
    if (n == 0) {
        // The first token is a timestamp, no later than the largest initial one.
        std::fill(logits, logits + tsBegin, kNegativeInfinity);
        if (rules.maxInitialTimestamp) {
            // A limit of 1 second gives 50 steps, so tsBegin + 50 is the last one left; lround()
            // absorbs the float error of the division.
            const int last = tsBegin + int(std::lround(*rules.maxInitialTimestamp / kSecondsPerTimestamp));
            if (last + 1 < vocab)
                std::fill(logits + last + 1, logits + vocab, kNegativeInfinity);
        }
    }
    // When the timestamps together are likelier than any one text token, sample a timestamp.
    std::vector<float> logprobs(vocab);
    logSoftmax(logits, vocab, logprobs.data());
    float maxText = kNegativeInfinity;
    for (int t = 0; t < tsBegin; ++t)
        maxText = std::max(maxText, logprobs[t]);
    float mx = kNegativeInfinity;
    for (int t = tsBegin; t < vocab; ++t)
        mx = std::max(mx, logprobs[t]);
    // mx is -infinity when all timestamps are masked, and the comparison is skipped. Otherwise mx
    // is taken out before exp() and added back after log(), so tiny probabilities don't underflow
    // to a zero sum. Three timestamps at 0.15 each sum to 0.45 and beat a text token at 0.3,
    // though none does alone.
    if (std::isfinite(mx)) {
        double sum = 0;
        for (int t = tsBegin; t < vocab; ++t)
            sum += std::exp(double(logprobs[t]) - mx);
        const float timestampLogProb = float(mx + std::log(sum));
        if (timestampLogProb > maxText)
            std::fill(logits, logits + tsBegin, kNegativeInfinity);
    }
}

float compressionRatio(const QByteArray &text)
{
    if (text.isEmpty())
        return 0.0f;
    // qCompress prefixes the zlib stream with four bytes of length.
    const QByteArray z = qCompress(text, -1);
    // 1000 bytes that qCompress() turns into 204 give 1000 / 200 = 5.
    return float(text.size()) / float(std::max<qsizetype>(1, z.size() - 4));
}

bool isSilence(const AttemptStats &stats, const DecodingOptions &options)
{
    if (!options.noSpeechThreshold || stats.noSpeechProb <= *options.noSpeechThreshold)
        return false;
    return !options.logProbThreshold || stats.averageLogProb < *options.logProbThreshold;
}

bool needsFallback(const AttemptStats &stats, const DecodingOptions &options)
{
    // Tested first, since with a log-probability threshold set, a window taken for silence would
    // fail that test below and be decoded again.
    if (isSilence(stats, options))
        return false;
    if (options.compressionRatioThreshold && stats.compressionRatio > *options.compressionRatioThreshold)
        return true;
    if (options.logProbThreshold && stats.averageLogProb < *options.logProbThreshold)
        return true;
    if (options.firstTokenLogProbThreshold && stats.firstTokenLogProb
        && *stats.firstTokenLogProb < *options.firstTokenLogProbThreshold)
        return true;
    return false;
}

std::vector<float> fallbackTemperatures(const DecodingOptions &options)
{
    std::vector<float> temps{std::max(0.0f, options.temperature)};
    for (int k = 1; k <= std::max(0, options.temperatureFallbackCount); ++k) {
        // From 0 with an increment of 0.2 and a count of 5 this gives 0, 0.2, 0.4, 0.6, 0.8 and
        // 1.0. The small margin in the test below keeps a sum that rounding pushed just over 1.0,
        // and min() brings it back.
        const float t = options.temperature + float(k) * options.temperatureIncrementOnFallback;
        if (options.temperatureIncrementOnFallback <= 0 || t > kHighestTemperature + 1e-4f)
            break;
        temps.push_back(std::min(t, kHighestTemperature));
    }
    return temps;
}

std::vector<RawSegment> splitSegments(const std::vector<int> &sampled, const SpecialTokens &tk, long windowSamples,
                                      long &seekAdvance)
{
    const int tsBegin = tk.timestampBegin;
    std::vector<int> tokens;
    for (int t : sampled)
        if (t != tk.endOfText)
            tokens.push_back(t);
    const size_t n = tokens.size();
    auto isTs = [&](size_t i) { return tokens[i] >= tsBegin; };
    const float windowSeconds = float(windowSamples) / float(kSampleRate);
    std::vector<RawSegment> segments;
    // A single timestamp after text closes the last segment without opening another, so the rest
    // of the window needs no second pass.
    const bool singleTimestampEnding = n >= 2 && !isTs(n - 2) && isTs(n - 1);
    std::vector<size_t> cuts;
    // A cut falls between two adjacent timestamps. With timestamps from 100, {100, 7, 150, 150, 8,
    // 200} is cut at 3 and, for its single ending, at 6: 0 to 1 s and 1 to 2 s.
    for (size_t i = 1; i < n; ++i)
        if (isTs(i) && isTs(i - 1))
            cuts.push_back(i);
    if (!cuts.empty()) {
        if (singleTimestampEnding)
            cuts.push_back(n);
        size_t last = 0;
        for (size_t cut : cuts) {
            RawSegment s;
            s.tokens.assign(tokens.begin() + long(last), tokens.begin() + long(cut));
            s.start = float(s.tokens.front() - tsBegin) * kSecondsPerTimestamp;
            s.end = float(s.tokens.back() - tsBegin) * kSecondsPerTimestamp;
            segments.push_back(std::move(s));
            last = cut;
        }
        // Without such an ending, tokens after the last cut are left out and that audio is decoded
        // again: {100, 7, 150, 150, 8} advances 50 * 320 = 16000 samples. The lower bound of 1
        // keeps a pair at 0.00 from repeating the window forever; windowSamples must be at least 1
        // for the clamp to hold.
        if (singleTimestampEnding)
            seekAdvance = windowSamples;
        else // decoding resumes at the last closed timestamp
            seekAdvance = std::clamp(long(tokens[last - 1] - tsBegin) * kSamplesPerTimestamp, 1L, windowSamples);
    } else {
        float duration = windowSeconds;
        int lastTs = -1;
        for (size_t i = 0; i < n; ++i)
            if (isTs(i))
                lastTs = tokens[i];
        // A last timestamp of 0.00 tells nothing about the end, so the segment then keeps the
        // window's full length.
        if (lastTs > tsBegin)
            duration = float(lastTs - tsBegin) * kSecondsPerTimestamp;
        RawSegment s;
        s.tokens = tokens;
        s.start = 0;
        s.end = duration;
        if (!tokens.empty())
            segments.push_back(std::move(s));
        // Also reached with no tokens, so a window without text is passed over.
        seekAdvance = windowSamples;
    }
    return segments;
}

} // namespace qs::speech
