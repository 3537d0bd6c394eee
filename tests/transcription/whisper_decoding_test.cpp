/*
 * Checks how samples are cut into chunks, how a language is chosen, and how decoded words come
 * back on one timeline, all against a scripted engine. Most inputs are silence with a tiny marker
 * in each chunk, so the engine's callbacks can tell which chunk they were given and answer
 * accordingly. The tests then read back what the engine recorded: probed arrays, batch sizes,
 * options and callback answers. Expected sample positions assume 16000 samples per second, so a
 * change to the cutting rule moves the markers' chunks and affects nearly every test here.
 */
#include "transcription/whisper_decoding.h"

#include "scripted_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace qs;
using qs::WhisperDecoding::Chunk;
using qstest::ScriptedEngine;
using qstest::wordsOutcome;

namespace {

// At 16000 samples per second this is 8.1 s. The silent-window test below cuts 1600 samples into
// its window, and by the same measure this cut belongs to a window starting at 128000, or 8 s.
constexpr size_t kCut = 129600; // the first candidate cut when every window is equally quiet
constexpr size_t kMarker = 5000; // inside a chunk, away from every first candidate window

// Silence cut into c equal chunks (the last one longer), each carrying its
// index as a tiny marker that does not move the cuts.
std::vector<float> markedSilence(size_t c)
{
    // The 200000 samples after the last cut stay below the 224000 limit, so no further cut
    // follows. Before that cut at least 329600 remain, which forces it. With c = 3 the length is
    // 459200 and the cuts fall at 129600 and 259200.
    std::vector<float> samples((c - 1) * kCut + 200000, 0.0f);
    // Numbering from k + 1 keeps chunk 0 apart from plain silence, whose marker position holds
    // zero.
    for (size_t k = 0; k < c; ++k)
        samples[k * kCut + kMarker] = 1e-4f * float(k + 1);
    return samples;
}

int markerOf(const std::vector<float> &array)
{
    // Rounding absorbs the float error of the division: a marker of 0.001 reads as 10 and gives
    // index 9. An array too short to hold a marker gives -1, and so does one with silence at that
    // position.
    return array.size() > kMarker ? int(std::lround(array[kMarker] / 1e-4f)) - 1 : -1;
}

} // namespace

TEST(WhisperDecoding, Chunks)
{
    EXPECT_TRUE(WhisperDecoding::chunks({}, 16000).empty());
    // 224000 samples, or 14 s, is the longest stretch left whole; the next line adds one sample
    // and gets two chunks.
    EXPECT_EQ(WhisperDecoding::chunks(std::vector<float>(224000, 0.5f), 16000), (std::vector<Chunk>{{0, 224000}}));
    EXPECT_EQ(WhisperDecoding::chunks(std::vector<float>(224001, 0.5f), 16000).size(), 2u);
    // In even silence each search takes its first candidate, 129600 samples after the previous
    // cut. After 259200 only 220800 samples remain, which is under the limit, so the last chunk
    // takes them all.
    EXPECT_EQ(WhisperDecoding::chunks(std::vector<float>(480000, 0.0f), 16000),
              (std::vector<Chunk>{{0, 129600}, {129600, 259200}, {259200, 480000}}));
    EXPECT_EQ(WhisperDecoding::chunks(markedSilence(12), 16000).size(), 12u);
}

TEST(WhisperDecoding, CutFallsInTheMiddleOfTheFirstSilentWindow)
{
    // Twenty seconds of steady sound with a silent half second from 10 s to 10.5 s. Several
    // windows inside it are equally silent and the earliest wins, so the cut is at 160000 + 1600 =
    // 161600. The remaining 158400 samples need no cut.
    std::vector<float> samples(20 * 16000, 0.3f);
    std::fill(samples.begin() + 160000, samples.begin() + 168000, 0.0f);
    const auto chunks = WhisperDecoding::chunks(samples, 16000);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], (Chunk{0, 161600}));
    EXPECT_EQ(chunks[1], (Chunk{161600, samples.size()}));

    // The search restarts at each cut: long loud stretches cut every 13.9 s at most.
    const auto loud = WhisperDecoding::chunks(std::vector<float>(60 * 16000, std::nanf("")), 16000);
    // NaN compares false with everything, so no window can win as the quietest and each chunk runs
    // to the full limit. The last chunk holds only the rest and is left out; writing i + 1 < size
    // also avoids unsigned wraparound for an empty result.
    for (size_t i = 0; i + 1 < loud.size(); ++i)
        EXPECT_EQ(loud[i].size(), 224000u);
}

