#pragma once

#include "platform/cancel_token.h"
#include "speech/speech_engine.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace qs {

// Turns the samples of a whole class into one list of timed words: chunks of at
// most 14 s cut at quiet moments, Hindi or English, batches of eight.
namespace WhisperDecoding {

struct Word {
    QString text;       // trimmed, never empty
    double start = 0;   // seconds from the class's first sample
    double end = 0;     // >= start

    friend bool operator==(const Word &, const Word &) = default;
};

// A half-open range [lower, upper) of sample indices.
struct Chunk {
    size_t lower = 0;
    size_t upper = 0;

    size_t size() const { return upper - lower; }
    friend bool operator==(const Chunk &, const Chunk &) = default;
};

inline constexpr int kBatchSize = 8;

// Consecutive chunks covering every sample; needs a sample rate of at least 10.
std::vector<Chunk> chunks(const std::vector<float> &samples, int sampleRate);

// "en" when up to five chunks spread over the class are all English, else "hi".
QString language(speech::SpeechEngine &engine, const std::vector<float> &samples, const std::vector<Chunk> &chunks);

// The fixed decoding options for a task and language.
speech::DecodingOptions options(speech::Task task, const QString &language);

// Decodes the whole class. progress gets the share of chunks decoded after
// each batch (from this thread). Throws the engine's errors and Cancelled,
// tested before and after every batch; during a batch the engine is asked to stop.
std::vector<Word> run(speech::SpeechEngine &engine, const std::vector<float> &samples, speech::Task task,
                      const std::optional<QString> &language, const std::function<void(double)> &progress,
                      const CancelToken &cancel = {});

} // namespace WhisperDecoding

} // namespace qs
