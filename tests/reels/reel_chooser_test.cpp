/*
 * Checks the steps from transcript words to titled reel stretches: words are split into sentences,
 * runs of sentences are scored and picked, and a picked run gets a title. The tests feed in small
 * classes with hand-made times, so that the expected scores can be worked out on paper. A choice
 * is a pair of sentence indexes with both ends included, and times are in seconds. Where a scoring
 * cue is tested, the score of a plain stretch is subtracted so that the cue's own share remains.
 */
#include "reels/reel_chooser.h"

#include "reels_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

using namespace qs;
using reelstest::word;

namespace {

// One sentence over start...end whose words share the time evenly.
Sentence sentence(double start, double end, const QString &text)
{
    const QStringList texts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Sentence s;
    // Three words over 0...30 s get 0–10, 10–20 and 20–30. The last word takes the given end
    // itself and not a sum of steps, so rounding cannot move the end of the sentence.
    const double step = (end - start) / double(texts.size());
    for (qsizetype k = 0; k < texts.size(); ++k)
        s.words.append(word(texts[k], start + step * double(k), k + 1 == texts.size() ? end : start + step * double(k + 1)));
    return s;
}

// Reduces a split to its word counts, so that a case can state its result as a short list.
QList<qsizetype> sizes(const QList<Sentence> &sentences)
{
    QList<qsizetype> result;
    for (const Sentence &s : sentences)
        result.append(s.words.size());
    return result;
}

// Keeps the order in which the choices come, so the comparisons below check the order as well as
// the stretches.
std::vector<std::pair<qsizetype, qsizetype>> spans(const QList<Choice> &choices)
{
    std::vector<std::pair<qsizetype, qsizetype>> result;
    for (const Choice &c : choices)
        result.emplace_back(c.first, c.last);
    return result;
}

using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

} // namespace

TEST(ReelChooser, SplitsWordsIntoSentences)
{
    struct Case {
        const char *name;
        QList<TranscriptWord> words;
        QList<qsizetype> sizes;
    };
    // Words without punctuation and with gaps of 0.1 s: nothing but the limit of 40 words can
    // close a sentence here, which gives 40, 40 and 15.
    QList<TranscriptWord> run95;
    for (int k = 0; k < 95; ++k)
        run95.append(word(QStringLiteral("w%1").arg(k), k * 0.5, k * 0.5 + 0.4));
    // A pause closes a sentence when it is longer than 0.7 s: 0.4 to 1.2 splits, 0.5 to 1.2 does
    // not. The closing marks include the danda as well as the full stop, question mark and
    // exclamation mark.
    const std::vector<Case> cases{
        {"full stop", {word("one.", 0, 0.4), word("two", 0.5, 0.9)}, {1, 1}},
        {"question and bang", {word("kyun?", 0, 0.4), word("haan!", 0.5, 0.9), word("ok", 1, 1.2)}, {1, 1, 1}},
        {"danda", {word("अब।", 0, 0.4), word("चलो", 0.5, 0.9)}, {1, 1}},
        {"gap of 0.8 s", {word("one", 0, 0.4), word("two", 1.2, 1.5)}, {1, 1}},
        {"gap of exactly 0.7 s", {word("one", 0, 0.5), word("two", 1.2, 1.5)}, {2}},
        {"empty text never closes", {word("", 0, 0.4), word("two", 0.5, 0.9)}, {2}},
        {"95 words", run95, {40, 40, 15}},
        {"no words", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Sentence> sentences = Sentence::split(c.words);
        EXPECT_EQ(sizes(sentences), c.sizes);
    }
    // The full stop closes the first sentence. Its text is joined with spaces, and its times run
    // from the start of the first word to the end of the last.
    const QList<Sentence> two = Sentence::split({word("Hello", 1, 1.5), word("there.", 1.6, 2.2), word("x", 3, 3.1)});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].text(), QStringLiteral("Hello there."));
    EXPECT_EQ(two[0].start(), 1);
    EXPECT_EQ(two[0].end(), 2.2);
    // A sentence without words answers 0 for both times and does not reach for a first or last
    // word.
    EXPECT_EQ(Sentence().start(), 0);
    EXPECT_EQ(Sentence().end(), 0);
}