TEST(WhisperDecoding, LanguageProbes)
{
    // One run of the language choice: how many chunks there are, where a different answer is
    // given, which chunks must be asked in order, and the result.
    struct Case {
        size_t chunks;
        int hindiAt; // first chunk answered in another language; -1: none
        std::vector<int> probed;
        const char *answer;
    };
    // At most five chunks are probed, spread evenly: for 12 chunks the positions i * 12 / 5 round
    // down to 0, 2, 4, 7 and 9. With three chunks each is asked once. The first answer other than
    // English ends the search, so later chunks are not probed.
    const Case cases[] = {
        {12, -1, {0, 2, 4, 7, 9}, "en"},
        {12, 4, {0, 2, 4}, "hi"},
        {3, -1, {0, 1, 2}, "en"},
        {3, 0, {0}, "hi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.chunks << " chunks, other language at " << c.hindiAt);
        const std::vector<float> samples = markedSilence(c.chunks);
        const auto chunks = WhisperDecoding::chunks(samples, 16000);
        ASSERT_EQ(chunks.size(), c.chunks);
        ScriptedEngine engine;
        // The odd chunk answers "fr" while the expected result is "hi": every answer used here
        // other than "en" leads to Hindi, not to the language detected.
        engine.detect = [&](const std::vector<float> &a) {
            return markerOf(a) == c.hindiAt ? QStringLiteral("fr") : QStringLiteral("en");
        };
        EXPECT_EQ(WhisperDecoding::language(engine, samples, chunks), c.answer);
        std::vector<int> probed;
        for (const auto &a : engine.probed)
            probed.push_back(markerOf(a));
        EXPECT_EQ(probed, c.probed);
    }
    ScriptedEngine engine;
    // Without chunks there is nothing to ask, so English is the default and the engine is left
    // alone.
    EXPECT_EQ(WhisperDecoding::language(engine, {}, {}), "en");
    EXPECT_TRUE(engine.probed.empty());
}

TEST(WhisperDecoding, NoSamplesDecodeNothing)
{
    ScriptedEngine engine;
    int reports = 0;
    // No language is given, so a run with samples would have to probe; an empty one returns before
    // probing, decoding or reporting.
    EXPECT_TRUE(WhisperDecoding::run(engine, {}, speech::Task::Transcribe, std::nullopt, [&](double) { ++reports; }).empty());
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(engine.probed.empty());
    EXPECT_TRUE(engine.batchSizes.empty());
}

TEST(WhisperDecoding, BatchesOfEightWithProgressAndFixedOptions)
{
    ScriptedEngine engine;
    engine.detect = [](const std::vector<float> &) { return QStringLiteral("hi"); };
    std::vector<double> reports;
    WhisperDecoding::run(engine, markedSilence(20), speech::Task::Translate, std::nullopt,
                         [&](double f) { reports.push_back(f); });
    // Progress is the share of chunks finished after each batch: 8/20, 16/20 and 20/20. The first
    // probe already answers "hi", which is why one probe is enough.
    EXPECT_EQ(reports, (std::vector<double>{0.4, 0.8, 1.0}));
    EXPECT_EQ(engine.batchSizes, (std::vector<size_t>{8, 8, 4}));
    EXPECT_EQ(engine.probed.size(), 1u);
    // The options must be the same for every batch. Language detection is off in them because the
    // language is settled before the first batch.
    for (const auto &o : engine.optionsSeen) {
        EXPECT_EQ(o.task, speech::Task::Translate);
        EXPECT_EQ(o.language, "hi");
        EXPECT_FLOAT_EQ(*o.compressionRatioThreshold, 4.5f);
        EXPECT_FLOAT_EQ(*o.logProbThreshold, -1.0f);
        EXPECT_FLOAT_EQ(*o.firstTokenLogProbThreshold, -1.5f);
        EXPECT_FLOAT_EQ(*o.noSpeechThreshold, 0.6f);
        EXPECT_EQ(o.sampleLength, 224);
        EXPECT_EQ(o.topK, 5);
        EXPECT_EQ(o.temperatureFallbackCount, 5);
        EXPECT_TRUE(o.wordTimestamps);
        EXPECT_TRUE(o.usePrefillPrompt);
        EXPECT_FALSE(o.detectLanguage);
        EXPECT_FALSE(o.withoutTimestamps);
        EXPECT_FALSE(o.maxInitialTimestamp.has_value());
        EXPECT_FALSE(o.concurrentWorkerCount.has_value());
        EXPECT_TRUE(o.clipTimestamps.empty());
    }

    ScriptedEngine given;
    // A given language replaces probing altogether, and three chunks fit into a single batch.
    WhisperDecoding::run(given, markedSilence(3), speech::Task::Transcribe, QStringLiteral("hi"), {});
    EXPECT_TRUE(given.probed.empty());
    ASSERT_EQ(given.optionsSeen.size(), 1u);
    EXPECT_EQ(given.optionsSeen[0].language, "hi");
}

TEST(WhisperDecoding, WordsArePutOnTheClassTimeline)
{
    // Two chunks: [0, 8.1 s) and [8.1 s, 20 s).
    const std::vector<float> samples = markedSilence(2);
    const double length0 = double(kCut) / 16000;
    ScriptedEngine engine;
    // The first chunk covers the edge cases: blank text is dropped, an end before its start is
    // raised to the start, and an end past the chunk is cut to 8.1 s. A word starting at or after
    // the chunk's end is dropped, as is one whose start is NaN. The second chunk has a slightly
    // negative start, which is kept.
    engine.decode = [&](const std::vector<float> &a) {
        if (markerOf(a) == 0)
            return wordsOutcome({{" first\n", 0.5f, 0.9f, 1}, {"  ", 1.0f, 1.2f, 1}, {"back", 2.0f, 1.5f, 1},
                                 {"over", 8.0f, 9.0f, 1}, {"at-end", float(length0), 8.2f, 1},
                                 {"nan", std::nanf(""), 1.0f, 1}, {"tie", 8.05f, 8.06f, 1}});
        return wordsOutcome({{"second", 0.0f, 0.5f, 1}, {"tie2", -0.05f, 0.1f, 1}});
    };
    const auto words = WhisperDecoding::run(engine, samples, speech::Task::Transcribe, QStringLiteral("en"), {});
    const double o = length0;
    // Words are sorted by start across chunks. "tie2" starts at 8.1 - 0.05, while 8.05f widens to
    // about 8.0500002, so "tie2" comes first although it was decoded later. The float literals are
    // widened here too, since 0.9 and 0.9f differ by more than the 1e-9 tolerance.
    const std::vector<WhisperDecoding::Word> expected{
        {"first", 0.5, double(0.9f)},
        {"back", 2.0, 2.0},
        {"over", 8.0, length0},
        {"tie2", o + double(-0.05f), o + double(0.1f)},
        {"tie", double(8.05f), double(8.06f)},
        {"second", o, o + 0.5},
    };
    ASSERT_EQ(words.size(), expected.size());
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(words[i].text.toStdString());
        EXPECT_EQ(words[i].text, expected[i].text);
        EXPECT_NEAR(words[i].start, expected[i].start, 1e-9);
        EXPECT_NEAR(words[i].end, expected[i].end, 1e-9);
    }
}

