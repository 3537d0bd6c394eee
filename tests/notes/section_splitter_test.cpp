/*
 * Checks how SectionSplitter cuts a transcript into sections: how many there are, which word
 * starts may become boundaries, how these are scored and spaced, and where words and pictures
 * land. Most tests start from a monotonous talk in which no word qualifies as a boundary, then
 * edit single words to create candidates with known scores. The last test compares the splitter
 * with a slow, direct version of the same rules in the namespace recounted, over generated
 * classes. That version shares the splitter's constants, cue list and section count, so it checks
 * the choice of boundaries and not those values.
 */
#include "notes/section_splitter.h"
#include "notes/words.h"
#include "transcript_words.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace qs;

namespace {

// One word a second from 0 to seconds − 1, every word "alpha" (same topic
// everywhere, so only the bonuses tell candidates apart); 0.5 s long, so no
// pause is long enough to make a candidate.
std::map<int, TranscriptWord> steadyTalk(int seconds)
{
    // The key is the second at which the word starts, so a test can change or erase a word by its
    // time.
    std::map<int, TranscriptWord> words;
    for (int t = 0; t < seconds; ++t)
        words[t] = {QStringLiteral("alpha"), double(t), t + 0.5, false};
    return words;
}

// A plain candidate at t: a pause of 0.7 s before it.
void pauseBefore(std::map<int, TranscriptWord> &words, int t) { words[t - 1].end = t - 0.7; }
// A long pause (1.5 s) before t.
void longPauseBefore(std::map<int, TranscriptWord> &words, int t) { words.erase(t - 1); }

// The map hands its words out in key order, which is time order as long as an edited word's start
// stays between those of its neighbours.
QList<TranscriptWord> list(const std::map<int, TranscriptWord> &words)
{
    QList<TranscriptWord> out;
    for (const auto &[t, w] : words)
        out.append(w);
    return out;
}

std::vector<double> starts(const std::vector<SectionRange> &sections)
{
    std::vector<double> out;
    for (const auto &s : sections)
        out.push_back(s.start);
    return out;
}

} // namespace

TEST(SectionSplitter, SectionCountTable)
{
    // The rows agree with the smallest of three numbers: one section per full 60 words, the span
    // divided by 360 s and rounded, and 10. For example 540 / 360 = 1.5 gives 2, while 539.9 s
    // gives 1; 599 words allow 9 sections, 600 allow 10. No words, or an endless span, give 0.
    const struct {
        std::size_t words;
        double span;
        int count;
    } cases[] = {
        {119, 10000, 1}, {120, 539.9, 1}, {120, 540, 2},  {180, 899, 2},  {180, 900, 3},
        {600, 3420, 10}, {599, 3420, 9},  {600, 3419, 9}, {6000, 1e9, 10}, {0, 0, 0},
        {1000, std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words, " << c.span << " s");
        EXPECT_EQ(SectionSplitter::sectionCount(c.words, c.span), c.count);
    }
}

TEST(SectionSplitter, OneSectionHoldsEverythingWhenTheClassIsShort)
{
    const auto words = notestest::spoken(QStringLiteral("photosynthesis needs light water carbon"), 2.0);
    // Pictures before 0 and after the end are kept too. The result holds positions in this list,
    // not times.
    const auto sections = SectionSplitter::split(words, 500, {-1, 0, 250, 600});
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].start, 0);
    EXPECT_EQ(sections[0].end, 500);
    EXPECT_EQ(sections[0].words, words);
    EXPECT_EQ(sections[0].snapshots, (std::vector<int>{0, 1, 2, 3}));

    // No words: 0 to the duration with every picture.
    const auto empty = SectionSplitter::split({}, 42, {10, 20});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].end, 42);
    EXPECT_EQ(empty[0].snapshots, (std::vector<int>{0, 1}));

    // The span reaches the last word when the words run past the duration.
    EXPECT_EQ(SectionSplitter::split(words, 1, {}).at(0).end, words.last().end);
}

TEST(SectionSplitter, DurationThatIsNotAFiniteNumberUsesTheWords)
{
    // The last word ends at 719.5 s. With no usable duration that is the span, and 719.5 / 360
    // still rounds to two sections.
    auto talk = steadyTalk(720);
    pauseBefore(talk, 360);
    for (double duration : {std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(duration);
        const auto sections = SectionSplitter::split(list(talk), duration, {});
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections.back().end, 719.5);
        EXPECT_EQ(sections[1].start, 360);
    }
    // With neither words nor a usable duration there is still one section, from 0 to 0.
    const auto none = SectionSplitter::split({}, std::nan(""), {});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].end, 0);
}

