#pragma once

#include "speech/speech_engine.h"
#include "speech/whisper_model.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace qs::speech {

inline constexpr float kSecondsPerTimestamp = 0.02f;
inline constexpr int kSamplesPerTimestamp = 320; // 0.02 s at 16 kHz

// What the logit filters need to know about one decoding.
struct LogitRules {
    const SpecialTokens *tokens = nullptr;
    int vocabulary = 0;
    bool withoutTimestamps = false;
    std::optional<float> maxInitialTimestamp; // seconds
    bool suppressBlank = false;
    std::vector<int> blankTokens;  // suppressed first with suppressBlank (the space, end of text)
    std::vector<int> suppress;     // never sampled
};

// Builds the rules of one decoding from the options and the model's token lists.
LogitRules makeLogitRules(const DecodingOptions &options, const SpecialTokens &tokens, int vocabulary,
                          std::vector<int> blankTokens);

// Sets logits that must not be sampled next to -infinity. sampled: the tokens
// chosen so far after the forced prefix.
void applyLogitRules(const LogitRules &rules, const std::vector<int> &sampled, float *logits);

// The text's UTF-8 size over its zlib-compressed size; repetitive text scores high.
float compressionRatio(const QByteArray &text);

struct AttemptStats {
    float compressionRatio = 0;
    float averageLogProb = 0;
    std::optional<float> firstTokenLogProb;
    float noSpeechProb = 0;
};

// True when the window is taken for silence: no-speech probability above its
// threshold while the text is unlikely (or no log-probability threshold is set).
bool isSilence(const AttemptStats &stats, const DecodingOptions &options);
// True when the attempt is to be decoded again at the next temperature.
bool needsFallback(const AttemptStats &stats, const DecodingOptions &options);
// Temperatures of the attempts: t, t + increment, … for fallback count more, at most 1.0.
std::vector<float> fallbackTemperatures(const DecodingOptions &options);

struct RawSegment {
    float start = 0; // seconds from the window's start
    float end = 0;
    std::vector<int> tokens; // as sampled, timestamps included
};

// Splits the sampled tokens of one window at its timestamp pairs. windowSamples
// is the window's length; seekAdvance receives how far decoding moves on (samples).
std::vector<RawSegment> splitSegments(const std::vector<int> &sampled, const SpecialTokens &tokens,
                                      long windowSamples, long &seekAdvance);

} // namespace qs::speech
