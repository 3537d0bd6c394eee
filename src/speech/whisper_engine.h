#pragma once

#include "speech/mel.h"
#include "speech/speech_engine.h"
#include "speech/thread_pool.h"
#include "speech/tokenizer.h"
#include "speech/whisper_model.h"

#include <deque>
#include <memory>

namespace qs::speech {

inline constexpr int kMaxBatchArrays = 8;

// One loaded model with its own thread pool; decodes batches of arrays in
// lockstep, one decoder step for every unfinished window at a time.
class WhisperEngine : public SpeechEngine {
public:
    WhisperEngine(std::unique_ptr<WhisperModel> model, std::unique_ptr<MelFrontEnd> mel,
                  std::unique_ptr<Tokenizer> tokenizer, int threads);

    QString detectLanguage(const std::vector<float> &samples) override;
    std::vector<Outcome> transcribe(const std::vector<std::vector<float>> &arrays, const DecodingOptions &options,
                                    const DecodingCallback &callback) override;

    const WhisperModel &model() const { return *model_; }
    const Tokenizer &tokenizer() const { return *tokenizer_; }

private:
    struct Window;
    struct Attempt;
    struct Run;

    std::unique_ptr<Window> prepareWindow(const float *samples, long count, long offset,
                                          const std::function<bool()> &shouldStop);
    std::vector<float> encodeWindow(const float *samples, long count, const std::function<bool()> &shouldStop);
    QString detect(const Window &window);
    std::vector<Attempt> decodeAttempts(const std::vector<Window *> &windows, float temperature,
                                        const DecodingOptions &options, Run &run);
    void addWords(const Window &window, const std::vector<int> &textTokens, std::vector<Segment> &segments,
                  const std::vector<int> &segmentTextCounts);

    std::unique_ptr<WhisperModel> model_;
    std::unique_ptr<MelFrontEnd> mel_;
    std::unique_ptr<Tokenizer> tokenizer_;
    ThreadPool pool_;
    std::vector<int> blankTokens_;

    // The encoder outputs of the last language detections, kept for the
    // transcription of the same samples that usually follows.
    struct KeptEncoding {
        std::vector<float> samples; // the window's samples
        std::vector<float> audio;   // the encoder's output for them
    };
    std::deque<KeptEncoding> kept_;
};

} // namespace qs::speech
