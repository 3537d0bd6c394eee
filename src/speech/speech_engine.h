#pragma once

#include "platform/cancel_token.h"

#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// What the transcription service needs of a speech-recognition engine for
// Whisper-family models: download a variant, load it, detect the language of
// one array, transcribe batches of arrays with word timings.
namespace qs::speech {

inline constexpr int kSampleRate = 16000;

enum class Task { Transcribe, Translate };

// Decoding options in the engine's order of fields. Options given as nullopt
// leave the choice to the engine.
struct DecodingOptions {
    bool verbose = false;
    Task task = Task::Transcribe;
    std::optional<QString> language;           // ISO 639-1 code ("en", "hi"); nullopt: detect
    float temperature = 0.0f;                  // sampling temperature of the first attempt, >= 0
    float temperatureIncrementOnFallback = 0.2f;
    int temperatureFallbackCount = 5;          // attempts after the first: t = temperature + k * increment
    int sampleLength = 224;                    // most tokens decoded per 30-s window
    int topK = 5;                              // candidates kept when sampling at t > 0
    bool usePrefillPrompt = true;              // force <|startoftranscript|><|lang|><|task|>
    bool detectLanguage = false;
    bool skipSpecialTokens = true;
    bool withoutTimestamps = false;
    bool wordTimestamps = true;
    std::optional<float> maxInitialTimestamp;  // seconds
    std::optional<float> maxWindowSeek;
    std::vector<float> clipTimestamps;
    float windowClipTime = 1.0f;               // seconds
    std::optional<std::vector<int>> promptTokens;
    std::optional<std::vector<int>> prefixTokens;
    bool suppressBlank = false;
    std::optional<std::vector<int>> suppressTokens;
    std::optional<float> compressionRatioThreshold = 4.5f; // gzip-style ratio of the text; above: fall back
    std::optional<float> logProbThreshold = -1.0f;          // mean token log-probability; below: fall back
    std::optional<float> firstTokenLogProbThreshold = -1.5f;
    std::optional<float> noSpeechThreshold = 0.6f;          // probability of <|nospeech|>; above (and low logprob): silence
    std::optional<int> concurrentWorkerCount;
};

struct WordTiming {
    QString word;       // as the tokenizer decodes it, may carry a leading space
    float start = 0;    // seconds from the array's first sample
    float end = 0;
    float probability = 0;
};

struct Segment {
    QString text;
    float start = 0;
    float end = 0;
    std::vector<int> tokens;
    std::optional<std::vector<WordTiming>> words;
};

struct TranscriptionResult {
    QString text;
    QString language;
    std::vector<Segment> segments;
};

// One outcome per array: its results, or the failure that decoding it met.
using Outcome = std::variant<std::vector<TranscriptionResult>, std::exception_ptr>;

struct DecodingProgress {
    int windowId = 0;
    int tokenCount = 0;
};

// Called from the engine's threads while it decodes. Answering false stops
// decoding early; nullopt lets it go on.
using DecodingCallback = std::function<std::optional<bool>(const DecodingProgress &)>;

class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual int sampleRate() const { return kSampleRate; }
    // Throws on failure. "en" for English.
    virtual QString detectLanguage(const std::vector<float> &samples) = 0;
    // At most eight arrays; one outcome per array in their order.
    virtual std::vector<Outcome> transcribe(const std::vector<std::vector<float>> &arrays,
                                            const DecodingOptions &options,
                                            const DecodingCallback &callback) = 0;
};

struct EngineConfiguration {
    QString model;           // the model identifier, e.g. "openai_whisper-small"
    QString downloadBase;    // the models folder
    QString modelFolder;     // the variant folder the model is loaded from
    QString tokenizerFolder; // where tokenizer files are kept (the models folder)
    bool load = true;
    bool download = false;
};

struct DownloadRequest {
    QString variant;                         // the model identifier
    QString downloadBase;                    // the models folder
    QUrl hub;                                // empty: the engine's default model hub
    std::function<void(double)> progress;    // completed fraction 0...1, any thread
    CancelToken cancel;
};

// The platform component behind the transcription service.
class SpeechBackend {
public:
    virtual ~SpeechBackend() = default;
    // "owner/name": variants live in downloadBase/models/<repository>/<variant>.
    virtual QString repository() const = 0;
    // Puts the variant's files into its variant folder; throws on failure.
    virtual void download(const DownloadRequest &request) = 0;
    // A new engine with the model loaded; throws when it cannot be loaded.
    virtual std::unique_ptr<SpeechEngine> create(const EngineConfiguration &configuration) = 0;
};

} // namespace qs::speech
