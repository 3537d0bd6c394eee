#include "notes/section_splitter.h"

#include "library/transcript.h"
#include "notes/words.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <optional>

namespace qs {

namespace {

struct Entry {
    double time;
    int key;
};

struct Candidate {
    double time;
    double score;
};

// The bags before and after a moving time: the content words in [t - window, t)
// and in [t, t + window). Times must come in ascending order; each entry enters
// and leaves each bag once, and the sums of the cosine are kept as exact integers.
class SlidingBags {
public:
    SlidingBags(const std::vector<Entry> &entries, std::size_t keys)
        : entries_(entries), before_(keys, 0), after_(keys, 0)
    {
    }

    // 1 minus the cosine similarity of the two bags at t; the similarity is 0
    // when either bag is empty.
    double distanceAt(double t)
    {
        const double from = t - SectionSplitter::kWindow;
        const double to = t + SectionSplitter::kWindow;
        const std::size_t n = entries_.size();
        for (; hi_ < n && entries_[hi_].time < to; ++hi_)
            add(after_, before_, afterSquares_, entries_[hi_].key, +1);
        for (; mid_ < n && entries_[mid_].time < t; ++mid_) {
            add(after_, before_, afterSquares_, entries_[mid_].key, -1);
            add(before_, after_, beforeSquares_, entries_[mid_].key, +1);
        }
        for (; lo_ < n && entries_[lo_].time < from; ++lo_)
            add(before_, after_, beforeSquares_, entries_[lo_].key, -1);
        const double product = double(beforeSquares_) * double(afterSquares_);
        return 1.0 - (product == 0 ? 0.0 : double(dot_) / std::sqrt(product));
    }

private:
    void add(std::vector<qint64> &bag, const std::vector<qint64> &other, qint64 &squares, int key, int step)
    {
        qint64 &count = bag[std::size_t(key)];
        squares += step > 0 ? 2 * count + 1 : 1 - 2 * count;
        dot_ += step * other[std::size_t(key)];
        count += step;
    }