TEST(WhisperDecoding, EqualStartsKeepDecodingOrderAndSegmentsWithoutWordsAddNothing)
{
    ScriptedEngine engine;
    engine.decode = [](const std::vector<float> &) {
        speech::TranscriptionResult result;
        result.segments.push_back({}); // no word timings
        speech::Segment s;
        // "b" and "a" share a start, so only a stable sort keeps "b" first; "c" starts earlier and
        // must move to the front.
        s.words = std::vector<speech::WordTiming>{{"b", 1.0f, 1.1f, 1}, {"a", 1.0f, 1.2f, 1}, {"c", 0.5f, 0.6f, 1}};
        result.segments.push_back(s);
        return speech::Outcome(std::vector<speech::TranscriptionResult>{result});
    };
    const auto words = WhisperDecoding::run(engine, std::vector<float>(32000, 0.1f), speech::Task::Transcribe,
                                            QStringLiteral("en"), {});
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0].text, "c");
    EXPECT_EQ(words[1].text, "b");
    EXPECT_EQ(words[2].text, "a");
}

TEST(WhisperDecoding, AFailedChunkFailsTheRun)
{
    ScriptedEngine engine;
    engine.decode = [](const std::vector<float> &a) -> speech::Outcome {
        // Chunk 9 lies in the second batch, so the first batch of eight still completes and
        // reports 8/12. The failure is returned as that chunk's outcome instead of being thrown by
        // the engine, and the run has to rethrow it.
        if (markerOf(a) == 9)
            return std::make_exception_ptr(std::runtime_error("chunk broke"));
        return wordsOutcome({{"w", 0.1f, 0.2f, 1}});
    };
    std::vector<double> reports;
    EXPECT_THROW(WhisperDecoding::run(engine, markedSilence(12), speech::Task::Transcribe, QStringLiteral("en"),
                                      [&](double f) { reports.push_back(f); }),
                 std::runtime_error);
    EXPECT_EQ(reports, std::vector<double>{8.0 / 12});

    ScriptedEngine failing;
    // The explicit return type is needed because a lambda that only throws would otherwise return
    // void. The exception must leave the run unchanged instead of falling back to English.
    failing.detect = [](const std::vector<float> &) -> QString { throw std::runtime_error("no language"); };
    EXPECT_THROW(WhisperDecoding::run(failing, markedSilence(2), speech::Task::Transcribe, std::nullopt, {}),
                 std::runtime_error);
}

