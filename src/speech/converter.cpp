/*
 * Turns a downloaded checkpoint into three weight files. The JSON files are read first and give
 * the settings, the special token ids and the alignment heads; a value that can't be used either
 * throws or is dropped from its list. The tensors are then split by name prefix into encoder and
 * decoder, each described by type and shape with a function that produces the values on demand.
 * The mel filters and window are calculated, not taken from the checkpoint.
 */
#include "speech/converter.h"

#include "speech/mel.h"
#include "speech/model_file.h"
#include "speech/safetensors.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qs::speech {
namespace {

constexpr qint64 kMaxJsonBytes = 64 << 20;

// The size is tested before readAll(), so a file over 64 MiB is refused without being loaded. A
// file that can't be opened, a parse error and a top level that isn't an object throw too.
QJsonObject readJson(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ModelError(QStringLiteral("The downloaded model lacks %1.").arg(QFileInfo(path).fileName()));
    if (f.size() > kMaxJsonBytes)
        throw ModelError(QStringLiteral("The downloaded %1 is too large.").arg(QFileInfo(path).fileName()));
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ModelError(QStringLiteral("The downloaded %1 is damaged.").arg(QFileInfo(path).fileName()));
    return doc.object();
}

// toInt(0) gives 0 for a key that is absent, not a number or not whole, so one range test covers
// these along with zero and negative values. 1 to 1048576 passes.
int positive(const QJsonObject &c, const char *key)
{
    const int v = c.value(QLatin1String(key)).toInt(0);
    if (v <= 0 || v > (1 << 20))
        throw ModelError(QStringLiteral("The downloaded model's setting %1 is missing.").arg(QLatin1String(key)));
    return v;
}

// Compares the end of the name, so layers.0.fc1.weight matches, while layers.0.fc1.bias and
// embed_positions.weight don't and stay in floats.
bool isMatrix(const std::string &name)
{
    for (const char *suffix : {"_proj.weight", "fc1.weight", "fc2.weight", "embed_tokens.weight"})
        if (name.size() >= std::strlen(suffix) && name.compare(name.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
            return true;
    return false;
}

std::map<std::string, TensorSource> tensorsWithPrefix(const SafetensorsFile &st, const std::string &prefix,
                                                      bool eightBit)
{
    std::map<std::string, TensorSource> out;
    for (const auto &[name, entry] : st.entries()) {
        // rfind() with position 0 looks only at the start of the name. With the prefix for the
        // encoder, model.encoder.conv1.weight is kept as conv1.weight and a decoder tensor is
        // skipped.
        if (name.rfind(prefix, 0) != 0)
            continue;
        const std::string shortName = name.substr(prefix.size());
        const bool quantize = eightBit && isMatrix(shortName) && entry.shape.size() == 2;
        TensorSource src;
        src.type = quantize ? TensorType::Int8Rows : TensorType::Float32;
        src.shape = entry.shape;
        // The function below captures a bare pointer to the file, so it must run while st is
        // alive; convertCheckpoint() holds st across both writes. Building the map loads no
        // values: floats() runs when make is called.
        const SafetensorsFile *file = &st;
        const std::string full = name;
        const auto shape = entry.shape;
        src.make = [file, full, shape, quantize] {
            if (quantize)
                return quantizeRows(file->floats(full), shape);
            TensorData t;
            t.shape = shape;
            t.values = file->floats(full);
            return t;
        };
        out.emplace(shortName, std::move(src));
    }
    return out;
}

} // namespace

QString audioEncoderWeights() { return QStringLiteral("AudioEncoder.mlmodelc/weights/weight.bin"); }
QString textDecoderWeights() { return QStringLiteral("TextDecoder.mlmodelc/weights/weight.bin"); }
QString melSpectrogramWeights() { return QStringLiteral("MelSpectrogram.mlmodelc/weights/weight.bin"); }

void convertCheckpoint(const QString &sourceFolder, const QString &variantFolder, WeightStorage storage)
{
    const QDir src(sourceFolder), dst(variantFolder);
    const QJsonObject config = readJson(src.filePath("config.json"));
    const QJsonObject generation = readJson(src.filePath("generation_config.json"));
    const QJsonObject tokenizer = readJson(src.filePath("tokenizer.json"));

    QHash<QString, int> added;
    for (const auto &t : tokenizer.value("added_tokens").toArray()) {
        const QJsonObject o = t.toObject();
        added.insert(o.value("content").toString(), o.value("id").toInt(-1));
    }
    const int vocab = positive(config, "vocab_size");
    // Takes the first name whose id lies inside the vocabulary, so names are listed in order of
    // preference: no_speech tries nospeech, then nocaptions. If none fits, the error names the
    // first.
    auto special = [&](std::initializer_list<const char *> names) {
        for (const char *n : names) {
            const int id = added.value(QLatin1String(n), -1);
            if (id >= 0 && id < vocab)
                return id;
        }
        throw ModelError(QStringLiteral("The downloaded tokenizer lacks the token %1.").arg(QLatin1String(*names.begin())));
    };
    const int noTimestamps = special({"<|notimestamps|>"});
    // Without a token for 0.00 the timestamps are taken to begin right after the no-timestamps
    // token: 50363 gives 50364. The decoding rules treat each id from here to the vocabulary's end
    // as a timestamp, so the start must lie inside the vocabulary.
    int timestampBegin = added.value(QStringLiteral("<|0.00|>"), noTimestamps + 1);
    if (timestampBegin <= noTimestamps || timestampBegin >= vocab)
        throw ModelError(QStringLiteral("The downloaded tokenizer has no timestamp tokens."));

    QJsonArray languages;
    {
        std::vector<std::pair<int, QString>> list;
        const QJsonObject langs = generation.value("lang_to_id").toObject();
        for (auto it = langs.begin(); it != langs.end(); ++it) {
            QString code = it.key();
            if (!code.startsWith("<|") || !code.endsWith("|>"))
                continue;
            // Cuts two characters from each end: a six-character key around the code en becomes
            // en, since mid(2, 6 - 4) takes two.
            code = code.mid(2, code.size() - 4);
            const int id = it.value().toInt(-1);
            if (id >= 0 && id < vocab)
                list.emplace_back(id, code);
        }
        // The object iterates in key order; sorting the pairs puts the languages in order of token
        // id.
        std::sort(list.begin(), list.end());
        for (const auto &[id, code] : list)
            languages.append(QJsonArray{code, id});
    }
    if (languages.isEmpty())
        throw ModelError(QStringLiteral("The downloaded model has no languages."));
    // Ids outside the vocabulary are dropped, -1 among them, and an absent list becomes an empty
    // one, so nothing here throws.
    auto idList = [&](const QJsonValue &v) {
        QJsonArray out;
        for (const auto &e : v.toArray())
            if (e.toInt(-1) >= 0 && e.toInt(-1) < vocab)
                out.append(e.toInt());
        return out;
    };
    const int textLayers = positive(config, "decoder_layers"), textHeads = positive(config, "decoder_attention_heads");
    QJsonArray heads;
    // Each entry must be a pair of layer and head within the decoder's own counts; others are
    // dropped, and if none remains the default below applies.
    for (const auto &e : generation.value("alignment_heads").toArray()) {
        const QJsonArray p = e.toArray();
        if (p.size() == 2 && p.at(0).toInt(-1) >= 0 && p.at(0).toInt() < textLayers && p.at(1).toInt(-1) >= 0
            && p.at(1).toInt() < textHeads)
            heads.append(QJsonArray{p.at(0).toInt(), p.at(1).toInt()});
    }
    // With 4 layers and 6 heads this takes layers 2 and 3, twelve pairs; with 5 layers the
    // division rounds down and it takes 2, 3 and 4. Both counts are at least 1, so the list can't
    // end up empty.
    if (heads.isEmpty()) // without a list, the upper half of the decoder aligns
        for (int l = textLayers / 2; l < textLayers; ++l)
            for (int h = 0; h < textHeads; ++h)
                heads.append(QJsonArray{l, h});

    const int d = positive(config, "d_model"), mels = positive(config, "num_mel_bins");
    const QJsonObject encoderConfig{{"n_mels", mels},
                                    {"n_audio_ctx", positive(config, "max_source_positions")},
                                    {"n_audio_state", d},
                                    {"n_audio_head", positive(config, "encoder_attention_heads")},
                                    {"n_audio_layer", positive(config, "encoder_layers")},
                                    {"n_audio_ffn", positive(config, "encoder_ffn_dim")}};
    const QJsonObject tokens{{"eot", special({"<|endoftext|>"})},
                             {"sot", special({"<|startoftranscript|>"})},
                             {"translate", special({"<|translate|>"})},
                             {"transcribe", special({"<|transcribe|>"})},
                             {"sot_lm", special({"<|startoflm|>"})},
                             {"sot_prev", special({"<|startofprev|>"})},
                             {"no_speech", special({"<|nospeech|>", "<|nocaptions|>"})},
                             {"no_timestamps", noTimestamps},
                             {"timestamp_begin", timestampBegin},
                             {"languages", languages},
                             {"suppress", idList(generation.value("suppress_tokens"))},
                             {"suppress_at_begin", idList(generation.value("begin_suppress_tokens"))}};
    const QJsonObject decoderConfig{{"n_text_ctx", positive(config, "max_target_positions")},
                                    {"n_text_state", d},
                                    {"n_text_head", textHeads},
                                    {"n_text_layer", textLayers},
                                    {"n_text_ffn", positive(config, "decoder_ffn_dim")},
                                    {"n_vocab", vocab},
                                    {"n_audio_ctx", positive(config, "max_source_positions")},
                                    {"alignment_heads", heads},
                                    {"tokens", tokens}};

    // The settings and tokens have passed their checks by now, so a bad JSON file throws before
    // the first weight file is written. If a later step fails, nothing here removes the files
    // already written.
    const auto st = SafetensorsFile::open(src.filePath("model.safetensors"));
    writeModelFile(dst.filePath(audioEncoderWeights()), QStringLiteral("audio-encoder"), encoderConfig,
                   tensorsWithPrefix(*st, "model.encoder.", storage == WeightStorage::Int8));
    writeModelFile(dst.filePath(textDecoderWeights()), QStringLiteral("text-decoder"), decoderConfig,
                   tensorsWithPrefix(*st, "model.decoder.", storage != WeightStorage::Float32));

    std::map<std::string, TensorSource> mel;
    // The shape is stated twice, for the source and for the data it makes; change both together.
    mel["filters"] = {TensorType::Float32, {mels, kFrequencyBins}, [mels] {
                          TensorData t;
                          t.shape = {mels, kFrequencyBins};
                          t.values = melFilterBank(mels);
                          return t;
                      }};
    mel["window"] = {TensorType::Float32, {kFftSize}, [] {
                         TensorData t;
                         t.shape = {kFftSize};
                         t.values = hannWindow();
                         return t;
                     }};
    writeModelFile(dst.filePath(melSpectrogramWeights()), QStringLiteral("mel-spectrogram"),
                   QJsonObject{{"n_mels", mels}, {"n_fft", kFftSize}, {"hop_length", kHopLength}}, mel);
}

} // namespace qs::speech