TEST(SectionSplitter, NoCandidateGivesOneSection)
{
    // 1200 s would allow three sections, but pauses of 0.5 s and words without punctuation offer
    // no place to cut.
    const auto sections = SectionSplitter::split(list(steadyTalk(1200)), 1200, {});
    EXPECT_EQ(sections.size(), 1u);

    // A sentence end makes a candidate without a pause; an empty word ends none.
    auto talk = steadyTalk(720);
    talk[399].text = QStringLiteral("alpha.");
    EXPECT_EQ(starts(SectionSplitter::split(list(talk), 720, {})), (std::vector<double>{0, 400}));
    talk[399].text = QString();
    EXPECT_EQ(SectionSplitter::split(list(talk), 720, {}).size(), 1u);
    // The pause before 400 grows to 0.8 s while the word before it stays empty.
    talk[399].end = 399.2;
    EXPECT_EQ(starts(SectionSplitter::split(list(talk), 720, {})), (std::vector<double>{0, 400}))
        << "the pause still makes it a candidate";
}

TEST(SectionSplitter, TopicChangeWinsAndWordsAndPicturesFollowTheBoundary)
{
    // Two topics of 60 words each over 720 s, a word every 6 s with a pause
    // before each; the change of vocabulary at 360 s scores highest.
    QList<TranscriptWord> words;
    // Word 60 starts at 360 s and is the first of the second topic. The 90 s on either side of it
    // share no word, so it gets the full 1.0 for the change, plus 0.1 for the long pause and 0.15
    // for the picture at 360.
    for (int i = 0; i < 120; ++i) {
        const QString text = i < 60 ? QStringList{"mitochondria", "respiration", "glucose"}.at(i % 3)
                                    : QStringList{"parliament", "election", "constitution"}.at(i % 3);
        words.append({text, i * 6.0, i * 6.0 + 0.5, false});
    }
    // The picture at 800 lies past the end and still goes to the last section.
    const auto sections = SectionSplitter::split(words, 720, {0, 200, 360, 360.5, 720, 800});
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].end, 360);
    EXPECT_EQ(sections[1].start, 360);
    EXPECT_EQ(sections[1].end, 720);
    EXPECT_EQ(sections[0].words.size(), 60);
    EXPECT_EQ(sections[1].words.first().start, 360) << "a word on the boundary opens the later section";
    EXPECT_EQ(sections[0].snapshots, (std::vector<int>{0, 1, 2})) << "a picture on the boundary closes the earlier one";
    EXPECT_EQ(sections[1].snapshots, (std::vector<int>{3, 4, 5}));
}

TEST(SectionSplitter, CandidatesKeepTheMinimumGap)
{
    // 1080 s, three sections: the gap is 1080 / 6 − 1 = 179 s.
    auto talk = steadyTalk(1080);
    talk[400].text = QStringLiteral("chalo");   // cue and long pause: 0.35
    longPauseBefore(talk, 400);
    talk[450].text = QStringLiteral("chalo");   // cue: 0.25, too close to 400
    pauseBefore(talk, 450);
    talk.erase(574);                             // 575.5, cue and long pause: 0.35, 175.5 s from 400
    talk.erase(575);
    talk[573].end = 573.5;
    talk[575] = {QStringLiteral("chalo"), 575.5, 576.0, false};
    longPauseBefore(talk, 579);                  // long pause: 0.1, exactly 179 s from 400
    pauseBefore(talk, 300);                      // plain: 0
    // 400 is taken first. 300, 450 and 575.5 are 100, 50 and 175.5 s away from it, all less than
    // 179, so the second boundary goes to 579 although 450 and 575.5 score higher.
    const auto sections = SectionSplitter::split(list(talk), 1080, {});
    EXPECT_EQ(starts(sections), (std::vector<double>{0, 400, 579}));

    // Exactly the gap from the start is allowed; closer is not.
    auto edge = steadyTalk(720);  // gap 720 / 4 − 1 = 179
    // 178 has a cue and a long pause and would outscore 179, but it lies closer to the start than
    // the gap and so never competes.
    edge[179].text = QStringLiteral("chalo");
    pauseBefore(edge, 179);
    edge[178].text = QStringLiteral("chalo");
    longPauseBefore(edge, 178);
    EXPECT_EQ(starts(SectionSplitter::split(list(edge), 720, {})), (std::vector<double>{0, 179}));
}