TEST(WhisperDecoding, Cancellation)
{
    {
        SCOPED_TRACE("before the first batch");
        CancelSource source;
        source.cancel();
        ScriptedEngine engine;
        EXPECT_THROW(WhisperDecoding::run(engine, markedSilence(3), speech::Task::Transcribe, QStringLiteral("en"), {},
                                          source.token()),
                     Cancelled);
        EXPECT_TRUE(engine.batchSizes.empty());
    }
    {
        SCOPED_TRACE("while a batch is decoded");
        CancelSource source;
        ScriptedEngine engine;
        // The engine runs this before it asks the callback, so the callback already sees the
        // cancellation and answers false. The scripted engine still returns its outcomes, so the
        // run itself must discard them and throw before reporting progress.
        engine.duringBatch = [&] { source.cancel(); };
        std::vector<double> reports;
        EXPECT_THROW(WhisperDecoding::run(engine, markedSilence(12), speech::Task::Transcribe, QStringLiteral("en"),
                                          [&](double f) { reports.push_back(f); }, source.token()),
                     Cancelled);
        EXPECT_EQ(engine.callbackAnswers, (std::vector<std::optional<bool>>{false}));
        EXPECT_TRUE(reports.empty());
    }
    {
        SCOPED_TRACE("the callback lets an uncancelled batch go on");
        ScriptedEngine engine;
        WhisperDecoding::run(engine, markedSilence(2), speech::Task::Transcribe, QStringLiteral("en"), {});
        // An empty answer means no opinion, so decoding goes on; only false asks the engine to
        // stop.
        EXPECT_EQ(engine.callbackAnswers, (std::vector<std::optional<bool>>{std::nullopt}));
    }
}