TEST(ReelChooser, WantedCountFollowsTheClassLength)
{
    // The steps lie at 60, 600 and 1200 s, and each limit already belongs to the longer class:
    // 599.9 s gives 3, 600 s gives 4.
    const std::vector<std::pair<double, int>> cases{{59.9, 0}, {0, 0},    {60, 3},   {599.9, 3},
                                                    {600, 4},  {1199, 4}, {1200, 5}, {10800, 5}};
    for (const auto &[duration, count] : cases) {
        SCOPED_TRACE(duration);
        EXPECT_EQ(ReelChooser::wanted(duration), count);
    }
}

TEST(ReelChooser, StretchesShorterThanTwentySecondsAreNoCandidates)
{
    // The limit of 20 s is included. Whatever allowance is made for rounding has to stay below
    // 0.01 s, since 19.99 s is turned down.
    const std::vector<std::pair<double, int>> cases{{20, 1}, {19.99, 0}, {20.3 - 0.3, 1}};
    for (const auto &[length, found] : cases) {
        SCOPED_TRACE(length);
        const QList<Sentence> sentences{sentence(0, length, "alpha beta gamma")};
        EXPECT_EQ(ReelChooser::pick(sentences, {}, 3, {}).size(), found);
    }
    // Decimal times: 25.3 − 5.3 counts as 20 s.
    EXPECT_EQ(ReelChooser::pick({sentence(5.3, 25.3, "alpha beta")}, {}, 3, {}).size(), 1);
}

TEST(ReelChooser, TouchingStretchesDoNotOverlap)
{
    const QList<Sentence> two{sentence(0, 20, "alpha beta"), sentence(20, 40, "gamma delta")};
    // The 40 s stretch wins the first pass alone; the second pass finds both halves.
    EXPECT_EQ(spans(ReelChooser::pick(two, {}, 2, {})), (Spans{{0, 0}, {1, 1}}));
    EXPECT_EQ(spans(ReelChooser::pick(two, {}, 1, {})), (Spans{{0, 1}}));

    const QList<Sentence> one{sentence(0, 20, "alpha beta")};
    // The last argument holds times already taken. A range from 20 s on merely touches the
    // stretch, but one from 19.5 s eats its last half second, and a lone sentence leaves no other
    // stretch to choose.
    EXPECT_EQ(spans(ReelChooser::pick(one, {}, 3, {{20, 30}})), (Spans{{0, 0}}));
    EXPECT_TRUE(ReelChooser::pick(one, {}, 3, {{19.5, 30}}).isEmpty());
    EXPECT_TRUE(ReelChooser::pick(one, {}, 0, {}).isEmpty());
    EXPECT_TRUE(ReelChooser::pick({}, {}, 3, {}).isEmpty());

    // Sharing an end point is no overlap, while lying wholly inside the other range is one.
    EXPECT_FALSE(overlaps({0, 10}, {10, 20}));
    EXPECT_TRUE(overlaps({0, 10.1}, {10, 20}));
    EXPECT_TRUE(overlaps({5, 6}, {0, 20}));
}