TEST(SectionSplitter, CueAndPictureBonuses)
{
    // Candidate at 300 carries the words under test (+0.25 when they match
    // a cue); the one at 400 has a picture 10 s before it (+0.15).
    const struct {
        // Words placed from 300 s on, one a second; the talk's "alpha" follows them.
        QStringList words;
        // Whether the words open with a cue. Matching goes by the start of the text, so "nextly"
        // counts, and "now" needs the right word after it. "ab" must be a whole word, so "abhi"
        // does not count. Capitals and punctuation make no difference.
        bool cue;
    } cases[] = {
        {{"Next,"}, true},
        {{"nextly"}, true},
        {{"Now,", "let's"}, true},
        {{"now", "we"}, true},
        {{"moving", "on."}, true},
        {{"ab"}, true},
        {{"abhi"}, false},
        {{"अब"}, true},
        {{"Chalo!"}, true},
        {{"second"}, true},
        {{"now"}, false},
        {{"upcoming"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.join(' ').toStdString());
        auto talk = steadyTalk(720);
        pauseBefore(talk, 300);
        for (int i = 0; i < c.words.size(); ++i)
            talk[300 + i].text = c.words.at(i);
        pauseBefore(talk, 400);
        // There is room for one boundary only, so the higher score shows directly: 300 wins with
        // 0.25 against 0.15, and without a cue 400 wins with 0.15 against 0.
        const auto sections = SectionSplitter::split(list(talk), 720, {390});
        ASSERT_EQ(sections.size(), 2u);
        EXPECT_EQ(sections[1].start, c.cue ? 300 : 400);
    }
}

namespace recounted {

// The splitter as it was first written: every candidate counts both of its
// windows afresh. The sliding counts must choose exactly the same boundaries.
bool endsSentence(const QString &text)
{
    // Compares the last whole grapheme, not the last code unit, so a mark combined with another
    // sign does not pass as a plain full stop. U+0964 is the Devanagari danda.
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype from = finder.toPreviousBoundary();
    const QStringView last = QStringView(text).mid(from < 0 ? 0 : from);
    return last == u"." || last == u"?" || last == u"!" || last == u"\u0964";
}

// One content word: its start time and a number standing for its text, equal for equal words.
struct Entry {
    double time;
    int key;
};

// Counts the words in a window that includes from and leaves out to. A word exactly at a
// candidate's time thus belongs to the window after it and is never counted in both.
QHash<int, int> bag(const std::vector<Entry> &entries, double from, double to)
{
    QHash<int, int> counts;
    for (const Entry &e : entries)
        if (e.time >= from && e.time < to)
            ++counts[e.key];
    return counts;
}

// Cosine similarity of two word counts: 1 for the same mix, 0 when no word is shared or a bag is
// empty. For {a: 2, b: 1} and {a: 1} the dot product is 2 and the squares are 5 and 1, giving 2 /
// √5 ≈ 0.89. The sums are whole numbers held exactly, so the hash's iteration order can't change
// the result.
double similarity(const QHash<int, int> &a, const QHash<int, int> &b)
{
    double dot = 0, aa = 0, bb = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        aa += double(it.value()) * it.value();
        if (const auto other = b.constFind(it.key()); other != b.cend())
            dot += double(it.value()) * other.value();
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        bb += double(it.value()) * it.value();
    const double product = aa * bb;
    return product == 0 ? 0.0 : dot / std::sqrt(product);
}

// Picks at most count boundaries. It collects candidates, scores each one, then takes them from
// the best score down while they keep their distance from those already taken.
std::vector<double> choose(int count, const QList<TranscriptWord> &words, double end, const std::vector<double> &snaps)
{
    // Half of an even section length, less one second: with count = 2 and end = 1080 it is 1080 /
    // 6 − 1 = 179.
    const double gap = end / (2.0 * (count + 1)) - 1.0;
    QHash<QString, int> ids;
    std::vector<Entry> entries;
    for (const TranscriptWord &w : words)
        if (const auto key = Words::content(w.text)) {
            // Numbers are handed out in order of first appearance: 0, 1, 2 and so on.
            if (!ids.contains(*key))
                ids.insert(*key, int(ids.size()));
            entries.push_back({w.start, ids.value(*key)});
        }
    struct Candidate {
        double time, score;
    };
    std::vector<Candidate> candidates;
    // Starts at 1 because a candidate is judged by the word before it.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const double t = words[i].start;
        const double pause = t - words[i - 1].end;
        if (!(pause >= SectionSplitter::kPause || endsSentence(words[i - 1].text)) || !(t >= gap && end - t >= gap))
            continue;
        // Compares the 90 s before t with the 90 s from t on. Entries are searched by time, so
        // words out of order still land in the right window.
        double score = 1.0 - similarity(bag(entries, t - 90, t), bag(entries, t, t + 90));
        if (pause >= SectionSplitter::kLongPause)
            score += 0.1;
        // A picture counts from just under 20 s before t up to t itself; one exactly 20 s earlier
        // does not.
        if (std::any_of(snaps.begin(), snaps.end(), [t](double s) { return s <= t && t - s < 20; }))
            score += 0.15;
        QStringList cueWords;
        for (qsizetype j = i; j < words.size() && j < i + 3; ++j)
            cueWords << Words::key(words[j].text);
        // Up to three words are joined, and the added space lets a cue that ends in a space match
        // the last of them. Composing the characters makes equal Hindi text compare equal however
        // it was encoded.
        const QString cueText = (cueWords.join(' ') + ' ').normalized(QString::NormalizationForm_C);
        if (std::any_of(SectionSplitter::cues().begin(), SectionSplitter::cues().end(),
                        [&](const QString &cue) { return cueText.startsWith(cue); }))
            score += 0.25;
        candidates.push_back({t, score});
    }
    // A stable sort leaves equal scores in word order, so the earlier word wins a tie.
    std::stable_sort(candidates.begin(), candidates.end(), [](auto &a, auto &b) { return a.score > b.score; });
    std::vector<double> accepted;
    for (const Candidate &c : candidates)
        if (int(accepted.size()) < count
            && std::all_of(accepted.begin(), accepted.end(), [&](double b) { return std::abs(c.time - b) >= gap; }))
            accepted.push_back(c.time);
    // Boundaries were accepted by score; the caller needs them in time order.
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

// Returns the edges of all sections, from 0 to the span. With n below 2 only these two remain,
// which is one section; otherwise n sections need n − 1 boundaries between them.
std::vector<double> boundaries(const QList<TranscriptWord> &words, double duration, const std::vector<double> &snaps)
{
    const double span = std::max(duration, words.empty() ? 0.0 : words.back().end);
    const int n = SectionSplitter::sectionCount(words.size(), span);
    std::vector<double> edges{0};
    if (n >= 2)
        for (double b : choose(n - 1, words, span, snaps))
            edges.push_back(b);
    edges.push_back(span);
    return edges;
}

} // namespace recounted

TEST(SectionSplitter, SlidingCountsChooseWhatRecountingChose)
{
    // Generated classes of many shapes: topics that drift, stop words, cues,
    // sentence ends, pauses around the thresholds, words sharing one time,
    // words out of time order and pictures, each split both ways.
    const QStringList topics[] = {
        {"mitochondria", "respiration", "glucose", "enzyme", "membrane"},
        {"parliament", "election", "constitution", "voting", "senate"},
        {"recursion", "stack", "base", "factorial", "call"},
        {"गुरुत्व", "बल", "द्रव्यमान", "त्वरण", "ऊर्जा"},
    };
    const QStringList common = {"the", "and", "hai", "toh", "है", "42", "ok."};
    const QStringList cues = {"Next", "chalo", "ab", "Now", "अब", "moving", "second"};
    // The fixed seed makes a failing run number repeatable.
    std::mt19937 random(20261219);
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    for (int run = 0; run < 60; ++run) {
        const int count = 120 + pick(2400);
        const double step = 0.2 + pick(40) / 10.0;
        QList<TranscriptWord> words;
        double t = pick(3) == 0 ? 0 : pick(100);
        for (int i = 0; i < count; ++i) {
            // The class moves through the four topics by quarters: word 600 of 1000 gives 600 × 4
            // / 1000 = 2. In odd runs about half of the words come from the next topic, which
            // blurs the changes.
            const QStringList &topic = topics[(i * 4 / count + pick(2) * (run % 2)) % 4];
            QString text = pick(4) == 0 ? common.at(pick(common.size())) : topic.at(pick(topic.size()));
            if (pick(40) == 0)
                text = cues.at(pick(cues.size()));
            if (pick(9) == 0)
                text += QStringList{".", "?", "!", "।", ","}.at(pick(5));
            if (pick(60) == 0)
                text.clear();
            // No word is longer than the step, so words don't overlap.
            const double length = std::min(step, 0.1 + pick(10) / 10.0);
            // Values just below, at and above 0.6 and 1.2, where a rounding difference between the
            // two versions would show.
            const double pauses[] = {0, 0.5999, 0.6, 0.7, 1.1999, 1.2, 3};
            words.append({text, t, t + length, pick(20) == 0});
            t += length + (pick(5) == 0 ? pauses[pick(7)] : 0) + (pick(50) == 0 ? 0 : step - length);
        }
        // Swaps two distant words in 9 of the 60 runs, so start times jump forward and back.
        if (run % 7 == 3 && words.size() > 10)
            std::swap(words[3], words[words.size() / 2]);
        std::vector<double> snaps;
        for (int k = pick(12); k > 0; --k)
            snaps.push_back(pick(int(t) + 1) + pick(10) / 10.0);
        // A duration of 0 makes the span depend on the last word.
        const double duration = pick(3) == 0 ? 0 : t + pick(600);
        SCOPED_TRACE(run);
        const auto sections = SectionSplitter::split(words, duration, snaps);
        std::vector<double> edges = starts(sections);
        edges.push_back(sections.back().end);
        // Compared without tolerance: boundaries are start times taken from the words, so both
        // versions must give identical numbers.
        EXPECT_EQ(edges, recounted::boundaries(words, duration, snaps));
    }
}
