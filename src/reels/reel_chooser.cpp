/*
 * Groups transcript words into sentences, scores runs of consecutive sentences and picks the best
 * ones that do not overlap, then names each from its own words. Sentence::split() supplies the
 * list whose indexes the scoring, picking and titling functions share. pick() builds one Scorer,
 * tries several maximum lengths and remembers scores between passes. The sentences must be in time
 * order, because lengths and gaps are taken from neighbouring entries.
 */
#include "reels/reel_chooser.h"

#include "library/grapheme.h"
#include "notes/words.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace qs {

namespace {

constexpr int kWordsPerSentence = 40;
constexpr double kSentenceGap = 0.7;   // a longer silence between words ends a sentence
constexpr double kCleanEndGap = 0.8;   // a longer silence after a stretch is a clean ending
constexpr double kIdealLength = 35;
constexpr int kMostMarkers = 3;
constexpr int kMostTitleWords = 3;

// The writing inside a range of seconds: strokes sorted once by start, with the
// running maximum of their ends, so a stretch looks only at the strokes near it.
class StrokeCover {
public:
    // Ends are not in order when strokes overlap, but their running maximum never falls, which is
    // what makes the binary search in written() valid.
    explicit StrokeCover(const std::vector<Stroke> &strokes) : sorted_(strokes)
    {
        std::stable_sort(sorted_.begin(), sorted_.end(),
                         [](const Stroke &a, const Stroke &b) { return a.start < b.start; });
        maxEnd_.reserve(sorted_.size());
        double running = -INFINITY;
        for (const Stroke &stroke : sorted_) {
            running = std::max(running, stroke.end);
            maxEnd_.push_back(running);
        }
    }

    // The sum over all strokes of their positive overlap with start...end.
    double written(double start, double end) const
    {
        // Strokes from hi on start too late, and those before lo have all ended by start. Strokes
        // 0–10, 2–3 and 8–12 against 5...9 have maxima 10, 10, 12, so all three are visited: they
        // give 4, a negative overlap that is skipped, and 1, in total 5.
        const auto hi = std::lower_bound(sorted_.begin(), sorted_.end(), end,
                                         [](const Stroke &s, double t) { return s.start < t; });
        const auto lo = std::upper_bound(maxEnd_.begin(), maxEnd_.end(), start) - maxEnd_.begin();
        double sum = 0;
        for (auto it = sorted_.begin() + lo; it < hi; ++it) {
            const double overlap = std::min(end, it->end) - std::max(start, it->start);
            if (overlap > 0)
                sum += overlap;
        }
        return sum;
    }

private:
    std::vector<Stroke> sorted_;
    std::vector<double> maxEnd_;
};

// What scoring needs of every sentence, worked out once for all stretches.
class Scorer {
public:
    // Keeps a reference to sentences, which must outlive the scorer; the strokes are copied into
    // the cover.
    Scorer(const QList<Sentence> &sentences, const std::vector<Stroke> &strokes)
        : sentences_(sentences), cover_(strokes)
    {
        lower_.reserve(sentences.size());
        firstKeys_.reserve(sentences.size());
        for (const Sentence &sentence : sentences) {
            lower_.append(sentence.text().toLower());
            firstKeys_.append(Words::key(sentence.words.isEmpty() ? QString() : sentence.words.first().text));
        }
    }

