/*
 * Runs the speech engine on a tiny generated model and checks the structure and repeatability of
 * its results rather than the wording, since the model's weights are random. Most tests load an
 * engine, transcribe a batch of synthetic signals with shared default options and unpack each
 * outcome through one helper that turns a stored exception into a test failure. Expected values
 * come from the engine itself: a batch is compared with single calls, and an engine that has
 * detected languages with a fresh one.
 */
#include "speech_test_support.h"

#include "speech/whisper_backend.h"
#include "speech/whisper_engine.h"

#include <QDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace qs::speech;

namespace {

std::unique_ptr<SpeechEngine> loadTiny(const speechtest::TinyModel &m, int threads = 4)
{
    return loadWhisperEngine(m.variant(), QDir(m.hub()).filePath("tokenizer.json"), threads);
}

// With the language set, no detection is needed; tests that want detection reset it.
DecodingOptions defaults()
{
    DecodingOptions o;
    o.language = QStringLiteral("en");
    o.sampleLength = 24; // keeps the random model's decoding short
    return o;
}

// Returns a reference into the outcome, so the outcome must outlive it. A stored exception is
// reported as a failure with its message, and an empty list is returned, so that the caller's own
// size check fails instead of the variant access throwing.
const std::vector<TranscriptionResult> &resultsOf(const Outcome &o)
{
    if (std::holds_alternative<std::exception_ptr>(o)) {
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(o));
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what();
        }
        // Static, so the returned reference stays valid after the function ends.
        static const std::vector<TranscriptionResult> none;
        return none;
    }
    return std::get<std::vector<TranscriptionResult>>(o);
}

// Segments are in order inside the array, words inside their segments' array time, all finite.
void expectWellFormed(const TranscriptionResult &r, double seconds)
{
    // Starting at 0 also demands that the first segment does not begin before the array.
    float lastStart = 0;
    for (const auto &s : r.segments) {
        EXPECT_LE(s.start, s.end);
        EXPECT_GE(s.start, lastStart);
        lastStart = s.start;
        // A fatal failure leaves only this function; the calling test goes on.
        ASSERT_TRUE(s.words.has_value());
        for (const auto &w : *s.words) {
            EXPECT_TRUE(std::isfinite(w.start) && std::isfinite(w.end));
            EXPECT_LE(w.start, w.end);
            EXPECT_GE(w.start, 0.0f);
            // The millisecond of slack absorbs rounding in the float times.
            EXPECT_LE(w.end, seconds + 1e-3);
            EXPECT_GE(w.probability, 0.0f);
            EXPECT_LE(w.probability, 1.0f);
            // Whisper writes its special tokens as "<|...|>", and none of them may end up in a
            // word.
            EXPECT_FALSE(w.word.contains("<|"));
        }
    }
}

TEST(SpeechEngine, TranscribesWithWordTimingsAndSameResultsInABatch)
{
    auto model = speechtest::makeTinyModel();
    auto engine = loadTiny(*model);
    std::vector<std::vector<float>> arrays;
    // Eight arrays, the most that one call accepts, lasting from 2.0 s to 12.5 s, each with its
    // own seed. The different lengths would show if neighbours in a batch influenced each other.
    for (unsigned i = 0; i < 8; ++i)
        arrays.push_back(speechtest::testSignal(2.0 + i * 1.5, i + 1));
    const auto batch = engine->transcribe(arrays, defaults(), {});
    ASSERT_EQ(batch.size(), arrays.size());
    int words = 0;
    for (size_t i = 0; i < arrays.size(); ++i) {
        SCOPED_TRACE(i);
        const auto &results = resultsOf(batch[i]);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].language, "en");
        // Samples divided by the rate of 16000 per second give the length in seconds.
        expectWellFormed(results[0], double(arrays[i].size()) / 16000);
        for (const auto &s : results[0].segments)
            words += int(s.words->size());
        // The same array alone decodes to the same tokens.
        const auto alone = engine->transcribe({arrays[i]}, defaults(), {});
        const auto &single = resultsOf(alone[0]);
        ASSERT_EQ(single.size(), 1u);
        ASSERT_EQ(single[0].segments.size(), results[0].segments.size());
        for (size_t s = 0; s < single[0].segments.size(); ++s)
            EXPECT_EQ(single[0].segments[s].tokens, results[0].segments[s].tokens);
        EXPECT_EQ(single[0].text, results[0].text);
    }
    // Without any words the checks on word times would pass without having tested anything.
    EXPECT_GT(words, 0);
}

TEST(SpeechEngine, EdgeCasesOfABatch)
{
    auto model = speechtest::makeTinyModel();
    auto engine = loadTiny(*model);
    // Zero samples: one result without words.
    const auto empty = engine->transcribe({std::vector<float>{}}, defaults(), {});
    ASSERT_EQ(empty.size(), 1u);
    ASSERT_EQ(resultsOf(empty[0]).size(), 1u);
    EXPECT_TRUE(resultsOf(empty[0])[0].segments.empty());
    // Longer than one 30-s window: decoding moves on through the array.
    const auto longOne = engine->transcribe({speechtest::testSignal(41)}, defaults(), {});
    // 41 s takes more than one window, yet the array still gives a single result, with times
    // counted from the start of the array.
    ASSERT_EQ(resultsOf(longOne[0]).size(), 1u);
    expectWellFormed(resultsOf(longOne[0])[0], 41.0);
    // Samples that are not numbers decode to something, without crashing.
    std::vector<float> broken = speechtest::testSignal(2);
    broken[100] = std::nanf("");
    broken[200] = INFINITY;
    // Only the number of outcomes is checked, so an outcome that holds an exception would pass as
    // well.
    EXPECT_EQ(engine->transcribe({broken}, defaults(), {}).size(), 1u);
    // No arrays: no outcomes.
    EXPECT_TRUE(engine->transcribe({}, defaults(), {}).empty());
    // More than eight arrays are refused.
    EXPECT_THROW(engine->transcribe(std::vector<std::vector<float>>(9, speechtest::testSignal(0.5)), defaults(), {}),
                 qs::QsError);
    // A language the model does not know is refused.
    auto unknown = defaults();
    unknown.language = QStringLiteral("xx");
    EXPECT_THROW(engine->transcribe({speechtest::testSignal(1)}, unknown, {}), qs::QsError);
    // Unlike transcription, which gives an empty result for zero samples, language detection has
    // nothing to answer and throws.
    EXPECT_THROW(engine->detectLanguage({}), qs::QsError);
}

