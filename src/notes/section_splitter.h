#pragma once

#include "library/transcript.h"

#include <QStringList>

#include <vector>

namespace qs {

// One consecutive part of a class.
struct SectionRange {
    double start = 0;                    // seconds; the previous section's end
    double end = 0;                      // seconds; the next section's start
    QList<TranscriptWord> words;   // in transcript order
    std::vector<int> snapshots;          // ascending indices into the snapshot times of the split
    bool operator==(const SectionRange &) const = default;
};

// Divides a transcribed class into at most ten sections where the topic changes.
class SectionSplitter {
public:
    static constexpr int kMaxSections = 10;
    static constexpr int kWordsPerSection = 60;
    static constexpr double kSecondsPerSection = 360;
    static constexpr double kWindow = 90;          // seconds of words on each side of a candidate
    static constexpr double kPause = 0.6;
    static constexpr double kLongPause = 1.2;
    static constexpr double kSnapshotReach = 20;

    // Never empty; the first section starts at 0 and the last ends at the
    // larger of duration and the last word's end. A duration that is not a
    // finite number is left out of that span.
    static std::vector<SectionRange> split(const QList<TranscriptWord> &words, double duration,
                                           const std::vector<double> &snapshotTimes);

    // The phrases that open a new topic, matched at the start of a candidate's words.
    static const QStringList &cues();

    // How many sections a class of wordCount words and span seconds asks for.
    static int sectionCount(std::size_t wordCount, double span);

private:
    static std::vector<double> choose(int count, const QList<TranscriptWord> &words, double end,
                                      const std::vector<double> &snapshotTimes);
};

} // namespace qs