TEST(ReelChooser, LaterPassesReplaceTheBestOnlyWithMoreChoices)
{
    // One 60 s stretch with writing in its second half and a clean ending beats
    // everything in the first pass, leaving room for a single other stretch.
    const QList<Sentence> sentences{
        sentence(0, 12, "chalo alpha beta"),  sentence(12, 24, "so gamma delta"), sentence(24, 36, "so epsilon zeta"),
        sentence(36, 48, "so eta theta"),     sentence(48, 60, "so iota kappa"),  sentence(61, 73, "lambda mu"),
        sentence(73, 85, "nu xi"),
    };
    // Together the strokes cover 24 of the 60 s, a share of 0.4. Doubled and weighted by 2, this
    // adds 1.6 points to the long stretch.
    const std::vector<Stroke> strokes{{36, 48}, {48, 60}};
    EXPECT_EQ(spans(ReelChooser::pick(sentences, strokes, 2, {})), (Spans{{0, 4}, {5, 6}}));
    // Four wanted: the first pass gives 2, the second 3, so the second pass's choices come back.
    EXPECT_EQ(spans(ReelChooser::pick(sentences, strokes, 4, {})), (Spans{{0, 1}, {3, 4}, {5, 6}}));
}

TEST(ReelChooser, FirstPassWinsWhenLaterPassesOnlyTie)
{
    // Two 50 s stretches: nothing shorter than 35 s exists in the later passes' reach.
    const QList<Sentence> sentences{sentence(0, 50, "alpha beta"), sentence(50, 100, "gamma delta")};
    // Four are wanted but two is the most to be had, so the result may be smaller than asked for.
    EXPECT_EQ(spans(ReelChooser::pick(sentences, {}, 4, {})), (Spans{{0, 0}, {1, 1}}));
}