    const std::vector<Entry> &entries_;
    std::vector<qint64> before_;
    std::vector<qint64> after_;
    qint64 beforeSquares_ = 0;
    qint64 afterSquares_ = 0;
    qint64 dot_ = 0;
    std::size_t lo_ = 0;  // first entry at or after t - window
    std::size_t mid_ = 0; // first entry at or after t
    std::size_t hi_ = 0;  // first entry at or after t + window
};

} // namespace

const QStringList &SectionSplitter::cues()
{
    static const QStringList list = [] {
        QStringList cues{QStringLiteral("next"), QStringLiteral("now let's"), QStringLiteral("now we"),
                         QStringLiteral("moving on"), QStringLiteral("second"), QStringLiteral("third"),
                         QStringLiteral("another"), QStringLiteral("ab "), QStringLiteral("chalo"),
                         QStringLiteral("agla"), QStringLiteral("agle"), QStringLiteral("next topic"),
                         QStringLiteral("अब "), QStringLiteral("चलो"), QStringLiteral("अगला"),
                         QStringLiteral("अगले")};
        for (QString &cue : cues)
            cue = cue.normalized(QString::NormalizationForm_C);
        return cues;
    }();
    return list;
}

int SectionSplitter::sectionCount(std::size_t wordCount, double span)
{
    // Formed in floating point so a huge span never overflows an integer.
    const double byWords = double(wordCount / kWordsPerSection);
    const double byTime = std::isfinite(span) ? std::round(span / kSecondsPerSection) : 0.0;
    return int(std::clamp(std::min({byWords, byTime, double(kMaxSections)}), 0.0, double(kMaxSections)));
}

std::vector<SectionRange> SectionSplitter::split(const QList<TranscriptWord> &words, double duration,
                                                 const std::vector<double> &snapshotTimes)
{
    double span = words.empty() ? 0.0 : words.back().end;
    if (std::isfinite(duration))
        span = std::max(duration, span);

    const int n = sectionCount(words.size(), span);
    std::vector<double> edges{0.0};
    if (n >= 2) {
        std::vector<double> boundaries = choose(n - 1, words, span, snapshotTimes);
        std::sort(boundaries.begin(), boundaries.end());
        edges.insert(edges.end(), boundaries.begin(), boundaries.end());
    }
    edges.push_back(span);

    std::vector<SectionRange> sections;
    const std::size_t count = edges.size() - 1;
    for (std::size_t k = 0; k < count; ++k) {
        SectionRange section;
        section.start = edges[k];
        section.end = edges[k + 1];
        const bool first = k == 0;
        const bool last = k + 1 == count;
        for (const TranscriptWord &w : words)
            if (w.start >= section.start && (last || w.start < section.end))
                section.words.push_back(w);
        for (std::size_t i = 0; i < snapshotTimes.size(); ++i) {
            const double s = snapshotTimes[i];
            if ((first || s > section.start) && (last || s <= section.end))
                section.snapshots.push_back(int(i));
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<double> SectionSplitter::choose(int count, const QList<TranscriptWord> &words, double end,
                                            const std::vector<double> &snapshotTimes)
{
    const double gap = end / (2.0 * (count + 1)) - 1.0;

    QHash<QString, int> ids;
    std::vector<Entry> entries;
    for (const TranscriptWord &w : words) {
        if (const auto key = Words::content(w.text)) {
            const auto id = ids.constFind(*key);
            const int value = id != ids.cend() ? *id : int(ids.size());
            if (id == ids.cend())
                ids.insert(*key, value);
            // A time that is not a number lies in no window.
            if (!std::isnan(w.start))
                entries.push_back({w.start, value});
        }
    }
    // The windows are found by time; keep the entries ordered by it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.time < b.time; });

    std::vector<double> snapshots;
    std::copy_if(snapshotTimes.begin(), snapshotTimes.end(), std::back_inserter(snapshots),
                 [](double s) { return !std::isnan(s); });
    std::sort(snapshots.begin(), snapshots.end());
    // The latest picture at or before t is the nearest one that can give the bonus.
    const auto pictureJustBefore = [&](double t) {
        const auto after = std::upper_bound(snapshots.begin(), snapshots.end(), t);
        return after != snapshots.begin() && t - *std::prev(after) < kSnapshotReach;
    };

    struct Found {
        double time;
        double pause;
        bool cue;
    };
    std::vector<Found> found;
    // A word's key serves up to three cue texts; work it out once.
    std::vector<std::optional<QString>> keys(std::size_t(words.size()));
    const auto keyOf = [&](qsizetype j) -> const QString & {
        auto &key = keys[std::size_t(j)];
        if (!key)
            key = Words::key(words[j].text);
        return *key;
    };
    if (words.size() >= 2) {
        for (qsizetype i = 1; i < words.size(); ++i) {
            const double t = words[i].start;
            const double pause = t - words[i - 1].end;
            if (!(pause >= kPause || Transcript::endsSentence(words[i - 1].text)))
                continue;
            if (!(t >= gap && end - t >= gap))
                continue;
            QStringList cueWords;
            for (qsizetype j = i; j < words.size() && j < i + 3; ++j)
                cueWords << keyOf(j);
            const QString cueText = (cueWords.join(QLatin1Char(' ')) + QLatin1Char(' '))
                                        .normalized(QString::NormalizationForm_C);
            const bool cue = std::any_of(cues().begin(), cues().end(),
                                         [&](const QString &c) { return cueText.startsWith(c); });
            found.push_back({t, pause, cue});
        }
    }

    // The bags slide along the candidates in time order; the candidates keep
    // the order of their words.
    std::vector<std::size_t> byTime(found.size());
    std::iota(byTime.begin(), byTime.end(), std::size_t(0));
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](std::size_t a, std::size_t b) { return found[a].time < found[b].time; });
    std::vector<Candidate> candidates(found.size());
    SlidingBags bags(entries, std::size_t(ids.size()));
    for (const std::size_t k : byTime) {
        const Found &f = found[k];
        double score = bags.distanceAt(f.time);
        if (f.pause >= kLongPause)
            score += 0.1;
        if (pictureJustBefore(f.time))
            score += 0.15;
        if (f.cue)
            score += 0.25;
        candidates[k] = {f.time, score};
    }

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.score > b.score; });
    std::vector<double> accepted;
    for (const Candidate &c : candidates) {
        if (int(accepted.size()) >= count)
            break;
        if (std::all_of(accepted.begin(), accepted.end(), [&](double b) { return std::abs(c.time - b) >= gap; }))
            accepted.push_back(c.time);
    }
    std::sort(accepted.begin(), accepted.end());
    return accepted;
}

} // namespace qs
