#pragma once

#include "qstring_print.h"
#include "speech/speech_engine.h"

#include <functional>
#include <mutex>
#include <vector>

namespace qstest {

// A speech engine whose answers a test writes down: the model hub and real
// decoding are not reachable here.
class ScriptedEngine : public qs::speech::SpeechEngine {
public:
    // Language per probed array; "en" when unset.
    std::function<QString(const std::vector<float> &)> detect;
    // Outcome per array, given the array.
    std::function<qs::speech::Outcome(const std::vector<float> &)> decode;
    // Runs inside transcribe before the outcomes are made (to cancel mid-batch).
    std::function<void()> duringBatch;

    std::vector<std::vector<float>> probed;
    std::vector<size_t> batchSizes;
    std::vector<qs::speech::DecodingOptions> optionsSeen;
    std::vector<std::optional<bool>> callbackAnswers;

    QString detectLanguage(const std::vector<float> &samples) override
    {
        probed.push_back(samples);
        return detect ? detect(samples) : QStringLiteral("en");
    }

    std::vector<qs::speech::Outcome> transcribe(const std::vector<std::vector<float>> &arrays,
                                                const qs::speech::DecodingOptions &options,
                                                const qs::speech::DecodingCallback &callback) override
    {
        batchSizes.push_back(arrays.size());
        optionsSeen.push_back(options);
        if (duringBatch)
            duringBatch();
        callbackAnswers.push_back(callback({0, 1}));
        std::vector<qs::speech::Outcome> outcomes;
        for (const auto &array : arrays)
            outcomes.push_back(decode ? decode(array) : qs::speech::Outcome(std::vector<qs::speech::TranscriptionResult>{}));
        return outcomes;
    }
};

// One result holding one segment with the given word timings.
inline qs::speech::Outcome wordsOutcome(std::vector<qs::speech::WordTiming> words)
{
    qs::speech::Segment segment;
    segment.words = std::move(words);
    qs::speech::TranscriptionResult result;
    result.segments.push_back(std::move(segment));
    return std::vector<qs::speech::TranscriptionResult>{std::move(result)};
}

} // namespace qstest
