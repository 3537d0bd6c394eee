#pragma once

#include "speech/kernels.h"
#include "speech/model_file.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qs::speech {

class ThreadPool;

struct ModelDimensions {
    int melCount = 80;
    int audioContext = 1500;
    int audioState = 0;
    int audioHeads = 0;
    int audioLayers = 0;
    int audioFfn = 0;
    int textContext = 448;
    int textState = 0;
    int textHeads = 0;
    int textLayers = 0;
    int textFfn = 0;
    int vocabulary = 0;
};

// Token ids the decoding needs; read from the decoder's weight file.
struct SpecialTokens {
    int endOfText = -1;
    int startOfTranscript = -1;
    int translate = -1;
    int transcribe = -1;
    int startOfLm = -1;
    int startOfPrevious = -1;
    int noSpeech = -1;
    int noTimestamps = -1;
    int timestampBegin = -1;
    std::vector<std::pair<QString, int>> languages; // code, token id, in the model's order
    std::vector<int> suppress;      // never sampled
    std::vector<int> suppressAtBegin;

    int languageToken(const QString &code) const;
    QString languageCode(int token) const;
    bool isTimestamp(int token) const { return token >= timestampBegin; }
};

struct AttentionWeights {
    Linear query, key, value, out;
};

struct LayerNormWeights {
    const float *gamma = nullptr;
    const float *beta = nullptr;
};

struct EncoderLayer {
    LayerNormWeights attentionNorm, mlpNorm;
    AttentionWeights attention;
    Linear fc1, fc2;
};

struct DecoderLayer {
    LayerNormWeights selfNorm, crossNorm, mlpNorm;
    AttentionWeights self, cross;
    Linear fc1, fc2;
};

// The keys and values of the cross-attention for one 30-s window, per decoder
// layer, in half precision: every decoding step reads all of them.
struct CrossCache {
    std::vector<std::vector<uint16_t>> key, value; // heads x audioContext x head width each
};

// The self-attention cache of one token sequence.
struct DecoderState {
    const CrossCache *cross = nullptr;
    std::vector<std::vector<float>> key, value; // length x textState per layer
    int length = 0;
};

// Scaled query-key products of the alignment heads for the rows of one call:
// per head, rows x audioContext values before the softmax.
using AlignmentScores = std::vector<std::vector<float>>;

// The immutable audio encoder and text decoder, shared by every run.
class WhisperModel {
public:
    // Loads both weight files. Throws ModelError.
    static std::unique_ptr<WhisperModel> load(const QString &encoderPath, const QString &decoderPath);

    const ModelDimensions &dimensions() const { return dims_; }
    const SpecialTokens &tokens() const { return tokens_; }
    const std::vector<std::pair<int, int>> &alignmentHeads() const { return alignmentHeads_; }
    bool quantized() const { return quantized_; }

    // mel: melCount x 3000 values → audioContext x audioState. shouldStop is asked between layers;
    // answering true makes it return an empty vector.
    std::vector<float> encode(ThreadPool &pool, const float *mel, const std::function<bool()> &shouldStop = {}) const;

    CrossCache crossCache(ThreadPool &pool, const std::vector<float> &audio) const;
    DecoderState newState(const CrossCache &cross) const;

    // Feeds tokens[s] to states[s] for every sequence s at once and returns, per
    // sequence, the logits of every fed row (allRows) or of its last row only.
    // With alignment, it also returns each sequence's alignment-head scores.
    std::vector<std::vector<float>> decode(ThreadPool &pool, const std::vector<DecoderState *> &states,
                                           const std::vector<std::vector<int>> &tokens, bool allRows,
                                           std::vector<AlignmentScores> *alignment = nullptr) const;

private:
    WhisperModel() = default;

    std::unique_ptr<ModelFile> encoderFile_, decoderFile_;
    ModelDimensions dims_;
    SpecialTokens tokens_;
    std::vector<std::pair<int, int>> alignmentHeads_; // layer, head
    bool quantized_ = false;

    const float *conv1Weight_ = nullptr, *conv1Bias_ = nullptr, *conv2Weight_ = nullptr, *conv2Bias_ = nullptr;
    const float *audioPositions_ = nullptr;
    std::vector<EncoderLayer> encoderLayers_;
    LayerNormWeights encoderNorm_;

    Linear tokenEmbedding_; // vocabulary x textState, also the output projection
    const float *textPositions_ = nullptr;
    std::vector<DecoderLayer> decoderLayers_;
    LayerNormWeights decoderNorm_;
};

} // namespace qs::speech
