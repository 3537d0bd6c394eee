#pragma once

#include "library/transcript.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace qs {

// What the edited video can leave out: filler words and long pauses.
namespace CutCandidates {

// The shortest silence reported as a pause, in seconds.
inline constexpr double minimumPause = 1.2;

// The comparison key of a word: its strict words joined with single spaces.
QString key(const QString &text);

// One flag per word text: true for the filler words.
std::vector<bool> fillerFlags(const QStringList &texts);

struct Silence {
    double start = 0;     // seconds from the first sample
    double duration = 0;  // seconds, at least minimumPause
    friend bool operator==(const Silence &, const Silence &) = default;
};

// The long silences of the samples, in time order, in steps of 0.05 s.
std::vector<Silence> silences(const std::vector<float> &samples, int sampleRate);

// The same words with isFiller set on the fillers; a flag already set stays set.
QList<TranscriptWord> markFillers(QList<TranscriptWord> words);

// The long pauses of a class's samples.
QList<TranscriptPause> pauses(const std::vector<float> &samples, int sampleRate);

// The filler word set, for checks of its contents.
const QStringList &fillerWords();

} // namespace CutCandidates

} // namespace qs