    // Both indexes must be valid, with first not after last. The result is a sum of bonuses and
    // penalties and can be negative.
    double score(qsizetype first, qsizetype last) const
    {
        const double start = sentences_[first].start();
        const double end = sentences_[last].end();
        // At least one second, so the shares below never divide by zero.
        const double length = std::max(end - start, 1.0);

        QString text;
        double spoken = 0;
        for (qsizetype k = first; k <= last; ++k) {
            if (k > first)
                text += QLatin1Char(' ');
            text += lower_[k];
            spoken += sentences_[k].end() - sentences_[k].start();
        }
        // Some search texts end in a space, such as "why "; the added space lets them match the
        // final word as well.
        text += QLatin1Char(' ');

        double total = 0;
        int markers = 0;
        // Each marker counts once however often it is said, and matching is by substring, so
        // "trick yeh" also counts as "trick". The cap keeps a marker-heavy stretch from
        // outweighing everything else.
        for (const QString &marker : ReelChooser::markers())
            if (text.contains(marker))
                ++markers;
        total += std::min(markers, kMostMarkers);

        const QStringList &questions = ReelChooser::questions();
        if (std::any_of(questions.begin(), questions.end(), [&](const QString &q) { return text.contains(q); }))
            total += 1.5;

        const QString &key = firstKeys_[first];
        // Opening with a joining word costs 2, as the stretch would begin in mid-thought; an
        // opener earns 1.
        if (ReelChooser::joiners().contains(key))
            total -= 2;
        if (ReelChooser::openers().contains(key))
            total += 1;

        const double written = cover_.written(start, end);
        // Full marks come once writing covers half the stretch: 10 s of strokes in 40 s give 2 *
        // 0.5 = 1, and 20 s or more give 2.
        total += 2 * std::min(2 * written / length, 1.0);
        // Sums sentence durations only, so pauses between sentences lower this share.
        total += std::min(spoken / length, 1.0);

        // The test for the final sentence comes first and keeps last + 1 within the list.
        if (last == sentences_.size() - 1 || Tolerant::greater(sentences_[last + 1].start() - end, kCleanEndGap))
            total += 0.5;

        // 35 s costs nothing; 55 s or 15 s costs 20 / 40 = 0.5.
        total -= std::abs(length - kIdealLength) / 40;
        return total;
    }

private:
    const QList<Sentence> &sentences_;
    StrokeCover cover_;
    QStringList lower_;
    QStringList firstKeys_;
};

struct Candidate {
    qsizetype first;
    qsizetype last;
    double score;
};

} // namespace

QString Sentence::text() const
{
    QStringList texts;
    texts.reserve(words.size());
    for (const TranscriptWord &word : words)
        texts.append(word.text);
    return texts.join(QLatin1Char(' '));
}

// A sentence closes before a word that follows a long silence or would be the 41st, and after a
// word that ends a sentence.
QList<Sentence> Sentence::split(const QList<TranscriptWord> &words)
{
    QList<Sentence> sentences;
    Sentence current;
    const auto close = [&] {
        if (!current.words.isEmpty())
            sentences.append(std::move(current));
        // The moved-from sentence is put back to a known empty state before more words are added.
        current = Sentence();
    };
    for (const TranscriptWord &word : words) {
        if (!current.words.isEmpty()
            && (current.words.size() >= kWordsPerSentence
                || Tolerant::greater(word.start - current.words.last().end, kSentenceGap)))
            close();
        current.words.append(word);
        if (Transcript::endsSentence(word.text))
            close();
    }
    // Keeps trailing words that have no closing punctuation; close() ignores an empty sentence, so
    // none is ever returned.
    close();
    return sentences;
}

// Strict on both sides: ranges that merely touch at an end do not overlap.
bool overlaps(const TimeRange &a, const TimeRange &b)
{
    return Tolerant::less(a.lower, b.upper) && Tolerant::less(b.lower, a.upper);
}

TimeRange rangeOf(const QList<Sentence> &sentences, qsizetype first, qsizetype last)
{
    return {sentences[first].start(), sentences[last].end()};
}

