#pragma once

#include "library/lecture.h"
#include "library/server_access.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace qs {

// The built-in sample library: every state a lecture can be in, with notes,
// reels and transcripts, and no folder on disk.

// The account every store starts with and the sample library shows.
Account sampleAccount();

// The six sample lectures, newest first, dated relative to now. Each build gives
// the lectures new identifiers; sections and reels keep theirs for the process.
QList<Lecture> sampleLectures(const QDateTime &now);

namespace SampleTranscript {

// The length given to every sample word.
inline constexpr double secondsPerWord = 0.38;

// One paragraph per text. Words are separated by spaces; "_umm_" is a filler
// shown without underscores, "[2.4]" a pause of that many seconds. Paragraph i
// starts at starts[i], or i × 300 s beyond the list.
QList<TranscriptParagraph> parse(const QStringList &texts, const QList<double> &starts);
QList<TranscriptParagraph> parse(const QString &text, const QList<double> &starts = {});

} // namespace SampleTranscript

} // namespace qs
