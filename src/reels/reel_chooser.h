#pragma once

#include "capture/stroke.h"
#include "library/transcript.h"
#include "reels/edit_timeline.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace qs {

// One sentence of the transcript: a run of words in time order.
struct Sentence {
    QList<TranscriptWord> words;

    double start() const { return words.isEmpty() ? 0 : words.first().start; }
    double end() const { return words.isEmpty() ? 0 : words.last().end; }
    // The words' texts joined with single spaces.
    QString text() const;

    // Cuts the words into sentences, in time order; no sentence is empty.
    static QList<Sentence> split(const QList<TranscriptWord> &words);

    bool operator==(const Sentence &) const = default;
};

// A picked stretch of sentences, by index into the list it was picked from.
struct Choice {
    qsizetype first = 0;
    qsizetype last = 0; // inclusive, never below first
    std::optional<QString> title; // only proposals of the reel-picking server have one

    bool operator==(const Choice &) const = default;
};

// Closed ranges of seconds overlap only when each begins strictly before the other
// ends; ranges that merely touch do not.
bool overlaps(const TimeRange &a, const TimeRange &b);
// From the start of sentence first to the end of sentence last; indexes must be valid.
TimeRange rangeOf(const QList<Sentence> &sentences, qsizetype first, qsizetype last);

// Picks and names the stretches of a class that make good reels, from the
// transcript and the writing alone. Pure functions: the same input always gives
// the same reels.
namespace ReelChooser {

inline constexpr double shortest = 20; // seconds; the lengths a reel may have are 20...60
inline constexpr double longest = 60;
inline constexpr TimeRange length{shortest, longest};
inline constexpr int most = 5;
// The longest stretch allowed in the first, second and third pass of pick().
inline constexpr double passMaxima[] = {60, 35, 26};

const QStringList &markers();
const QStringList &questions();
const QSet<QString> &openers();
const QSet<QString> &joiners();

// 0 under 60 s, else 3 plus one per full 600 s, at most 5.
int wanted(double duration);

// At most count stretches of 20 s or more, none overlapping another or a range
// of avoiding, ordered by first; without titles.
QList<Choice> pick(const QList<Sentence> &sentences, const std::vector<Stroke> &strokes, int count,
                   const QList<TimeRange> &avoiding);

// Higher is better. Requires 0 <= first <= last < sentences.size().
double score(const QList<Sentence> &sentences, qsizetype first, qsizetype last, const std::vector<Stroke> &strokes);

// Up to three content words frequent in the stretch and rare in the rest of the
// class, in their spoken order; "Class clip" when there are none.
QString title(const QList<Sentence> &sentences, const Choice &choice);

} // namespace ReelChooser

} // namespace qs
