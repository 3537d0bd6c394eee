#pragma once

#include "library/transcript.h"

#include <QList>

#include <optional>

namespace qs {

// The short caption lines burnt into an edited video, in output seconds.
class CaptionTrack {
public:
    struct Line {
        QList<TranscriptWord> words; // spoken order
        double start = 0;            // the first word's start
        double end = 0;              // when the line leaves the screen

        bool operator==(const Line &) const = default;
    };

    // Which line is on screen and which of its words is being spoken.
    struct Position {
        qsizetype index = 0;   // into lines()
        qsizetype current = 0; // into that line's words

        bool operator==(const Position &) const = default;
    };

    static constexpr qsizetype maximumWords = 4;
    static constexpr qsizetype maximumCharacters = 24; // user-perceived characters
    static constexpr double maximumGap = 0.6;
    static constexpr double linger = 0.8;

    CaptionTrack() = default;
    // Words in time order; words with empty text are skipped.
    explicit CaptionTrack(const QList<TranscriptWord> &words);

    const QList<Line> &lines() const { return lines_; }
    // Absent when no line is on screen at that output instant.
    std::optional<Position> line(double time) const;

    bool operator==(const CaptionTrack &) const = default;

private:
    QList<Line> lines_;
};

} // namespace qs