TEST(ReelChooser, ScoringCues)
{
    const double base = ReelChooser::score({sentence(0, 30, "alpha beta gamma")}, 0, 0, {});
    // Speech 1, clean ending 0.5, length 30 s loses 5/40.
    EXPECT_DOUBLE_EQ(base, 1 + 0.5 - 5.0 / 40);

    // The text of a case replaces that of the base sentence over the same 30 s. Speech and length
    // terms cancel in the subtraction, and delta is what the cue alone adds or takes.
    struct Case {
        const char *name;
        QString text;
        std::vector<Stroke> strokes;
        double delta;
    };
    // Writing for 3.75 + 3.75 s is a quarter of 30 s; doubled it is 0.5, and weighted by 2 it
    // gives 1 point. Strokes are cut to the stretch, so -5...40 counts as 30 s and reaches the
    // limit of 2. Words are compared without case or punctuation, so "So," still counts as a
    // joiner.
    const std::vector<Case> cases{
        {"one marker", "alpha important gamma", {}, 1},
        {"markers counted once each", "important important trick", {}, 2},
        {"at most three markers", "trick important remember yaad secret", {}, 3},
        {"Devanagari marker", "alpha याद gamma", {}, 1},
        {"why at the very end", "alpha beta why", {}, 1.5},
        {"question mark", "alpha beta gamma?", {}, 1.5},
        {"whyever is no question", "alpha whyever gamma", {}, 0},
        {"So, starts with a joiner", "So, alpha gamma", {}, -2},
        {"Chalo opens", "Chalo alpha gamma", {}, 1},
        {"writing the whole time", "alpha beta gamma", {{-5, 40}}, 2},
        {"writing a quarter of it", "alpha beta gamma", {{0, 3.75}, {10, 13.75}}, 1},
        {"strokes outside count nothing", "alpha beta gamma", {{30, 40}, {-10, 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ReelChooser::score({sentence(0, 30, c.text)}, 0, 0, c.strokes) - base, c.delta, 1e-12);
    }

    // Speech over half the stretch, and no clean ending when the next sentence follows closely.
    const QList<Sentence> three{sentence(0, 10, "alpha beta"), sentence(20, 30, "gamma delta"),
                                sentence(30.5, 40, "epsilon")};
    // Sentences 0 and 1 speak for 20 of 30 s, and the next one starts 0.5 s later, too soon for
    // the ending bonus. Sentences 1 and 2 speak for 19.5 of 20 s and close the class, which earns
    // 0.5; their 20 s lose 15/40.
    EXPECT_NEAR(ReelChooser::score(three, 0, 1, {}), 20.0 / 30 - 5.0 / 40, 1e-12);
    EXPECT_NEAR(ReelChooser::score(three, 1, 2, {}), 19.5 / 20 + 0.5 - 15.0 / 40, 1e-12);
}

TEST(ReelChooser, Titles)
{
    // The chosen sentence has nothing but filler words. The title falls back to a set text and
    // does not borrow "array loops" from the sentence outside the choice.
    const QList<Sentence> stop{sentence(0, 30, "the and is to"), sentence(30, 60, "array loops")};
    EXPECT_EQ(ReelChooser::title(stop, {0, 0, std::nullopt}), QStringLiteral("Class clip"));

    // Ranked loops, loop, array: the plural pair keeps only loops; spoken order gives Array loops.
    const QList<Sentence> loops{sentence(0, 30, "array loops loops loops loop loop"),
                                sentence(30, 60, "recursion recursion")};
    EXPECT_EQ(ReelChooser::title(loops, {0, 0, std::nullopt}), QStringLiteral("Array loops"));
    EXPECT_EQ(ReelChooser::title(loops, {1, 1, std::nullopt}), QStringLiteral("Recursion"));

    // Words said all over the class weigh less than those of the stretch alone.
    const QList<Sentence> weighted{sentence(0, 30, "matrix vector tensor scalar"),
                                   sentence(30, 60, "matrix matrix matrix vector vector")};
    EXPECT_EQ(ReelChooser::title(weighted, {0, 0, std::nullopt}), QStringLiteral("Vector tensor scalar"));

    // The first character is upper-cased whole, however many code units it takes.
    const struct {
        const char *words;
        const char *title;
    } cases[] = {
        {"\U00010428\U0001042F\U0001044A", "\U00010400\U0001042F\U0001044A"}, // Deseret, a surrogate pair
        {"\U0001E922\U0001E923\U0001E924", "\U0001E900\U0001E923\U0001E924"}, // Adlam
        {"\u00DFeta", "SSeta"},
        {"e\u0301tude", "\u00C9tude"},
        {"रिकर्शन", "रिकर्शन"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const QList<Sentence> one{sentence(0, 30, QString::fromUtf8(c.words))};
        EXPECT_EQ(ReelChooser::title(one, {0, 0, std::nullopt}).toStdString(), std::string(c.title));
    }
}

TEST(ReelChooser, WritingCountsEveryStrokeInAnyOrder)
{
    // Unsorted, overlapping and empty strokes: each adds its own overlap.
    std::mt19937 random(3);
    // The generator starts from a set seed, so a failing run can be repeated with the same
    // strokes.
    std::uniform_real_distribution<double> at(-20, 140);
    std::vector<Stroke> strokes;
    for (int k = 0; k < 300; ++k) {
        const double start = at(random);
        // Lengths run from -0.5 to 3 s. A drawn value of -10 gives 0.25 - 0.5, a stroke that ends
        // before it starts; such strokes must add nothing, and never subtract.
        strokes.push_back({start, start + std::abs(at(random)) / 40 - 0.5});
    }
    const QList<Sentence> sentences{sentence(0, 25, "alpha beta"), sentence(30, 60, "gamma"), sentence(70, 100, "delta")};
    for (const auto &[first, last] : Spans{{0, 0}, {0, 1}, {1, 2}, {2, 2}, {0, 2}}) {
        // Shows the pair as a two-digit number: sentences 1 to 2 appear as 12.
        SCOPED_TRACE(first * 10 + last);
        const double start = sentences[first].start();
        const double end = sentences[last].end();
        double written = 0;
        for (const Stroke &s : strokes)
            written += std::max(0.0, std::min(end, s.end) - std::max(start, s.start));
        // Overlapping strokes are added up separately, so the sum can exceed the length of the
        // stretch; the limit keeps the share at 1 and the points at 2.
        const double expected = 2 * std::min(2 * written / (end - start), 1.0);
        EXPECT_NEAR(ReelChooser::score(sentences, first, last, strokes) - ReelChooser::score(sentences, first, last, {}),
                    expected, 1e-9);
    }
}
