/*
 * Groups timed words into short caption lines once, at construction, and afterwards answers which
 * line and word belong to a given time. The lookup is a binary search, so it relies on ascending
 * line starts, which hold only when the words arrive in time order.
 */
#include "reels/caption_track.h"

#include "library/grapheme.h"
#include "reels/edit_timeline.h"

#include <algorithm>

namespace qs {

CaptionTrack::CaptionTrack(const QList<TranscriptWord> &words)
{
    QList<QList<TranscriptWord>> groups;
    QList<TranscriptWord> open;
    qsizetype openLength = 0; // each word's length plus one
    for (const TranscriptWord &w : words) {
        if (w.text.isEmpty())
            continue;
        const qsizetype length = graphemeCount(w.text);
        if (!open.isEmpty()) {
            const TranscriptWord &last = open.constLast();
            // The new word is measured together with the open ones and a separator after each:
            // words of 10 and 12 characters give 11 + 12 = 23 and share a line, while 10 and 14
            // give 25 and split.
            const bool closes = open.size() >= maximumWords || openLength + length > maximumCharacters
                || Tolerant::greater(w.start - last.end, maximumGap) || Transcript::endsSentence(last.text);
            if (closes) {
                groups.append(open);
                open.clear();
                openLength = 0;
            }
        }
        open.append(w);
        openLength += length + 1;
    }
    if (!open.isEmpty())
        groups.append(open);

    lines_.reserve(groups.size());
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QList<TranscriptWord> &g = groups[i];
        double end = g.constLast().end + linger;
        if (i + 1 < groups.size())
            end = std::min(end, groups[i + 1].constFirst().start);
        lines_.append(Line{g, g.constFirst().start, end});
    }
}

std::optional<CaptionTrack::Position> CaptionTrack::line(double time) const
{
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), time,
                                        [](double t, const Line &l) { return Tolerant::less(t, l.start); });
    if (after == lines_.begin())
        return std::nullopt;
    const qsizetype index = qsizetype(after - lines_.begin()) - 1;
    const Line &l = lines_[index];
    if (Tolerant::atLeast(time, l.end))
        return std::nullopt;
    qsizetype current = 0;
    // Searching backwards finds the last word already begun, so a word stays current through the
    // silence after it and the linger.
    for (qsizetype j = l.words.size() - 1; j >= 0; --j) {
        if (Tolerant::atMost(l.words[j].start, time)) {
            current = j;
            break;
        }
    }
    return Position{index, current};
}

} // namespace qs
