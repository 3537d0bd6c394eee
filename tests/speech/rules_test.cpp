/*
 * Checks the decoding rules and word timing on small hand-made inputs, without a model. The first
 * group follows a decoding attempt: masking logits, judging the attempt, then cutting the sampled
 * tokens into segments. The second group follows the words: an alignment path through a matrix,
 * tokens grouped into words, times taken from the path, and punctuation merged in place at the
 * end. A 30-token vocabulary keeps a whole mask readable as a string, and a byte-level tokenizer
 * supplies real text pieces, including characters that span several tokens.
 */
#include "speech/decoding_rules.h"
#include "speech/tokenizer.h"
#include "speech/word_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace qs::speech;

namespace {

// A small vocabulary: text 0..9, end of text 10, specials 11..19, timestamps 20..29.
SpecialTokens smallTokens()
{
    SpecialTokens t;
    t.endOfText = 10;
    t.startOfTranscript = 11;
    t.translate = 12;
    t.transcribe = 13;
    t.startOfLm = 14;
    t.startOfPrevious = 15;
    t.noSpeech = 16;
    t.noTimestamps = 19;
    // Timestamps run from here to the end of the vocabulary, 0.02 s apart: 20 is 0.00 s, 22 is
    // 0.04 s and 29 is 0.18 s.
    t.timestampBegin = 20;
    t.languages = {{"en", 17}, {"hi", 18}};
    return t;
}
// Length of each logit row and of each expected mask: 10 text tokens, the end of text, 9 specials
// and 10 timestamps.
constexpr int kVocab = 30;

// Draws a mask with one character per token id: a dot where the rules set the logit to infinity,
// an x where the token may still be sampled. The row must hold kVocab values.
std::string allowed(const float *logits)
{
    std::string s;
    for (int i = 0; i < kVocab; ++i)
        s += std::isinf(logits[i]) ? '.' : 'x';
    return s;
}

// Each case gives the tokens sampled so far and the mask expected for the next one. After {22, 5}
// the last timestamp is 22, so ids 11 to 22 are closed and 23 to 29 stay open beside the text. A
// limit of 0.04 s is two steps of 0.02 s, which leaves 20, 21 and 22 as first tokens.
TEST(SpeechRules, TimestampRules)
{
    const SpecialTokens tk = smallTokens();
    struct Case {
        const char *name;
        std::vector<int> sampled;
        std::optional<float> maxInitial;
        bool withoutTimestamps;
        std::string expected; // x: may be sampled; text 0-9, eot 10, specials 11-19, timestamps 20-29
    };
    const std::vector<Case> cases = {
        {"the first token is a timestamp", {}, std::nullopt, false, "....................xxxxxxxxxx"},
        {"no later than the largest initial one", {}, 0.04f, false, "....................xxx......."},
        {"text after the opening timestamp", {22}, std::nullopt, false, "xxxxxxxxxxx..................."},
        {"after text: more text or a strictly later timestamp", {22, 5}, std::nullopt, false, "xxxxxxxxxxx............xxxxxxx"},
        {"a lone closing timestamp: the same or a later one (they outweigh the end here)", {22, 5, 24},
         std::nullopt, false, "........................xxxxxx"},
        {"a closed pair: text must follow, later timestamps only", {22, 5, 24, 24}, std::nullopt, false, "xxxxxxxxxxx..................."},
        {"without timestamps: text only", {}, std::nullopt, true, "xxxxxxxxxxx..................."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DecodingOptions o;
        o.withoutTimestamps = c.withoutTimestamps;
        o.maxInitialTimestamp = c.maxInitial;
        // An empty list, so that no text token is missing from the mask for a reason other than
        // the timestamp rules.
        o.suppressTokens = std::vector<int>{};
        const LogitRules rules = makeLogitRules(o, tk, kVocab, {});
        // Text slightly likelier than any timestamp, so the probability rule stays out of it.
        std::vector<float> logits(kVocab, 0.0f);
        // The timestamps together weigh at most ln 10, about 2.3, which is below 3. After {22, 5,
        // 24} text is closed, and the end of text at 0 loses to six timestamps at ln 6, about 1.8,
        // so it is masked as well.
        for (int i = 0; i < 10; ++i)
            logits[size_t(i)] = 3.0f;
        applyLogitRules(rules, c.sampled, logits.data());
        EXPECT_EQ(allowed(logits.data()), c.expected);
    }
}

// Timestamps are weighed as a group against the single likeliest text token. After {22, 5} the
// seven ids 23 to 29 are open, and at logit 0 they add up to ln 7, about 1.95. That beats 1.5, so
// text is masked, but not 4.0, so text stays open.
TEST(SpeechRules, TimestampsWinWhenTheyAreLikelierTogether)
{
    const SpecialTokens tk = smallTokens();
    DecodingOptions o;
    o.suppressTokens = std::vector<int>{};
    const LogitRules rules = makeLogitRules(o, tk, kVocab, {});
    std::vector<float> logits(kVocab, 0.0f);
    logits[3] = 1.5f; // one text token likelier than each timestamp, but not than all ten together
    applyLogitRules(rules, {22, 5}, logits.data());
    EXPECT_EQ(allowed(logits.data()), ".......................xxxxxxx");
    std::vector<float> textWins(kVocab, 0.0f);
    textWins[3] = 4.0f;
    applyLogitRules(rules, {22, 5}, textWins.data());
    EXPECT_EQ(allowed(textWins.data()), "xxxxxxxxxxx............xxxxxxx");
}

// The suppressed tokens 2 and 4 are closed at each position, while the blank tokens 0 and 10 are
// closed just for the first sampled token. Once 5 has been sampled, both blanks are open again.
TEST(SpeechRules, SuppressedAndBlankTokens)
{
    const SpecialTokens tk = smallTokens();
    DecodingOptions o;
    o.withoutTimestamps = true;
    o.suppressTokens = std::vector<int>{2, 4};
    o.suppressBlank = true;
    const LogitRules rules = makeLogitRules(o, tk, kVocab, {0, 10});
    std::vector<float> first(kVocab, 0.0f), later(kVocab, 0.0f);
    applyLogitRules(rules, {}, first.data());
    applyLogitRules(rules, {5}, later.data());
    EXPECT_EQ(allowed(first.data()), ".x.x.xxxxx....................");
    EXPECT_EQ(allowed(later.data()), "xx.x.xxxxxx...................");
}

// The statistics are, in order, the compression ratio, the average log-probability, that of the
// first token, and the no-speech probability. Comparison with the ratio threshold is strict, so
// exactly 4.5 does not trigger. Silence takes precedence: an average of -1.2 alone asks for a
// retry, but with a no-speech probability of 0.7 it counts as silence and no retry follows. A
// missing first-token value triggers nothing.
TEST(SpeechRules, FallbackTriggers)
{
    DecodingOptions o; // thresholds 4.5, -1.0, -1.5, no speech 0.6
    struct Case {
        const char *name;
        AttemptStats stats;
        bool fallback;
        bool silence;
    };
    const std::vector<Case> cases = {
        {"good attempt", {1.5f, -0.5f, -0.2f, 0.1f}, false, false},
        {"repetitive text", {4.6f, -0.5f, -0.2f, 0.1f}, true, false},
        {"ratio at the threshold", {4.5f, -0.5f, -0.2f, 0.1f}, false, false},
        {"unlikely text", {1.5f, -1.2f, -0.2f, 0.1f}, true, false},
        {"unlikely first token", {1.5f, -0.5f, -1.6f, 0.1f}, true, false},
        {"silence: no speech and unlikely text", {1.5f, -1.2f, -0.2f, 0.7f}, false, true},
        {"no speech but likely text is speech", {1.5f, -0.5f, -0.2f, 0.7f}, false, false},
        {"no first token", {1.5f, -0.5f, std::nullopt, 0.1f}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(needsFallback(c.stats, o), c.fallback);
        EXPECT_EQ(isSilence(c.stats, o), c.silence);
    }
    const auto temps = fallbackTemperatures(o);
    const std::vector<float> expected = {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
    ASSERT_EQ(temps.size(), expected.size());
    // Compared with a tolerance because multiples of 0.2 are not exact in binary floating point.
    for (size_t i = 0; i < temps.size(); ++i)
        EXPECT_NEAR(temps[i], expected[i], 1e-6);
    EXPECT_GT(compressionRatio(QByteArray(" the the the the").repeated(20)), 4.5f);
    EXPECT_LT(compressionRatio("we write the equation on the board and then we solve it"), 2.0f);
    // Empty text gives exactly 0, so it stays below the repetition threshold.
    EXPECT_EQ(compressionRatio(""), 0.0f);
}

// Two timestamps in a row close one segment and open the next; the seek says how many samples to
// move on. In the first case 22, 22 cuts at 0.04 s and the final 25, 25 ends at 0.10 s, so the
// seek is 5 steps of 320 samples, 0.02 s each at 16 kHz. Without a closing pair at the end the
// seek is the whole window, even when the last segment ends earlier or there is none.
TEST(SpeechRules, SegmentsFromTimestampPairs)
{
    const SpecialTokens tk = smallTokens();
    const long window = 16000 * 10; // 10 s
    struct Case {
        const char *name;
        std::vector<int> sampled;
        std::vector<std::pair<float, float>> segments;
        long seek;
    };
    const std::vector<Case> cases = {
        {"a closing pair: go on from its timestamp", {20, 1, 2, 22, 22, 3, 25, 25}, {{0.0f, 0.04f}, {0.04f, 0.10f}},
         5 * 320},
        {"a single closing timestamp at the end: the whole window", {20, 1, 22, 22, 3, 25}, {{0.0f, 0.04f}, {0.04f, 0.10f}},
         window},
        {"no pair: one segment up to the last timestamp", {20, 1, 2, 3}, {{0.0f, 10.0f}}, window},
        {"no pair, closing timestamp", {20, 1, 2, 3, 24, 10}, {{0.0f, 0.08f}}, window},
        {"nothing", {10}, {}, window},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a call that left it unset would fail.
        long seek = -1;
        const auto segs = splitSegments(c.sampled, tk, window, seek);
        ASSERT_EQ(segs.size(), c.segments.size());
        for (size_t i = 0; i < segs.size(); ++i) {
            EXPECT_NEAR(segs[i].start, c.segments[i].first, 1e-5);
            EXPECT_NEAR(segs[i].end, c.segments[i].second, 1e-5);
        }
        EXPECT_EQ(seek, c.seek);
    }
}

TEST(SpeechWordTiming, DynamicTimeWarpingOnAHandMadeMatrix)
{
    // Cheap cells along a staircase: row 0 in columns 0-1, row 1 in 2-4, row 2 in 5.
    const int rows = 3, cols = 6;
    std::vector<float> cost(rows * cols, 1.0f);
    for (int c : {0, 1})
        cost[c] = 0;
    for (int c : {2, 3, 4})
        cost[cols + c] = 0;
    cost[2 * cols + 5] = 0;
    // The result is two parallel lists, one entry per step of the path. The zero cells form the
    // one path of total cost 0, so the expected steps are unambiguous.
    const auto [text, time] = dynamicTimeWarping(cost, rows, cols);
    EXPECT_EQ(text, (std::vector<int>{0, 0, 1, 1, 1, 2}));
    EXPECT_EQ(time, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // More rows than columns: several rows share a column.
    const std::vector<float> tall(4 * 2, 0.0f);
    // With all costs equal many paths tie, so just the ends are checked: the path starts in the
    // first row and finishes in the last row and column.
    const auto [t2, c2] = dynamicTimeWarping(tall, 4, 2);
    EXPECT_EQ(t2.front(), 0);
    EXPECT_EQ(t2.back(), 3);
    EXPECT_EQ(c2.back(), 1);
}

// Edges are mirrored without repeating the edge value. With width 3 the first output is the median
// of 9, 0, 9, which is 9, and the last that of 5, 0, 5, which is 5. The lone 9 inside the row sees
// 0, 9, 0 and vanishes. Width 1 returns the rows unchanged.
TEST(SpeechWordTiming, MedianFilter)
{
    const std::vector<float> row = {0, 9, 0, 0, 5, 5, 5, 0};
    EXPECT_EQ(medianFilterRows(row, 1, 8, 3), (std::vector<float>{9, 0, 0, 0, 5, 5, 5, 5}));
    const std::vector<float> two = {1, 2, 3, 4, 4, 3, 2, 1};
    EXPECT_EQ(medianFilterRows(two, 2, 4, 1), two);
}

// Byte-level pieces with a few merges: " hi", "to" and a quote after a space.
std::unique_ptr<Tokenizer> byteTokenizer()
{
    // Ids follow insertion order: first the byte characters, then the merged pieces, so they are
    // dense and do not collide.
    QHash<QString, int> vocab;
    for (char32_t c : Tokenizer::byteCharacters())
        vocab.insert(QString::fromUcs4(&c, 1), vocab.size());
    // The byte-level alphabet writes the space byte as U+0120, so a piece that begins a word
    // starts with this character.
    const QString sp = QString(QChar(0x120));
    // The space and "h" must be merged before "i" can join them. Devanagari has no merges here, so
    // each of its characters is spread over three byte tokens.
    const std::vector<std::pair<QString, QString>> merges = {{sp, "h"}, {sp + "h", "i"}, {"t", "o"}, {sp, "\""}};
    for (const auto &[a, b] : merges)
        vocab.insert(a + b, vocab.size());
    const int eot = vocab.size();
    return std::make_unique<Tokenizer>(vocab, merges, QHash<QString, int>{{"<|endoftext|>", eot}});
}

TEST(SpeechWordTiming, GroupsTokensIntoWords)
{
    const auto tokenizer = byteTokenizer();
    const Tokenizer &t = *tokenizer;
    const int eot = t.specialToken("<|endoftext|>");
    struct Case {
        QString text;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {" hi to", {" hi", " to"}},
        {" hito, ok", {" hito", ",", " ok"}},
        {" नमस्ते दोस्त", {" नमस्ते", " दोस्त"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto tokens = t.encode(c.text);
        // The end token forms a last word with empty text, which is why an empty string is
        // appended to the expected words.
        tokens.push_back(eot);
        const auto words = splitIntoWords(t, tokens);
        QStringList texts;
        for (const auto &w : words)
            texts << w.text;
        EXPECT_EQ(texts, c.words + QStringList{QString()});
        // The token counts must add up, so grouping neither drops nor repeats a token.
        size_t count = 0;
        for (const auto &w : words)
            count += w.tokens.size();
        EXPECT_EQ(count, tokens.size());
    }
}

// Devanagari marks and the ellipsis never make a word of their own: after
// grouping and merging they close the word they are written against.
TEST(SpeechWordTiming, DevanagariMarksCloseTheirWord)
{
    const auto tokenizer = byteTokenizer();
    struct Case {
        QString text;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {" यह बहुत आसान है।", {" यह", " बहुत", " आसान", " है।"}},
        {" पूरा हुआ॥ अब", {" पूरा", " हुआ॥", " अब"}},
        {" सोचो… फिर", {" सोचो…", " फिर"}},
        {" कहा \"ठीक है।\" फिर", {" कहा", " \"ठीक", " है।\"", " फिर"}},
        {" ठीक है।” चलो", {" ठीक", " है।”", " चलो"}},
        {" यह recursion है, ok?", {" यह", " recursion", " है,", " ok?"}},
        {" bahut aasaan hai। next", {" bahut", " aasaan", " hai।", " next"}},
        {" स्थिति, क्षमता… रिकर्शन।", {" स्थिति,", " क्षमता…", " रिकर्शन।"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        std::vector<TimedWord> timed;
        // Words are laid end to end at 0.1 s each, so after merging the last word must still end
        // at the running total.
        float at = 0;
        for (auto &w : splitIntoWords(*tokenizer, tokenizer->encode(c.text))) {
            timed.push_back({w.text, w.tokens, at, at + 0.1f, 1});
            at += 0.1f;
        }
        // Works in place: an opening quote after a space goes to the word that follows, and
        // closing marks go to the word before.
        mergePunctuation(timed);
        QStringList texts;
        for (const auto &w : timed)
            texts << w.text;
        EXPECT_EQ(texts.join('|').toStdString(), c.words.join('|').toStdString());
        // Merged words span the time of their parts.
        EXPECT_NEAR(timed.back().end, at, 1e-5);
    }
}

TEST(SpeechWordTiming, TimesAndPunctuation)
{
    // Two words of one and two tokens, then the end: rows 0..3 over 6 frames.
    const std::vector<WordTokens> words = {{" a", {1}}, {" bc", {2, 3}}, {"", {10}}};
    const int rows = 4, cols = 6;
    std::vector<float> m(rows * cols, 0.0f);
    // First and last frame of each token's strong stretch, both inclusive. High values mark the
    // match here, whereas the warping test above uses low costs.
    const int best[rows][2] = {{0, 1}, {2, 2}, {3, 4}, {5, 5}};
    for (int r = 0; r < rows; ++r)
        for (int c = best[r][0]; c <= best[r][1]; ++c)
            m[size_t(r * cols + c)] = 1.0f;
    // A word ends where the next one starts: " bc" begins at frame 2 and the end token at frame 5,
    // which gives 0.04 s to 0.10 s. Its probability is the mean of its two tokens, (0.2 + 0.4) / 2
    // = 0.3. The end word stays in the result, hence three entries.
    const auto timed = timeWords(words, m, rows, cols, {0.5f, 0.2f, 0.4f, 1.0f});
    ASSERT_EQ(timed.size(), 3u);
    EXPECT_NEAR(timed[0].start, 0.0f, 1e-6);
    EXPECT_NEAR(timed[0].end, 0.04f, 1e-6);
    EXPECT_NEAR(timed[1].start, 0.04f, 1e-6);
    EXPECT_NEAR(timed[1].end, 0.10f, 1e-6);
    EXPECT_NEAR(timed[1].probability, 0.3f, 1e-6);

    std::vector<TimedWord> p = {{" \"", {1}, 0.0f, 0.1f, 1}, {"Hello", {2}, 0.1f, 0.5f, 1}, {",", {3}, 0.5f, 0.6f, 1},
                                {" world", {4}, 0.6f, 1.0f, 1}, {".", {5}, 1.0f, 1.1f, 1}};
    // The quote is joined to the front of "Hello" and the comma to its back, so the merged word
    // takes its start, 0.0, from the quote and its end, 0.6, from the comma.
    mergePunctuation(p);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].text, " \"Hello,");
    EXPECT_NEAR(p[0].start, 0.0f, 1e-6);
    EXPECT_NEAR(p[0].end, 0.6f, 1e-6);
    EXPECT_EQ(p[1].text, " world.");
    EXPECT_NEAR(p[1].end, 1.1f, 1e-6);
}

} // namespace
