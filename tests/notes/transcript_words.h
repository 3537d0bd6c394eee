#pragma once

#include "library/transcript.h"

#include <QStringList>

#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace notestest {

// Words of text, one every `step` seconds from start, each `length` long.
inline QList<qs::TranscriptWord> spoken(const QString &text, double start = 0, double step = 0.5, double length = 0.4)
{
    QList<qs::TranscriptWord> words;
    double t = start;
    for (const QString &w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        words.append({w, t, t + length, false});
        t += step;
    }
    return words;
}

} // namespace notestest