namespace ReelChooser {

// Written in lower case because they are searched for in lowered text.
const QStringList &markers()
{
    static const QStringList list{
        QStringLiteral("trick"),     QStringLiteral("important"), QStringLiteral("remember"),
        QStringLiteral("yaad"),      QStringLiteral("secret"),    QStringLiteral("mistake"),
        QStringLiteral("galti"),     QStringLiteral("shortcut"),  QStringLiteral("exam"),
        QStringLiteral("interview"), QStringLiteral("samjho"),    QStringLiteral("socho"),
        QStringLiteral("याद"),       QStringLiteral("ध्यान"),       QStringLiteral("trick yeh"),
    };
    return list;
}

// The trailing space in "how " stops it from matching "however", and in "kyu " from matching
// "kyun".
const QStringList &questions()
{
    static const QStringList list{
        QStringLiteral("?"),    QStringLiteral("kyun"), QStringLiteral("kyu "),
        QStringLiteral("kyon"), QStringLiteral("kaise"), QStringLiteral("why "),
        QStringLiteral("how "), QStringLiteral("क्यों"), QStringLiteral("कैसे"),
    };
    return list;
}

// Function-local statics are initialised once, thread-safely, on first use.
const QSet<QString> &openers()
{
    static const QSet<QString> set{
        QStringLiteral("ab"),      QStringLiteral("chalo"), QStringLiteral("aaj"),  QStringLiteral("now"),
        QStringLiteral("next"),    QStringLiteral("let's"), QStringLiteral("lets"), QStringLiteral("dekho"),
        QStringLiteral("suppose"), QStringLiteral("maan"),  QStringLiteral("toh"),  QStringLiteral("अब"),
        QStringLiteral("चलो"),     QStringLiteral("आज"),    QStringLiteral("देखो"),
    };
    return set;
}

// Compared with the whole key of a stretch's first word, not by substring as the markers are.
const QSet<QString> &joiners()
{
    static const QSet<QString> set{
        QStringLiteral("and"),    QStringLiteral("so"),      QStringLiteral("but"),    QStringLiteral("because"),
        QStringLiteral("then"),   QStringLiteral("also"),    QStringLiteral("aur"),    QStringLiteral("lekin"),
        QStringLiteral("kyunki"), QStringLiteral("isliye"),  QStringLiteral("phir"),   QStringLiteral("fir"),
        QStringLiteral("और"),     QStringLiteral("लेकिन"),    QStringLiteral("क्योंकि"), QStringLiteral("इसलिए"),
        QStringLiteral("फिर"),    QStringLiteral("तो"),
    };
    return set;
}

// 1500 s holds two full periods of 600 s, so 2 + 3 = 5 are wanted before the cap. The negated
// comparison also sends NaN to 0, and clamping before the conversion keeps huge durations within
// int.
int wanted(double duration)
{
    if (!(duration >= 60))
        return 0;
    const double periods = std::floor(duration / 600);
    return int(std::clamp(periods + 3, 3.0, double(most)));
}

// Prepares every sentence for a single answer; scoring many stretches is cheaper through one
// shared Scorer, as pick() does.
double score(const QList<Sentence> &sentences, qsizetype first, qsizetype last, const std::vector<Stroke> &strokes)
{
    return Scorer(sentences, strokes).score(first, last);
}

// Greedy: the highest score is taken first and blocks whatever overlaps it, so the result need not
// have the greatest possible total. It may hold fewer than count entries.
QList<Choice> pick(const QList<Sentence> &sentences, const std::vector<Stroke> &strokes, int count,
                   const QList<TimeRange> &avoiding)
{
    if (count < 1 || sentences.isEmpty())
        return {};
    const Scorer scorer(sentences, strokes);
    // Passes enumerate overlapping sets of stretches; each is scored once.
    std::unordered_map<qsizetype, double> scores;
    const auto scoreOf = [&](qsizetype i, qsizetype j) {
        // Unique for each pair because j is below sentences.size(): with 10 sentences, (2, 3)
        // becomes 23.
        const qsizetype key = i * sentences.size() + j;
        const auto found = scores.find(key);
        if (found != scores.end())
            return found->second;
        return scores.emplace(key, scorer.score(i, j)).first->second;
    };

    QList<Choice> best;
    // A pass that yields this many ends the search, even when count asks for more.
    const qsizetype enough = std::min(count, 3);
    for (const double maximum : passMaxima) {
        std::vector<Candidate> candidates;
        for (qsizetype i = 0; i < sentences.size(); ++i) {
            for (qsizetype j = i; j < sentences.size(); ++j) {
                const double length = sentences[j].end() - sentences[i].start();
                // Adding sentences only lengthens the stretch, so no later j can fit; one that is
                // too short may still grow, hence the continue below.
                if (Tolerant::greater(length, maximum))
                    break;
                if (Tolerant::less(length, shortest))
                    continue;
                candidates.push_back({i, j, scoreOf(i, j)});
            }
        }
        // Stability lets the earlier, then shorter, stretch win a tie.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate &a, const Candidate &b) { return a.score > b.score; });

        // Starts afresh in each pass, so ranges to avoid block candidates in the same way as picks
        // already made.
        QList<TimeRange> taken = avoiding;
        QList<Choice> chosen;
        for (const Candidate &candidate : candidates) {
            if (chosen.size() >= count)
                break;
            const TimeRange range = rangeOf(sentences, candidate.first, candidate.last);
            if (std::any_of(taken.begin(), taken.end(), [&](const TimeRange &t) { return overlaps(range, t); }))
                continue;
            taken.append(range);
            chosen.append({candidate.first, candidate.last, std::nullopt});
        }
        // Only a strictly larger set replaces the best, so on equal counts the earlier pass
        // stands.
        if (chosen.size() > best.size())
            best = chosen;
        if (best.size() >= enough)
            break;
    }
    // Picks were gathered by score; callers get them in the order of the recording.
    std::stable_sort(best.begin(), best.end(), [](const Choice &a, const Choice &b) { return a.first < b.first; });
    return best;
}

// Favours words that are frequent in the stretch and rare elsewhere, using counts over the whole
// transcript and over the stretch alone.
QString title(const QList<Sentence> &sentences, const Choice &choice)
{
    QHash<QString, int> whole;
    QHash<QString, int> stretch;
    QStringList order; // stretch keys by first appearance
    for (qsizetype k = 0; k < sentences.size(); ++k) {
        const bool inside = k >= choice.first && k <= choice.last;
        for (const TranscriptWord &word : sentences[k].words) {
            const std::optional<QString> key = Words::content(word.text);
            if (!key)
                continue;
            ++whole[*key];
            // The post-increment is zero only at the first sighting, so order has no duplicates.
            // Testing inside first keeps outside words out of the stretch counts.
            if (inside && stretch[*key]++ == 0)
                order.append(*key);
        }
    }

    QList<qsizetype> ranked(order.size());
    for (qsizetype k = 0; k < order.size(); ++k)
        ranked[k] = k;
    const auto weight = [&](qsizetype k) {
        const double n = stretch.value(order[k]);
        // 3 of 4 uses inside weigh 9 / 4 = 2.25, 2 of 2 weigh 2, and 3 of 12 only 0.75. The
        // divisor is at least 1, since each stretch word was also counted in whole.
        return n * n / whole.value(order[k]);
    };
    std::stable_sort(ranked.begin(), ranked.end(), [&](qsizetype a, qsizetype b) { return weight(a) > weight(b); });

    QList<qsizetype> picked;
    for (const qsizetype k : ranked) {
        if (picked.size() >= kMostTitleWords)
            break;
        const QString &key = order[k];
        // Catches only a plain added "s": of "vector" and "vectors" the higher-ranked form stays
        // and the other gives its place to the next word.
        const bool plural = std::any_of(picked.begin(), picked.end(), [&](qsizetype p) {
            return order[p] == key + QLatin1Char('s') || key == order[p] + QLatin1Char('s');
        });
        if (!plural)
            picked.append(k);
    }
    if (picked.isEmpty())
        return QStringLiteral("Class clip");

    // Indexes into order follow first appearance, so sorting them puts the title words back in
    // spoken order.
    std::sort(picked.begin(), picked.end());
    QStringList words;
    for (const qsizetype k : picked)
        words.append(order[k]);
    return capitalised(words.join(QLatin1Char(' ')));
}

} // namespace ReelChooser

} // namespace qs