// One false from the callback must end the decoding of all four arrays, not only of the array it
// was called for.
TEST(SpeechEngine, CallbackAnswerFalseStopsDecoding)
{
    auto model = speechtest::makeTinyModel();
    auto engine = loadTiny(*model);
    auto options = defaults();
    // A high limit, so that an early end comes from the callback and not from the token limit.
    options.sampleLength = 224;
    // Atomic counters, so that the callback may be called from any thread of the engine.
    std::atomic<int> calls{0};
    std::atomic<int> callsAfterStop{0};
    std::atomic<bool> stopped{false};
    // An empty answer lets decoding go on; false is given once an array has reached three tokens.
    const DecodingCallback callback = [&](const DecodingProgress &p) -> std::optional<bool> {
        if (stopped)
            ++callsAfterStop;
        ++calls;
        if (p.tokenCount >= 3) {
            stopped = true;
            return false;
        }
        return std::nullopt;
    };
    const auto outcomes = engine->transcribe(std::vector<std::vector<float>>(4, speechtest::testSignal(20)), options, callback);
    EXPECT_EQ(outcomes.size(), 4u);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(callsAfterStop, 0);
    // Far below the 4 x 224 = 896 tokens that the limit would allow for the batch.
    EXPECT_LT(calls, 40);
}

TEST(SpeechEngine, DetectsALanguageAndTranslates)
{
    auto model = speechtest::makeTinyModel();
    auto engine = loadTiny(*model);
    const QString code = engine->detectLanguage(speechtest::testSignal(3));
    // Random weights may pick any language the model has, so only membership in this list can be
    // expected.
    const QStringList known = {"en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr",
                               "pl", "ca", "nl", "ar", "sv", "it", "id", "hi", "fi", "vi"};
    EXPECT_TRUE(known.contains(code)) << code.toStdString();
    // Without a language the engine detects it for each array.
    auto options = defaults();
    options.language.reset();
    const auto outcomes = engine->transcribe({speechtest::testSignal(3)}, options, {});
    // The signal is the same as in the detection above, so the language found must be the same.
    EXPECT_EQ(resultsOf(outcomes[0]).at(0).language, code);
    options.language = QStringLiteral("hi");
    options.task = Task::Translate;
    const auto translated = engine->transcribe({speechtest::testSignal(3)}, options, {});
    // The result names the spoken language, not the language translated into.
    EXPECT_EQ(resultsOf(translated[0]).at(0).language, "hi");
}

// The encoder outputs kept from language detections serve the transcription of
// the same samples, and only those: the results are those of a fresh engine.
TEST(SpeechEngine, DetectionsEncodingsServeTheTranscriptionThatFollows)
{
    auto model = speechtest::makeTinyModel();
    // The signals a and c have the same length but different seeds, so encodings matched by length
    // alone would give a the output that belongs to c.
    const auto a = speechtest::testSignal(3.2, 5), b = speechtest::testSignal(2.4, 6), c = speechtest::testSignal(3.2, 7);
    // This engine never detects a language, so its results cannot come from kept encodings and
    // serve as the reference.
    auto fresh = loadTiny(*model);
    const auto expected = fresh->transcribe({a, b}, defaults(), {});
    auto engine = loadTiny(*model);
    engine->detectLanguage(c); // same length as a, other samples
    engine->detectLanguage(a);
    engine->detectLanguage(b);
    // The second round repeats the call, so the results must not depend on whether the first has
    // used up the kept encodings.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto got = engine->transcribe({a, b}, defaults(), {});
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            const auto &x = resultsOf(got[i]).at(0), &y = resultsOf(expected[i]).at(0);
            EXPECT_EQ(x.text, y.text);
            ASSERT_EQ(x.segments.size(), y.segments.size());
            for (size_t k = 0; k < x.segments.size(); ++k) {
                EXPECT_EQ(x.segments[k].tokens, y.segments[k].tokens);
                ASSERT_EQ(x.segments[k].words.has_value(), y.segments[k].words.has_value());
                // The assertion above has made sure that both sides lack words here.
                if (!x.segments[k].words)
                    continue;
                ASSERT_EQ(x.segments[k].words->size(), y.segments[k].words->size());
                for (size_t w = 0; w < x.segments[k].words->size(); ++w) {
                    // Times are compared exactly, without tolerance: a kept encoding must give the
                    // very same values as a new one.
                    EXPECT_EQ((*x.segments[k].words)[w].start, (*y.segments[k].words)[w].start);
                    EXPECT_EQ((*x.segments[k].words)[w].end, (*y.segments[k].words)[w].end);
                }
            }
        }
    }
}

} // namespace
