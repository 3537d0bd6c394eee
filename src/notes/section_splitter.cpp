#include "notes/section_splitter.h"

#include "notes/words.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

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

bool endsSentence(const QString &text)
{
    if (text.isEmpty())
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    const qsizetype from = finder.toPreviousBoundary();
    const QStringView last = QStringView(text).mid(from < 0 ? 0 : from);
    return last == u"." || last == u"?" || last == u"!" || last == u"\u0964";
}

// Cosine similarity of two bags; 0 when either is empty.
double similarity(const QHash<int, int> &a, const QHash<int, int> &b)
{
    double dot = 0;
    double aa = 0;
    double bb = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it) {
        aa += double(it.value()) * it.value();
        const auto other = b.constFind(it.key());
        if (other != b.cend())
            dot += double(it.value()) * other.value();
    }
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        bb += double(it.value()) * it.value();
    const double product = aa * bb;
    return product == 0 ? 0.0 : dot / std::sqrt(product);
}

// Counts of the entries whose time lies in [from, to).
QHash<int, int> bag(const std::vector<Entry> &entries, double from, double to)
{
    QHash<int, int> counts;
    auto it = std::lower_bound(entries.begin(), entries.end(), from,
                               [](const Entry &e, double t) { return e.time < t; });
    for (; it != entries.end() && it->time < to; ++it)
        if (it->time >= from)
            ++counts[it->key];
    return counts;
}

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
            entries.push_back({w.start, value});
        }
    }
    // The windows are found by time; keep the entries ordered by it.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.time < b.time; });

    std::vector<Candidate> candidates;
    if (words.size() >= 2) {
        for (qsizetype i = 1; i < words.size(); ++i) {
            const double t = words[i].start;
            const double pause = t - words[i - 1].end;
            if (!(pause >= kPause || endsSentence(words[i - 1].text)))
                continue;
            if (!(t >= gap && end - t >= gap))
                continue;

            double score = 1.0 - similarity(bag(entries, t - kWindow, t), bag(entries, t, t + kWindow));
            if (pause >= kLongPause)
                score += 0.1;
            if (std::any_of(snapshotTimes.begin(), snapshotTimes.end(),
                            [t](double s) { return s <= t && t - s < kSnapshotReach; }))
                score += 0.15;
            QStringList cueWords;
            for (qsizetype j = i; j < words.size() && j < i + 3; ++j)
                cueWords << Words::key(words[j].text);
            const QString cueText = (cueWords.join(QLatin1Char(' ')) + QLatin1Char(' '))
                                        .normalized(QString::NormalizationForm_C);
            if (std::any_of(cues().begin(), cues().end(), [&](const QString &cue) { return cueText.startsWith(cue); }))
                score += 0.25;
            candidates.push_back({t, score});
        }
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
