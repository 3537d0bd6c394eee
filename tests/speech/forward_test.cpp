/*
 * Runs the engine on a tiny generated model and compares its numbers with files written by
 * reference.py. Data goes through the engine in a fixed order: mel, encoder output, cross cache,
 * decoder state, then logits. The encoder is given the reference's mel instead of the engine's, so
 * a deviation in the front end cannot pass for one in the encoder; the decoder continues from the
 * engine's own encoder output. Generated audio, reference output and converted weights are kept in
 * the model's directory, so the model object has to outlive the work on them.
 */
#include "speech_test_support.h"

#include "speech/converter.h"
#include "speech/mel.h"
#include "speech/model_file.h"
#include "speech/thread_pool.h"
#include "speech/tokenizer.h"
#include "speech/whisper_backend.h"
#include "speech/whisper_model.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace qs::speech;

namespace {

// Reports a length mismatch as a non-fatal failure, then compares the common prefix, so neither
// vector is read past its end. Two empty vectors give 0.
float maxAbsDifference(const std::vector<float> &a, const std::vector<float> &b)
{
    EXPECT_EQ(a.size(), b.size());
    float d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}

// The logits are the single row that follows the whole prefix, and the tokens are the greedy
// continuation from that row.
struct Reference {
    std::vector<float> mel, encoder, logits;
    std::vector<int> prefix, tokens;
};

// Hands the audio over as a raw float file and reads the results back from the "ref" directory.
// The paths are fixed, so a second call for the same model writes to the same place.
Reference runReference(const speechtest::TinyModel &model, const std::vector<float> &audio)
{
    const QString audioPath = model.dir.filePath("audio.f32"), out = model.dir.filePath("ref");
    speechtest::writeFloats(audioPath, audio);
    // The token count has to match the 20 greedy steps of the forward test, which compares the two
    // lists whole.
    speechtest::runTool("reference.py", {model.hub(), audioPath, out, "--tokens", "20"});
    Reference r;
    r.mel = speechtest::readFloats(out + "/mel.f32");
    r.encoder = speechtest::readFloats(out + "/encoder.f32");
    r.logits = speechtest::readFloats(out + "/logits.f32");
    QFile f(out + "/greedy.json");
    f.open(QIODevice::ReadOnly);
    const QJsonObject g = QJsonDocument::fromJson(f.readAll()).object();
    for (const auto &v : g.value("prefix").toArray())
        r.prefix.push_back(v.toInt());
    for (const auto &v : g.value("tokens").toArray())
        r.tokens.push_back(v.toInt());
    return r;
}

// The engine's front end, encoder and decoder against the independent numpy
// reference, for the 80- and 128-bin front ends and for half-precision weights.
TEST(SpeechForward, MatchesTheReferenceForwardPass)
{
    const std::vector<QStringList> variants = {{}, {"--mels", "128", "--dtype", "f16", "--seed", "3"}};
    for (const auto &args : variants) {
        SCOPED_TRACE(args.join(' ').toStdString());
        auto model = speechtest::makeTinyModel(args);
        const auto audio = speechtest::testSignal(7.3);
        const Reference ref = runReference(*model, audio);

        ThreadPool pool(4);
        const auto melFile = ModelFile::open(QDir(model->variant()).filePath(melSpectrogramWeights()), "mel-spectrogram");
        const auto mel = MelFrontEnd::load(*melFile)->compute(pool, audio.data(), long(audio.size()));
        EXPECT_LT(maxAbsDifference(mel, ref.mel), 2e-3f);

        const auto whisper = WhisperModel::load(QDir(model->variant()).filePath(audioEncoderWeights()),
                                                QDir(model->variant()).filePath(textDecoderWeights()));
        // Takes the reference's mel, so this tolerance covers the encoder alone.
        const auto encoded = whisper->encode(pool, ref.mel.data());
        EXPECT_LT(maxAbsDifference(encoded, ref.encoder), 2e-3f);

        const CrossCache cross = whisper->crossCache(pool, encoded);
        DecoderState state = whisper->newState(cross);
        // The decoder gets pointers, so successive decode calls advance the same state. It must
        // stay in place while this list is in use.
        std::vector<DecoderState *> states{&state};
        // The whole prefix goes in at once, and the row that comes back is the one from which the
        // first new token is chosen.
        auto logits = whisper->decode(pool, states, {ref.prefix}, false);
        EXPECT_LT(maxAbsDifference(logits[0], ref.logits), 2e-3f);

        std::vector<int> greedy;
        // The first pass uses the logits already computed from the prefix. After that just the
        // newest token is fed, because the state carries the earlier ones.
        for (int step = 0; step < 20; ++step) {
            const auto &row = logits[0];
            // On equal logits max_element returns the first, so the lowest token id wins.
            const int best = int(std::max_element(row.begin(), row.end()) - row.begin());
            greedy.push_back(best);
            // Twenty tokens need 19 further decode calls; the last token is recorded but not fed
            // back.
            if (step + 1 < 20)
                logits = whisper->decode(pool, states, {{best}}, false);
        }
        EXPECT_EQ(greedy, ref.tokens);
    }
}

// The 8-bit weights stay close to the float reference: same greedy start, small logit error.
// With an 8-bit decoder only, the encoder stays as exact as the float one.
TEST(SpeechForward, EightBitWeightsStayCloseToTheReference)
{
    auto model = speechtest::makeTinyModel();
    const auto audio = speechtest::testSignal(4.1);
    // One float reference serves both storage kinds, since neither the model nor the audio changes
    // between them.
    const Reference ref = runReference(*model, audio);
    for (WeightStorage storage : {WeightStorage::Int8, WeightStorage::Int8Decoder}) {
        SCOPED_TRACE(int(storage));
        // The storage value is part of the directory name, so the second conversion does not
        // overwrite the first.
        const QString q8 = model->dir.filePath(QStringLiteral("q8-%1").arg(int(storage)));
        convertCheckpoint(model->hub(), q8, storage);
        const auto whisper = WhisperModel::load(QDir(q8).filePath(audioEncoderWeights()), QDir(q8).filePath(textDecoderWeights()));
        EXPECT_TRUE(whisper->quantized());
        // Holds for both storage kinds, because the decoder is stored in 8 bits in either case.
        EXPECT_LT(QFileInfo(QDir(q8).filePath(textDecoderWeights())).size(),
                  QFileInfo(QDir(model->variant()).filePath(textDecoderWeights())).size() / 2);
        const qint64 floatEncoder = QFileInfo(QDir(model->variant()).filePath(audioEncoderWeights())).size();
        const qint64 encoderBytes = QFileInfo(QDir(q8).filePath(audioEncoderWeights())).size();
        if (storage == WeightStorage::Int8Decoder)
            EXPECT_EQ(encoderBytes, floatEncoder);
        else
            EXPECT_LT(encoderBytes, floatEncoder);
        ThreadPool pool(3);
        const auto encoded = whisper->encode(pool, ref.mel.data());
        // The largest magnitude in the reference turns the 8-bit tolerance into a relative one:
        // with a peak of 4, an error below 0.2 passes.
        float scale = 0;
        for (float v : ref.encoder)
            scale = std::max(scale, std::fabs(v));
        EXPECT_LT(maxAbsDifference(encoded, ref.encoder), storage == WeightStorage::Int8Decoder ? 2e-3f : 0.05f * scale);
        const CrossCache cross = whisper->crossCache(pool, encoded);
        DecoderState state = whisper->newState(cross);
        std::vector<DecoderState *> states{&state};
        const auto logits = whisper->decode(pool, states, {ref.prefix}, false);
        float logitScale = 0;
        for (float v : ref.logits)
            logitScale = std::max(logitScale, std::fabs(v));
        EXPECT_LT(maxAbsDifference(logits[0], ref.logits), 0.05f * logitScale);
        // Checks the first greedy token alone; the later ones are not decoded here.
        EXPECT_EQ(int(std::max_element(logits[0].begin(), logits[0].end()) - logits[0].begin()), ref.tokens.at(0));
    }
}

// The engine's word times against the reference's for the same text tokens,
// with and without timestamps in the decoding: within one 20 ms frame. Each
// clip is shorter than one window, whose alignment the reference repeats.
TEST(SpeechForward, WordTimesMatchTheReference)
{
    auto model = speechtest::makeTinyModel();
    const auto engine = loadWhisperEngine(model->variant(), QDir(model->hub()).filePath("tokenizer.json"), 4);
    const auto tokenizer = Tokenizer::load(QDir(model->hub()).filePath("tokenizer.json"));
    const struct {
        double seconds;
        unsigned seed;
        bool withoutTimestamps;
    } cases[] = {{7.3, 1, true}, {4.6, 5, true}, {11.2, 2, false}};
    // Counts the words compared, so the test cannot pass merely because the model wrote none.
    int compared = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        const auto audio = speechtest::testSignal(c.seconds, c.seed);
        DecodingOptions options;
        options.language = QStringLiteral("en");
        options.sampleLength = 24;
        options.withoutTimestamps = c.withoutTimestamps;
        // The random model writes words only when it is kept to pieces that
        // begin a word and to Latin pieces that continue one.
        options.suppressTokens = std::vector<int>();
        // Covers the ids below the end of text, so that token and those above it are not
        // suppressed by this list.
        for (int t = 0; t < tokenizer->specialToken("<|endoftext|>"); ++t) {
            const QByteArray b = tokenizer->bytes({t});
            // A continuing piece needs at least two ASCII letters: " hi" and "ing" are kept, while
            // "a", "7" and an empty piece are suppressed.
            const bool continues = b.size() >= 2 && std::all_of(b.begin(), b.end(), [](char ch) {
                return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
            });
            if (!b.startsWith(' ') && !continues)
                options.suppressTokens->push_back(t);
        }
        const auto outcome = engine->transcribe({audio}, options, {});
        // The outcome has one entry per clip, and the entry may hold something other than results,
        // so the alternative is checked before std::get.
        ASSERT_TRUE(std::holds_alternative<std::vector<TranscriptionResult>>(outcome.at(0)));
        const auto &result = std::get<std::vector<TranscriptionResult>>(outcome[0]).at(0);
        // One array of token ids per segment, without special tokens, so that the reference aligns
        // the very text the engine produced.
        QJsonArray segments;
        std::vector<WordTiming> words;
        for (const auto &segment : result.segments) {
            QJsonArray text;
            for (int t : segment.tokens)
                if (!tokenizer->isSpecial(t))
                    text.append(t);
            segments.append(text);
            ASSERT_TRUE(segment.words.has_value());
            // Words are flattened across segments because the reference's list is flat too and is
            // matched by index.
            words.insert(words.end(), segment.words->begin(), segment.words->end());
        }
        const QString input = model->dir.filePath("segments.json"), out = model->dir.filePath("words");
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(segments).toJson());
        // Closing flushes the buffered JSON to disk before the script reads it.
        f.close();
        const QString audioPath = model->dir.filePath("audio.f32");
        speechtest::writeFloats(audioPath, audio);
        speechtest::runTool("reference.py", {model->hub(), audioPath, out, "--tokens", "1", "--words", input});
        QFile g(out + "/words.json");
        ASSERT_TRUE(g.open(QIODevice::ReadOnly));
        const QJsonArray reference = QJsonDocument::fromJson(g.readAll()).array();
        // Fatal on a mismatch, since the loop below indexes both lists with the same i.
        ASSERT_EQ(size_t(reference.size()), words.size());
        for (size_t i = 0; i < words.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject r = reference[qsizetype(i)].toObject();
            EXPECT_EQ(words[i].word.toStdString(), r.value("word").toString().toStdString());
            // One 20 ms frame plus 0.1 ms, so that rounding does not fail a word exactly one frame
            // away.
            EXPECT_NEAR(words[i].start, r.value("start").toDouble(), 0.0201);
            EXPECT_NEAR(words[i].end, r.value("end").toDouble(), 0.0201);
            ++compared;
        }
    }
    EXPECT_GE(compared, 10);
}

// Damaged weight files fail with a typed error instead of crashing.
TEST(SpeechForward, RejectsDamagedWeightFiles)
{
    auto model = speechtest::makeTinyModel();
    const QString path = QDir(model->variant()).filePath(textDecoderWeights());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Read in full before the file is overwritten; the damaged variants are made from this copy.
    const QByteArray whole = f.readAll();
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // QByteArray copies on write, so changing a byte here leaves the original bytes intact for the
    // other cases.
    QByteArray badMagic = whole;
    badMagic[0] = 'X';
    QByteArray hugeHeader = whole;
    hugeHeader[15] = char(0x7f);
    const std::vector<Case> cases = {{"truncated", whole.left(whole.size() / 2)},
                                     {"empty", QByteArray()},
                                     {"bad magic", badMagic},
                                     {"header length past the end", hugeHeader}};
    f.close();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        speechtest::writeFloats(path, {});
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(c.bytes);
        w.close();
        // The encoder file stays undamaged, so the error has to come from the decoder file, and an
        // exception of another type fails the test.
        EXPECT_THROW(WhisperModel::load(QDir(model->variant()).filePath(audioEncoderWeights()), path), ModelError);
    }
}

} // namespace
