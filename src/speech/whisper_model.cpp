/*
 * Loads a speech model from an encoder file and a decoder file and runs both networks on a thread
 * pool. Loading checks every setting it reads and binds the layers to tensor data held by the two
 * files, which the model keeps for as long as it lives. A window then goes through encode, whose
 * output crossCache turns into the decoder's cross-attention keys and values; newState ties a
 * sequence to that cache, and decode extends the sequence token by token or by whole prompts. The
 * model itself stays constant after loading, so everything that grows during decoding sits in the
 * caller's DecoderState objects.
 */
#include "speech/whisper_model.h"

#include "speech/thread_pool.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <limits>

namespace qs::speech {
namespace {

constexpr int kConvWidth = 3;
// With 1500 positions each head gets 6 tasks, the last one with 220 rows.
constexpr int kQueryBlock = 256; // encoder query rows per attention task
// The same limit decides in decode whether the keys are split into blocks.
constexpr int kFewQueries = 8; // fewer query rows than this skip BLAS in the cross-attention
constexpr int kBlockTasksPerThread = 3; // cross-attention tasks per thread with few query rows
// Caps the split: 1500 keys make at most 11 blocks, however many threads there are.
constexpr int kMinKeyBlock = 128;       // keys per block at least
constexpr int kMaxLayers = 64;
constexpr int kMaxState = 4096;
constexpr int kMaxVocabulary = 1 << 20;

// Both bounds are inclusive. A missing or non-numeric value reads as -1, which lies below every
// lower bound used in load and so ends in the same error as a value out of range. A fraction such
// as 1500.5 is refused rather than rounded.
int configInt(const QJsonObject &config, const char *key, int lo, int hi)
{
    const double v = config.value(QLatin1String(key)).toDouble(-1);
    if (v < lo || v > hi || v != std::floor(v))
        throw ModelError(QStringLiteral("The speech model's setting %1 is missing or out of range.")
                             .arg(QLatin1String(key)));
    return int(v);
}

// hi is exclusive, so ids up to hi - 1 pass. A list absent from the settings arrives as an empty
// array and gives an empty result, not an error.
std::vector<int> intList(const QJsonArray &a, int hi)
{
    std::vector<int> out;
    for (const auto &v : a) {
        const int i = v.toInt(-1);
        if (i < 0 || i >= hi)
            throw ModelError(QStringLiteral("The speech model's token list is damaged."));
        out.push_back(i);
    }
    return out;
}

// For tensors that have to be stored as floats: norms, biases, positions and convolutions. The
// pointer leads into the tensor's own data, so the file has to stay open while it is used.
const float *floats(const ModelFile &f, const std::string &name, std::vector<int64_t> shape)
{
    const auto &t = f.tensor(name, shape);
    if (t.type != TensorType::Float32)
        throw ModelError(QStringLiteral("The tensor %1 has the wrong type.").arg(QString::fromStdString(name)));
    return t.values;
}

// The weight has one row per output, hence the shape {out, in}. Either weight is set, or quantized
// and scale are; any type other than Float32 is taken as quantised. The bias is float in both
// cases.
Linear linearOf(const ModelFile &f, const std::string &name, int in, int out, bool bias)
{
    Linear l;
    l.in = in;
    l.out = out;
    const auto &t = f.tensor(name + ".weight", {out, in});
    if (t.type == TensorType::Float32)
        l.weight = t.values;
    else {
        l.quantized = t.quantized;
        l.scale = t.scales;
    }
    if (bias)
        l.bias = floats(f, name + ".bias", {out});
    return l;
}

LayerNormWeights normOf(const ModelFile &f, const std::string &name, int d)
{
    return {floats(f, name + ".weight", {d}), floats(f, name + ".bias", {d})};
}

// The key projection is the one without a bias. Each matrix covers all heads at once; a head is a
// slice of the output columns.
AttentionWeights attentionOf(const ModelFile &f, const std::string &name, int d)
{
    return {linearOf(f, name + ".q_proj", d, d, true), linearOf(f, name + ".k_proj", d, d, false),
            linearOf(f, name + ".v_proj", d, d, true), linearOf(f, name + ".out_proj", d, d, true)};
}

// Rows of a column-interleaved input for a width-3 convolution with padding 1:
// cols[t][c * 3 + k] = x[t * stride + k - 1][c], x being time-major.
std::vector<float> convolutionColumns(const float *x, int frames, int channels, int stride, int outFrames)
{
    // The zeros are the padding: positions before the first or after the last frame are skipped
    // below and keep this value.
    std::vector<float> cols(size_t(outFrames) * channels * kConvWidth, 0.0f);
    for (int t = 0; t < outFrames; ++t)
        for (int k = 0; k < kConvWidth; ++k) {
            // With stride 2, output row 0 reads frames -1, 0 and 1, and the first of them is
            // padding. With 3000 frames, row 1499 reads 2997 to 2999 and needs none.
            const int src = t * stride + k - 1;
            if (src < 0 || src >= frames)
                continue;
            const float *row = x + size_t(src) * channels;
            // Interleaving the three taps per channel matches the flattened {out, channels, 3}
            // weights, so that a plain matrix product in linear computes the convolution.
            float *dst = cols.data() + size_t(t) * channels * kConvWidth + k;
            for (int c = 0; c < channels; ++c)
                dst[size_t(c) * kConvWidth] = row[c];
        }
    return cols;
}

void addInPlace(float *x, const float *y, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        x[i] += y[i];
}

// The cross-attention of every query row of every sequence, with the keys of
// each head split into blocks: each block gives its own softmax (largest score,
// sum) and weighted values, and the blocks are then joined exactly. Rows are
// sequences' rows in q and out (first[i] is sequence i's first row).
void crossAttentionInBlocks(ThreadPool &pool, int layer, const std::vector<DecoderState *> &states,
                            const std::vector<int> &first, const float *q, float *out, int n, int s, int heads,
                            float scale)
{
    // first has one entry more than there are sequences, and the last one is the total row count.
    const int seqs = int(states.size()), hd = s / heads, rows = first[seqs];
    // Rounds up to about three tasks per thread. Eight threads, one sequence and 6 heads give 24 /
    // 6 = 4 blocks of 375 keys; five sequences already make 30 tasks, so the keys stay in one
    // block.
    const int blocks = std::clamp((kBlockTasksPerThread * pool.size() + seqs * heads - 1) / (seqs * heads), 1,
                                  std::max(1, n / kMinKeyBlock));
    const int per = (n + blocks - 1) / blocks;
    struct Part {
        // A sum of 0 marks a block without a result, which the join below leaves out.
        float max = 0, sum = 0;
    };
    // Both arrays are ordered by row, head and block. Each task writes only its own entries and
    // needs no lock, and the join finds the blocks of one head side by side.
    std::vector<Part> parts(size_t(rows) * heads * blocks);
    std::vector<float> partial(size_t(rows) * heads * blocks * hd);
    pool.parallelFor(seqs * heads * blocks, [&](int task) {
        // The block runs fastest, then the head, then the sequence. With 4 blocks and 6 heads,
        // task 27 is block 3 of head 0 of sequence 1.
        const int block = task % blocks, head = (task / blocks) % heads, i = task / (blocks * heads);
        const int k0 = block * per, k1 = std::min(n, k0 + per);
        if (k0 >= k1)
            return;
        const CrossCache &cross = *states[i]->cross;
        // The cache holds all n rows of one head before those of the next, so a block is one
        // contiguous run of rows that are hd wide.
        const uint16_t *kh = cross.key[size_t(layer)].data() + (size_t(head) * n + k0) * hd;
        const uint16_t *vh = cross.value[size_t(layer)].data() + (size_t(head) * n + k0) * hd;
        thread_local std::vector<float> scores;
        // The buffer outlives the task, and the scaling loop runs over all of it, so its size has
        // to match this block exactly.
        scores.resize(size_t(k1 - k0));
        for (int r = first[i]; r < first[i + 1]; ++r) {
            gemvHalf(k1 - k0, hd, kh, hd, q + size_t(r) * s + head * hd, scores.data());
            for (auto &v : scores)
                v *= scale;
            const size_t at = (size_t(r) * heads + head) * blocks + block;
            softmax(scores.data(), k1 - k0, parts[at].max, parts[at].sum);
            gemvTransposedHalf(k1 - k0, hd, vh, hd, scores.data(), partial.data() + at * hd);
        }
    });
    for (int r = 0; r < rows; ++r)
        for (int head = 0; head < heads; ++head) {
            const size_t at = (size_t(r) * heads + head) * blocks;
            // The largest score over all blocks becomes the common reference, since each block's
            // sum is relative to its own maximum.
            float top = -std::numeric_limits<float>::infinity();
            for (int b = 0; b < blocks; ++b)
                if (parts[at + b].sum > 0)
                    top = std::max(top, parts[at + b].max);
            float *o = out + size_t(r) * s + head * hd;
            std::fill_n(o, hd, 0.0f);
            // Without a finite maximum the row stays zero; going on would put NaN into the output.
            if (!std::isfinite(top))
                continue;
            double total = 0;
            std::vector<float> weight(size_t(blocks), 0.0f);
            for (int b = 0; b < blocks; ++b)
                if (parts[at + b].sum > 0) {
                    // Brings the block's sum to the common maximum; the exponent is never above 0,
                    // so it can't overflow. Scores 2 and 1 in one block give max 2 and sum 1.368,
                    // a lone 1 in another gives max 1 and sum 1. The weights are 1.368 and 0.368,
                    // so the second block's share is 0.212, just as in one softmax over all three.
                    weight[size_t(b)] = parts[at + b].sum * std::exp(parts[at + b].max - top);
                    total += weight[size_t(b)];
                }
            for (int b = 0; b < blocks; ++b)
                if (weight[size_t(b)] > 0)
                    addScaled(o, partial.data() + (at + b) * hd, float(weight[size_t(b)] / total), hd);
        }
}

} // namespace

// Returns -1 for an unknown code. Callers have to test for it, because decode throws on a negative
// token.
int SpecialTokens::languageToken(const QString &code) const
{
    for (const auto &[c, id] : languages)
        if (c == code)
            return id;
    return -1;
}

// The reverse lookup; a token that is no language gives a null string.
QString SpecialTokens::languageCode(int token) const
{
    for (const auto &[c, id] : languages)
        if (id == token)
            return c;
    return {};
}

// Throws ModelError at the first setting or tensor that doesn't fit, and the half-built model is
// then freed. A model that is returned has passed all the checks here, and encode and decode rely
// on them without repeating them.
std::unique_ptr<WhisperModel> WhisperModel::load(const QString &encoderPath, const QString &decoderPath)
{
    auto m = std::unique_ptr<WhisperModel>(new WhisperModel);
    m->encoderFile_ = ModelFile::open(encoderPath, QStringLiteral("audio-encoder"));
    m->decoderFile_ = ModelFile::open(decoderPath, QStringLiteral("text-decoder"));
    const auto &ef = *m->encoderFile_;
    const auto &df = *m->decoderFile_;
    const QJsonObject ec = ef.config(), dc = df.config();
    auto &d = m->dims_;
    d.melCount = configInt(ec, "n_mels", 1, 512);
    // The only accepted value is 1500, so encode always expects 3000 mel frames per channel.
    d.audioContext = configInt(ec, "n_audio_ctx", 1500, 1500);
    d.audioState = configInt(ec, "n_audio_state", 1, kMaxState);
    d.audioHeads = configInt(ec, "n_audio_head", 1, 128);
    d.audioLayers = configInt(ec, "n_audio_layer", 1, kMaxLayers);
    d.audioFfn = configInt(ec, "n_audio_ffn", 1, 4 * kMaxState);
    d.textContext = configInt(dc, "n_text_ctx", 8, 4096);
    d.textState = configInt(dc, "n_text_state", 1, kMaxState);
    d.textHeads = configInt(dc, "n_text_head", 1, 128);
    d.textLayers = configInt(dc, "n_text_layer", 1, kMaxLayers);
    d.textFfn = configInt(dc, "n_text_ffn", 1, 4 * kMaxState);
    d.vocabulary = configInt(dc, "n_vocab", 1, kMaxVocabulary);
    // Heads need equal slices, such as 384 / 6 = 64 columns. The encoder's rows go straight into
    // the decoder's cross-attention projections, so both widths have to be equal, as do both
    // files' audio lengths.
    if (d.audioState % d.audioHeads != 0 || d.textState % d.textHeads != 0 || d.audioState != d.textState
        || configInt(dc, "n_audio_ctx", 1500, 1500) != d.audioContext)
        throw ModelError(QStringLiteral("The speech model's encoder and decoder do not fit together."));

    // If the object is missing, it reads as empty and the first lookup below throws.
    const QJsonObject t = dc.value("tokens").toObject();
    auto &tk = m->tokens_;
    const int v = d.vocabulary;
    tk.endOfText = configInt(t, "eot", 0, v - 1);
    tk.startOfTranscript = configInt(t, "sot", 0, v - 1);
    tk.translate = configInt(t, "translate", 0, v - 1);
    tk.transcribe = configInt(t, "transcribe", 0, v - 1);
    tk.startOfLm = configInt(t, "sot_lm", 0, v - 1);
    tk.startOfPrevious = configInt(t, "sot_prev", 0, v - 1);
    tk.noSpeech = configInt(t, "no_speech", 0, v - 1);
    tk.noTimestamps = configInt(t, "no_timestamps", 0, v - 1);
    tk.timestampBegin = configInt(t, "timestamp_begin", 0, v - 1);
    if (tk.timestampBegin <= tk.endOfText)
        throw ModelError(QStringLiteral("The speech model's token list is damaged."));
    for (const auto &entry : t.value("languages").toArray()) {
        // Reading a missing element of a Qt array gives an undefined value and thus -1, so the
        // elements can be read before the size is checked.
        const QJsonArray pair = entry.toArray();
        const int id = pair.at(1).toInt(-1);
        if (pair.size() != 2 || !pair.at(0).isString() || id < 0 || id >= v)
            throw ModelError(QStringLiteral("The speech model's language list is damaged."));
        tk.languages.emplace_back(pair.at(0).toString(), id);
    }
    tk.suppress = intList(t.value("suppress").toArray(), v);
    tk.suppressAtBegin = intList(t.value("suppress_at_begin").toArray(), v);
    // The order of these pairs is kept, and it is the order of the score matrices that decode
    // returns for alignment.
    for (const auto &entry : dc.value("alignment_heads").toArray()) {
        const QJsonArray pair = entry.toArray();
        const int layer = pair.at(0).toInt(-1), head = pair.at(1).toInt(-1);
        if (layer < 0 || layer >= d.textLayers || head < 0 || head >= d.textHeads)
            throw ModelError(QStringLiteral("The speech model's alignment heads are damaged."));
        m->alignmentHeads_.emplace_back(layer, head);
    }

    const int a = d.audioState;
    m->conv1Weight_ = floats(ef, "conv1.weight", {a, d.melCount, kConvWidth});
    m->conv1Bias_ = floats(ef, "conv1.bias", {a});
    m->conv2Weight_ = floats(ef, "conv2.weight", {a, a, kConvWidth});
    m->conv2Bias_ = floats(ef, "conv2.bias", {a});
    m->audioPositions_ = floats(ef, "embed_positions.weight", {d.audioContext, a});
    for (int i = 0; i < d.audioLayers; ++i) {
        const std::string p = "layers." + std::to_string(i);
        // The fields are filled by position. The norms share one type, as do fc1 and fc2, so
        // swapping two of them would still compile and spoil the results.
        m->encoderLayers_.push_back({normOf(ef, p + ".self_attn_layer_norm", a), normOf(ef, p + ".final_layer_norm", a),
                                     attentionOf(ef, p + ".self_attn", a), linearOf(ef, p + ".fc1", a, d.audioFfn, true),
                                     linearOf(ef, p + ".fc2", d.audioFfn, a, true)});
    }
    m->encoderNorm_ = normOf(ef, "layer_norm", a);

    const int s = d.textState;
    // Has one row per token and serves twice: decode looks up input tokens in it and also uses it
    // as the output projection.
    m->tokenEmbedding_ = linearOf(df, "embed_tokens", s, d.vocabulary, false);
    m->textPositions_ = floats(df, "embed_positions.weight", {d.textContext, s});
    for (int i = 0; i < d.textLayers; ++i) {
        const std::string p = "layers." + std::to_string(i);
        m->decoderLayers_.push_back({normOf(df, p + ".self_attn_layer_norm", s),
                                     normOf(df, p + ".encoder_attn_layer_norm", s),
                                     normOf(df, p + ".final_layer_norm", s), attentionOf(df, p + ".self_attn", s),
                                     attentionOf(df, p + ".encoder_attn", s), linearOf(df, p + ".fc1", s, d.textFfn, true),
                                     linearOf(df, p + ".fc2", d.textFfn, s, true)});
    }
    m->decoderNorm_ = normOf(df, "layer_norm", s);
    // The embedding alone decides this flag; the other layers may be of another type, since
    // linearOf checks each tensor by itself.
    m->quantized_ = m->tokenEmbedding_.quantized != nullptr;
    return m;
}

// mel holds melCount channels of 3000 frames each. The result has one row of audioState values per
// position, or is empty if shouldStop returned true, so callers have to test for that. The check
// comes before each layer; once the last layer has begun, the work runs to its end.
std::vector<float> WhisperModel::encode(ThreadPool &pool, const float *mel, const std::function<bool()> &shouldStop) const
{
    const int a = dims_.audioState, n = dims_.audioContext, frames = 2 * n;
    // The mel input is channel-major; the convolutions work on time-major rows.
    std::vector<float> melT(size_t(frames) * dims_.melCount);
    for (int c = 0; c < dims_.melCount; ++c)
        for (int t = 0; t < frames; ++t)
            melT[size_t(t) * dims_.melCount + c] = mel[size_t(c) * frames + t];
    std::vector<float> h1(size_t(frames) * a);
    {
        // The braces free this large copy before the next one is made.
        auto cols = convolutionColumns(melT.data(), frames, dims_.melCount, 1, frames);
        linear(pool, Linear{dims_.melCount * kConvWidth, a, conv1Weight_, nullptr, nullptr, conv1Bias_}, cols.data(),
               frames, h1.data(), Activation::Gelu);
    }
    std::vector<float> x(size_t(n) * a);
    {
        // Stride 2 halves the 3000 frames to the 1500 positions of the audio context.
        auto cols = convolutionColumns(h1.data(), frames, a, 2, n);
        linear(pool, Linear{a * kConvWidth, a, conv2Weight_, nullptr, nullptr, conv2Bias_}, cols.data(), n, x.data(),
               Activation::Gelu);
    }
    addInPlace(x.data(), audioPositions_, size_t(n) * a);

    const int heads = dims_.audioHeads, hd = a / heads;
    const float scale = 1.0f / std::sqrt(float(hd));
    std::vector<float> h(size_t(n) * a), q(h.size()), k(h.size()), v(h.size()), att(h.size()), tmp(h.size());
    std::vector<float> ffn(size_t(n) * dims_.audioFfn);
    // The residual sum of a layer's MLP goes into the next layer's first step:
    // the norm of its rows and, with 8-bit weights, their quantisation.
    bool mlpPending = false;
    // tmp still holds the previous layer's fc2 output here. The sum has to be complete before the
    // attention's output projection overwrites tmp, and each row may be added only once.
    const auto addMlp = [&](int b, int e) {
        if (mlpPending)
            addInPlace(x.data() + size_t(b) * a, tmp.data() + size_t(b) * a, size_t(e - b) * a);
    };
    for (const auto &layer : encoderLayers_) {
        if (shouldStop && shouldStop())
            return {};
        // h is filled by the callback just before the projections read it, so the norm has no pass
        // of its own.
        linearGroup(pool, {{&layer.attention.query, q.data()}, {&layer.attention.key, k.data()},
                           {&layer.attention.value, v.data()}},
                    h.data(), n, [&](int b, int e) {
                        addMlp(b, e);
                        layerNorm(x.data() + size_t(b) * a, e - b, a, layer.attentionNorm.gamma,
                                  layer.attentionNorm.beta, h.data() + size_t(b) * a);
                    });
        const int qBlocks = (n + kQueryBlock - 1) / kQueryBlock;
        pool.parallelFor(heads * qBlocks, [&](int task) {
            // With 6 blocks per head, task 8 is head 1 from row 512. Tasks differ in rows or in
            // head columns, so they write to separate parts of att.
            const int head = task / qBlocks, r0 = (task % qBlocks) * kQueryBlock;
            const int rows = std::min(kQueryBlock, n - r0);
            thread_local std::vector<float> scores;
            scores.resize(size_t(rows) * n);
            gemmNT(rows, n, hd, q.data() + size_t(r0) * a + head * hd, a, k.data() + head * hd, a, scores.data(), n,
                   0.0f, scale);
            // Nothing is masked: each audio position attends to all the others, earlier and later.
            for (int r = 0; r < rows; ++r)
                softmax(scores.data() + size_t(r) * n, n);
            gemmNN(rows, hd, n, scores.data(), n, v.data() + head * hd, a, att.data() + size_t(r0) * a + head * hd, a);
        });
        linear(pool, layer.attention.out, att.data(), n, tmp.data());
        // The attention's residual sum and the norm after it are made in fc1's first step.
        linear(pool, layer.fc1, h.data(), n, ffn.data(), Activation::Gelu, [&](int b, int e) {
            addInPlace(x.data() + size_t(b) * a, tmp.data() + size_t(b) * a, size_t(e - b) * a);
            layerNorm(x.data() + size_t(b) * a, e - b, a, layer.mlpNorm.gamma, layer.mlpNorm.beta,
                      h.data() + size_t(b) * a);
        });
        linear(pool, layer.fc2, ffn.data(), n, tmp.data());
        mlpPending = true;
    }
    // No layer follows to pick up the last MLP output, so it is added here, together with the
    // final norm.
    pool.parallelRanges(n, 32, [&](int b, int e) {
        addMlp(b, e);
        layerNorm(x.data() + size_t(b) * a, e - b, a, encoderNorm_.gamma, encoderNorm_.beta, h.data() + size_t(b) * a);
    });
    return h;
}

// audio has to be a complete result of encode; the empty one of a stopped run must not be passed,
// as all n rows are read. The cache depends on the audio alone, so one serves every step and every
// sequence of a window.
CrossCache WhisperModel::crossCache(ThreadPool &pool, const std::vector<float> &audio) const
{
    CrossCache c;
    const int n = dims_.audioContext, s = dims_.textState;
    std::vector<float> full(size_t(n) * s);
    const int heads = dims_.textHeads, hd = s / heads;
    // Head-major: each head's keys (or values) are one contiguous run that the
    // decoding steps stream through.
    auto store = [&](std::vector<std::vector<uint16_t>> &into) {
        // The pointer is taken after the vector has grown and stays valid, because nothing is
        // added until the ranges are done.
        into.emplace_back(full.size());
        uint16_t *dst = into.back().data();
        pool.parallelRanges(n, 64, [&](int b, int e) {
            for (int head = 0; head < heads; ++head)
                for (int r = b; r < e; ++r)
                    toHalf(full.data() + size_t(r) * s + head * hd, dst + (size_t(head) * n + r) * hd, hd);
        });
    };
    for (const auto &layer : decoderLayers_) {
        linear(pool, layer.cross.key, audio.data(), n, full.data());
        store(c.key);
        linear(pool, layer.cross.value, audio.data(), n, full.data());
        store(c.value);
    }
    return c;
}

// The state keeps a bare pointer, so the cache must neither move nor be destroyed while the state
// is in use. Several states may share one cache, since decode only reads it.
DecoderState WhisperModel::newState(const CrossCache &cross) const
{
    DecoderState st;
    st.cross = &cross;
    // The caches grow with the sequence; most windows need far fewer rows than the context.
    st.key.resize(size_t(dims_.textLayers));
    st.value.resize(size_t(dims_.textLayers));
    return st;
}

// Appends tokens[i] to states[i] and returns logits per sequence: one row for its last token or,
// with allRows, one for each new token, joined end to end. Sequences may differ in length and in
// token count, but each needs a state of its own, as a state passed twice would have its new rows
// overwritten.
std::vector<std::vector<float>> WhisperModel::decode(ThreadPool &pool, const std::vector<DecoderState *> &states,
                                                     const std::vector<std::vector<int>> &tokens, bool allRows,
                                                     std::vector<AlignmentScores> *alignment) const
{
    const int s = dims_.textState, heads = dims_.textHeads, hd = s / heads, n = dims_.audioContext;
    const int seqs = int(states.size());
    const float scale = 1.0f / std::sqrt(float(hd));
    std::vector<int> first(seqs + 1, 0);
    for (int i = 0; i < seqs; ++i) {
        // All input is checked before any state is touched, so an error here leaves the states as
        // they were. An empty list is refused too, because its last row would be that of the
        // sequence before it.
        if (tokens[i].empty() || states[i]->length + int(tokens[i].size()) > dims_.textContext)
            throw ModelError(QStringLiteral("The text is longer than the speech model's context."));
        for (int t : tokens[i])
            if (t < 0 || t >= dims_.vocabulary)
                throw ModelError(QStringLiteral("A token is outside the speech model's vocabulary."));
        // Token counts of 3, 1 and 2 give 0, 3, 4, 6.
        first[i + 1] = first[i] + int(tokens[i].size());
    }
    const int rows = first[seqs];
    std::vector<float> x(size_t(rows) * s), h(x.size()), q(x.size()), k(x.size()), v(x.size()), att(x.size()),
        tmp(x.size()), ffn(size_t(rows) * dims_.textFfn);
    for (int i = 0; i < seqs; ++i)
        for (int j = 0; j < int(tokens[i].size()); ++j) {
            float *row = x.data() + size_t(first[i] + j) * s;
            weightRow(tokenEmbedding_, tokens[i][j], row);
            // Positions go on from the stored length, so feeding tokens one at a time uses the
            // same positions as feeding them together.
            const float *pos = textPositions_ + size_t(states[i]->length + j) * s;
            for (int c = 0; c < s; ++c)
                row[c] += pos[c];
        }
    if (alignment) {
        alignment->assign(seqs, {});
        for (auto &a : *alignment)
            a.resize(alignmentHeads_.size());
    }
    // A few query rows split the keys of each head into blocks, so that all threads share the heads' work.
    bool splitKeys = !alignment;
    // One sequence with 8 or more tokens moves the whole batch to the other path. Alignment needs
    // it as well, since the block path never holds a head's full row of scores.
    for (int i = 0; i < seqs; ++i)
        splitKeys = splitKeys && int(tokens[i].size()) < kFewQueries;
    for (int li = 0; li < dims_.textLayers; ++li) {
        const auto &layer = decoderLayers_[li];
        layerNorm(x.data(), rows, s, layer.selfNorm.gamma, layer.selfNorm.beta, h.data());
        linearGroup(pool, {{&layer.self.query, q.data()}, {&layer.self.key, k.data()}, {&layer.self.value, v.data()}},
                    h.data(), rows);
        for (int i = 0; i < seqs; ++i) {
            const int base = states[i]->length;
            const size_t needed = size_t(base + int(tokens[i].size())) * s;
            // The buffer may hold more rows than length says; those beyond it are simply
            // overwritten.
            if (states[i]->key[li].size() < needed) {
                states[i]->key[li].resize(needed);
                states[i]->value[li].resize(needed);
            }
            std::copy_n(k.data() + size_t(first[i]) * s, size_t(tokens[i].size()) * s,
                        states[i]->key[li].data() + size_t(base) * s);
            std::copy_n(v.data() + size_t(first[i]) * s, size_t(tokens[i].size()) * s,
                        states[i]->value[li].data() + size_t(base) * s);
        }
        pool.parallelFor(seqs * heads, [&](int task) {
            const int i = task / heads, head = task % heads;
            const DecoderState &st = *states[i];
            const int count = int(tokens[i].size());
            std::vector<float> scores(st.length + count);
            for (int j = 0; j < count; ++j) {
                // A token sees the stored rows, the new ones before it and itself. With 4 stored
                // rows, new token 1 sees 6. Limiting the row count takes the place of a mask.
                const int visible = st.length + j + 1;
                const float *qr = q.data() + size_t(first[i] + j) * s + head * hd;
                gemv(visible, hd, st.key[li].data() + head * hd, s, qr, scores.data());
                for (int p = 0; p < visible; ++p)
                    scores[p] *= scale;
                softmax(scores.data(), visible);
                gemvTransposed(visible, hd, st.value[li].data() + head * hd, s, scores.data(),
                               att.data() + size_t(first[i] + j) * s + head * hd);
            }
        });
        linear(pool, layer.self.out, att.data(), rows, tmp.data());
        addInPlace(x.data(), tmp.data(), x.size());

        layerNorm(x.data(), rows, s, layer.crossNorm.gamma, layer.crossNorm.beta, h.data());
        linear(pool, layer.cross.query, h.data(), rows, q.data());
        if (splitKeys)
            crossAttentionInBlocks(pool, li, states, first, q.data(), att.data(), n, s, heads, scale);
        else
        pool.parallelFor(seqs * heads, [&](int task) {
            const int i = task / heads, head = task % heads;
            const CrossCache &cross = *states[i]->cross;
            const int count = int(tokens[i].size());
            std::vector<float> scores(size_t(count) * n);
            const float *qh = q.data() + size_t(first[i]) * s + head * hd;
            const uint16_t *kh = cross.key[li].data() + size_t(head) * n * hd;
            const uint16_t *vh = cross.value[li].data() + size_t(head) * n * hd;
            float *outh = att.data() + size_t(first[i]) * s + head * hd;
            // Many query rows go through BLAS on float copies of this head's keys and values.
            std::vector<float> keys, values;
            if (count >= kFewQueries) {
                keys.resize(size_t(n) * hd);
                values.resize(size_t(n) * hd);
                fromHalfRows(kh, n, hd, hd, keys.data());
                fromHalfRows(vh, n, hd, hd, values.data());
                gemmNT(count, n, hd, qh, s, keys.data(), hd, scores.data(), n);
            } else
                for (int j = 0; j < count; ++j)
                    gemvHalf(n, hd, kh, hd, qh + size_t(j) * s, scores.data() + size_t(j) * n);
            // Neither product above has applied the scale, so it is done here for both.
            for (auto &val : scores)
                val *= scale;
            // The copy has to come before the softmax, as alignment gets the scaled raw scores. A
            // slot is written only by the task of its own sequence, layer and head, so no lock is
            // needed.
            if (alignment)
                for (size_t ah = 0; ah < alignmentHeads_.size(); ++ah)
                    if (alignmentHeads_[ah] == std::make_pair(li, head))
                        (*alignment)[i][ah] = scores;
            for (int j = 0; j < count; ++j)
                softmax(scores.data() + size_t(j) * n, n);
            if (count >= kFewQueries)
                gemmNN(count, hd, n, scores.data(), n, values.data(), hd, outh, s);
            else
                for (int j = 0; j < count; ++j)
                    gemvTransposedHalf(n, hd, vh, hd, scores.data() + size_t(j) * n, outh + size_t(j) * s);
        });
        linear(pool, layer.cross.out, att.data(), rows, tmp.data());
        addInPlace(x.data(), tmp.data(), x.size());

        layerNorm(x.data(), rows, s, layer.mlpNorm.gamma, layer.mlpNorm.beta, h.data());
        linear(pool, layer.fc1, h.data(), rows, ffn.data(), Activation::Gelu);
        linear(pool, layer.fc2, ffn.data(), rows, tmp.data());
        addInPlace(x.data(), tmp.data(), x.size());
    }
    // Every layer uses the old length as the base of its new rows, so it may advance only after
    // the last layer.
    for (int i = 0; i < seqs; ++i)
        states[i]->length += int(tokens[i].size());

    // Only the rows whose logits are wanted go through the output projection.
    std::vector<int> wanted;
    // With row starts 0, 3, 4, 6 and only last rows wanted, this picks rows 2, 3 and 5.
    for (int i = 0; i < seqs; ++i)
        for (int j = allRows ? first[i] : first[i + 1] - 1; j < first[i + 1]; ++j)
            wanted.push_back(j);
    std::vector<float> normed(wanted.size() * size_t(s));
    for (size_t w = 0; w < wanted.size(); ++w)
        layerNorm(x.data() + size_t(wanted[w]) * s, 1, s, decoderNorm_.gamma, decoderNorm_.beta,
                  normed.data() + w * s);
    std::vector<float> logits(wanted.size() * size_t(dims_.vocabulary));
    linear(pool, tokenEmbedding_, normed.data(), int(wanted.size()), logits.data());
    std::vector<std::vector<float>> out(seqs);
    size_t w = 0;
    for (int i = 0; i < seqs; ++i) {
        const int count = allRows ? int(tokens[i].size()) : 1;
        // w counts the logit rows already handed out. With allRows and token counts 3, 1 and 2,
        // the third sequence starts at row 4 and takes two rows.
        out[i].assign(logits.begin() + long(w) * dims_.vocabulary, logits.begin() + long(w + count) * dims_.vocabulary);
        w += count;
    }
    return out;
}

} // namespace qs::speech
