/*
 * Transcribes a recording by cutting it at quiet places, handing the pieces to the speech engine
 * in batches and putting the words back on the recording's time line. run drives it all: chunks
 * chooses the cuts, language picks a language if the caller gave none, and options fixes the
 * decoding settings shared by all batches. Cancellation is checked around each batch and also
 * reaches a running one through a shared flag. An engine failure for any piece ends the whole run
 * with an exception.
 */
#include "transcription/whisper_decoding.h"

#include "platform/qs_error.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <stop_token>

namespace qs::WhisperDecoding {

namespace {

constexpr double kMaxChunkSeconds = 14.0;
constexpr double kMinCutSeconds = 8.0;
constexpr int kLanguageProbes = 5;

// Carries a cancellation into the engine's callback, which may run on the
// engine's own threads while the cancelling thread writes.
class CancelFlag {
public:
    void set()
    {
        std::lock_guard lock(mutex_);
        value_ = true;
    }
    bool value() const
    {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    // Mutable so that the const reader can lock it too.
    mutable std::mutex mutex_;
    bool value_ = false;
};

// The chunk is half open, [lower, upper), and must lie within the samples.
std::vector<float> copyOf(const std::vector<float> &samples, const Chunk &chunk)
{
    return std::vector<float>(samples.begin() + std::ptrdiff_t(chunk.lower),
                              samples.begin() + std::ptrdiff_t(chunk.upper));
}

} // namespace

// The chunks are contiguous, in order and cover every sample. At 16000 Hz the limit is 224000
// samples, and the search tries windows of 3200 samples, 1600 apart, starting 128000 samples into
// the chunk.
std::vector<Chunk> chunks(const std::vector<float> &samples, int sampleRate)
{
    const size_t n = samples.size();
    const size_t maxLength = size_t(double(sampleRate) * kMaxChunkSeconds);
    const size_t minCut = size_t(double(sampleRate) * kMinCutSeconds);
    const size_t window = size_t(sampleRate / 5);
    const size_t step = size_t(sampleRate / 10);

    std::vector<Chunk> result;
    if (n == 0)
        return result;
    // Below 10 the step would be 0 and the search for a cut would never advance.
    if (sampleRate < 10)
        throw QsError(QStringLiteral("The speech engine's sample rate is too low."));
    if (n <= maxLength) {
        result.push_back({0, n});
        return result;
    }
    size_t start = 0;
    for (;;) {
        float lowest = std::numeric_limits<float>::max();
        std::optional<size_t> quietest;
        // The loop is entered only while more than maxLength samples remain after start, so no
        // window reads past the end.
        for (size_t p = start + minCut; p <= start + maxLength - window; p += step) {
            float energy = 0.0f;
            for (size_t i = p; i < p + window; ++i)
                energy += samples[i] * samples[i];
            // The strict comparison keeps the earliest of equally quiet windows. Not-a-number
            // energies never pass it, and if no window does, the cut falls at maxLength.
            if (energy < lowest) {
                lowest = energy;
                quietest = p;
            }
        }
        // The cut lies one step into the window, about its middle, so that quiet surrounds it on
        // both sides.
        const size_t cut = quietest ? *quietest + step : start + maxLength;
        result.push_back({start, cut});
        if (n - cut > maxLength) {
            start = cut;
            continue;
        }
        if (cut < n)
            result.push_back({cut, n});
        return result;
    }
}

// Yields "en" or "hi" only: a single probe heard as anything but English settles on Hindi and ends
// the probing.
QString language(speech::SpeechEngine &engine, const std::vector<float> &samples, const std::vector<Chunk> &chunks)
{
    const size_t c = chunks.size();
    if (c == 0)
        return QStringLiteral("en");
    const size_t k = std::min<size_t>(c, kLanguageProbes);
    for (size_t i = 0; i < k; ++i) {
        // Spreads the probes over the recording: 12 chunks and 5 probes give the indexes 0, 2, 4,
        // 7 and 9.
        const Chunk &chunk = chunks[i * c / k];
        if (engine.detectLanguage(copyOf(samples, chunk)) != QLatin1String("en"))
            return QStringLiteral("hi");
    }
    return QStringLiteral("en");
}

speech::DecodingOptions options(speech::Task task, const QString &language)
{
    speech::DecodingOptions o;
    o.verbose = false;
    o.task = task;
    o.language = language;
    o.temperature = 0.0f;
    o.temperatureIncrementOnFallback = 0.2f;
    o.temperatureFallbackCount = 5;
    o.sampleLength = 224;
    o.topK = 5;
    o.usePrefillPrompt = true;
    // The language is already settled by the time these options are built.
    o.detectLanguage = false;
    o.skipSpecialTokens = true;
    o.withoutTimestamps = false;
    // run takes its words from the word timings and skips segments without them, so turning this
    // off would lose the text.
    o.wordTimestamps = true;
    o.maxInitialTimestamp = std::nullopt;
    o.maxWindowSeek = std::nullopt;
    o.clipTimestamps.clear();
    o.windowClipTime = 1.0f;
    o.promptTokens = std::nullopt;
    o.prefixTokens = std::nullopt;
    o.suppressBlank = false;
    o.suppressTokens = std::nullopt;
    o.compressionRatioThreshold = 4.5f;
    o.logProbThreshold = -1.0f;
    o.firstTokenLogProbThreshold = -1.5f;
    o.noSpeechThreshold = 0.6f;
    o.concurrentWorkerCount = std::nullopt;
    return o;
}

std::vector<Word> run(speech::SpeechEngine &engine, const std::vector<float> &samples, speech::Task task,
                      const std::optional<QString> &givenLanguage, const std::function<void(double)> &progress,
                      const CancelToken &cancel)
{
    const int rate = engine.sampleRate();
    const std::vector<Chunk> all = chunks(samples, rate);
    std::vector<Word> words;
    if (all.empty())
        return words;

    const QString chosen = givenLanguage ? *givenLanguage : language(engine, samples, all);
    const speech::DecodingOptions decoding = options(task, chosen);
    // Shared ownership keeps the flag alive for any copy of the callback, whichever side lets go
    // last.
    auto flag = std::make_shared<CancelFlag>();
    const speech::DecodingCallback callback = [flag](const speech::DecodingProgress &) -> std::optional<bool> {
        if (flag->value())
            return false;
        return std::nullopt;
    };

    const size_t c = all.size();
    for (size_t b = 0; b < c; b += kBatchSize) {
        cancel.throwIfCancelled();
        const size_t end = std::min(b + kBatchSize, c);
        std::vector<std::vector<float>> arrays;
        arrays.reserve(end - b);
        for (size_t i = b; i < end; ++i)
            arrays.push_back(copyOf(samples, all[i]));

        std::vector<speech::Outcome> outcomes;
        {
            // Runs at once when the token is already cancelled.
            std::stop_callback handler(cancel.stopToken(), [flag] { flag->set(); });
            outcomes = engine.transcribe(arrays, decoding, callback);
        }
        // Checked before the outcomes are read, so a cancelled batch ends as a cancellation and
        // not as a missing or failed result.
        cancel.throwIfCancelled();

        for (size_t i = b; i < end; ++i) {
            // Outcomes are matched to chunks by position within the batch.
            const size_t at = i - b;
            if (at >= outcomes.size())
                throw QsError(QStringLiteral("The speech engine gave no result for part of the recording."));
            if (const auto *failure = std::get_if<std::exception_ptr>(&outcomes[at]))
                std::rethrow_exception(*failure);
            const double length = double(all[i].size()) / rate;
            const double offset = double(all[i].lower) / rate;
            for (const speech::TranscriptionResult &result : std::get<0>(outcomes[at])) {
                for (const speech::Segment &segment : result.segments) {
                    if (!segment.words)
                        continue;
                    for (const speech::WordTiming &timing : *segment.words) {
                        const QString text = timing.word.trimmed();
                        const double s = timing.start;
                        const double e = timing.end;
                        // Written as a negation so that a not-a-number start is dropped too, which
                        // also keeps the sort below well defined.
                        if (text.isEmpty() || !(s < length))
                            continue;
                        // An end that is before the start or not a number falls back to the start,
                        // and one past the chunk is clamped. In a 12 s chunk starting at 10 s, a
                        // word from 11.5 to 12.4 becomes 21.5 to 22.0.
                        double finish = s <= e ? e : s;
                        if (!(finish < length))
                            finish = length;
                        words.push_back({text, offset + s, offset + finish});
                    }
                }
            }
        }
        // Reported once per finished batch and reaches exactly 1 after the last; an empty
        // recording returns earlier without any report.
        if (progress)
            progress(double(end) / double(c));
    }
    // Stable, so words with the same start keep the order in which the engine gave them.
    std::stable_sort(words.begin(), words.end(), [](const Word &a, const Word &b) { return a.start < b.start; });
    return words;
}

} // namespace qs::WhisperDecoding
