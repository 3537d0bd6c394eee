/*
 * Checks how candidates for cutting are found: filler words in a word list and quiet stretches in
 * audio samples. Filler tests turn a sentence into words and compare one flag per word. Pause
 * tests build samples from 0.05 s frames of 800 samples at 16 kHz, so that the expected start and
 * length follow from counting frames. The last test covers the calls that work on transcript words
 * and pauses.
 */
#include "transcription/cut_candidates.h"

#include "qstring_print.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace qs;
using Silence = CutCandidates::Silence;

namespace {

// Splits at spaces and drops empty parts, so an empty sentence gives an empty word list and no
// flags; punctuation stays attached to its word.
std::vector<bool> flagsOf(const char *sentence)
{
    return CutCandidates::fillerFlags(QString::fromUtf8(sentence).split(' ', Qt::SkipEmptyParts));
}

// Loud noise-free tone with frames of silence where quiet[i] is set (0.05 s frames at 16 kHz).
std::vector<float> framesOf(const std::vector<bool> &quiet)
{
    std::vector<float> samples;
    for (bool q : quiet)
        for (int i = 0; i < 800; ++i)
            samples.push_back(q ? 0.0f : 0.5f * float(std::sin(i * 0.2)));
    return samples;
}

// Frame flags for loud, quiet, loud, with the lengths in frames; an after of 0 lets the quiet run
// reach the end of the samples.
std::vector<bool> loudWithGap(size_t before, size_t gap, size_t after)
{
    std::vector<bool> quiet(before, false);
    quiet.insert(quiet.end(), gap, true);
    quiet.insert(quiet.end(), after, false);
    return quiet;
}

} // namespace

TEST(CutCandidates, FillerSetIsComplete)
{
    const QStringList &words = CutCandidates::fillerWords();
    EXPECT_EQ(words.size(), 20);
    // The set drops duplicates, so the same size proves that no word is listed twice.
    EXPECT_EQ(std::set<QString>(words.begin(), words.end()).size(), 20u);
}

TEST(CutCandidates, MarksFillers)
{
    struct Case {
        const char *words;
        std::vector<bool> flags;
    };
    // Some answers depend on the neighbours: "you know" is flagged as a pair though neither word
    // is alone, and "matlab" is a filler unless it follows "iska" or comes before "hai". Case and
    // a trailing comma make no difference.
    const Case cases[] = {
        {"so basically um", {true, true, true}},
        {"Toh, yeh", {true, false}},
        {"iska matlab", {false, false}},
        {"matlab hai", {false, false}},
        {"matlab", {true}},
        {"acha matlab bolo", {false, true, false}},
        {"इसका मतलब", {false, false}},
        {"मतलब है", {false, false}},
        {"वो मतलब तो", {false, true, true}},
        {"you know this", {true, true, false}},
        {"you", {false}},
        {"know", {false}},
        {"यू नो", {true, true}},
        {"हां हाँ हम्म", {true, true, true}},
        // A two-word text has a two-word key that no set holds.
        {"Um,", {true}},
        {"", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(flagsOf(c.words), c.flags);
    }
    // Passed as a list directly, because flagsOf() would split it into two words that are both
    // fillers.
    EXPECT_EQ(CutCandidates::fillerFlags({"so um"}), std::vector<bool>{false});
}

TEST(CutCandidates, Pauses)
{
    struct Case {
        const char *name;
        std::vector<float> samples;
        std::vector<Silence> pauses;
    };
    // The shortest pause is 24 frames, 1.2 s; 23 frames, 1.15 s, are too short. With 40 loud
    // frames in front, the pause starts at 40 * 0.05 = 2 s. 799 samples are one short of a frame
    // and give nothing.
    const std::vector<Case> cases{
        {"ten seconds of digital silence", std::vector<float>(160000, 0.0f), {{0.0, 10.0}}},
        {"less than one frame", std::vector<float>(799, 0.0f), {}},
        {"loud throughout", framesOf(std::vector<bool>(200, false)), {}},
        {"24 quiet frames are a pause", framesOf(loudWithGap(40, 24, 40)), {{40 * 0.05, 24 * 0.05}}},
        {"23 quiet frames are not", framesOf(loudWithGap(40, 23, 40)), {}},
        {"a quiet run at the very end", framesOf(loudWithGap(60, 30, 0)), {{60 * 0.05, 30 * 0.05}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CutCandidates::silences(c.samples, 16000), c.pauses);
    }
}

TEST(CutCandidates, ThresholdFollowsTheNoiseFloor)
{
    // Speech at 0.5 over a noise floor of 0.01: quiet is below min(0.2 * 0.5, 3 * 0.01),
    // so a 0.02 stretch counts as a pause and a 0.04 stretch does not.
    auto frames = [](float level, size_t count) { return std::vector<float>(count * 800, level); };
    std::vector<float> samples;
    // The stretches begin at frames 0, 25, 55, 80, 110, 135 and 175, hence the second pause at 80
    // * 0.05 = 4 s. The 0.04 stretch lasts 40 frames, long enough for a pause, so its level alone
    // keeps it out.
    for (auto part : {frames(0.5f, 25), frames(0.01f, 30), frames(0.5f, 25), frames(0.02f, 30), frames(0.5f, 25),
                      frames(0.04f, 40), frames(0.5f, 25)})
        samples.insert(samples.end(), part.begin(), part.end());
    EXPECT_EQ(CutCandidates::silences(samples, 16000),
              (std::vector<Silence>{{25 * 0.05, 30 * 0.05}, {80 * 0.05, 30 * 0.05}}));
}

TEST(CutCandidates, MarkFillersKeepsWordsAndSetFlags)
{
    // "you" and "know," are flagged together across two entries, and the flag already set on
    // "array" must survive.
    const QList<TranscriptWord> words{
        {"you", 0.0, 0.2, false}, {"know,", 0.2, 0.4, false}, {"array", 0.5, 0.9, true}, {"so", 1.0, 1.1, false}};
    const QList<TranscriptWord> marked = CutCandidates::markFillers(words);
    // The loop indexes both lists by the same i, so their sizes must match first.
    ASSERT_EQ(marked.size(), words.size());
    const bool expected[] = {true, true, true, true};
    for (qsizetype i = 0; i < marked.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(marked[i].text, words[i].text);
        EXPECT_EQ(marked[i].start, words[i].start);
        EXPECT_EQ(marked[i].end, words[i].end);
        EXPECT_EQ(marked[i].isFiller, expected[i]);
    }
    EXPECT_TRUE(CutCandidates::markFillers({}).isEmpty());
    EXPECT_EQ(CutCandidates::pauses(std::vector<float>(160000, 0.0f), 16000), (QList<TranscriptPause>{{0.0, 10.0}}));
}
