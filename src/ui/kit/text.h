#pragma once

#include "platform/trim.h"

#include <QString>

#include <optional>

class QFontMetricsF;

namespace qs {

// All white space and line breaks off both ends (QString::trimmed()).
QString trimWhiteSpace(const QString &text);

// A run of UTF-16 units of a text.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(TextRange, TextRange) = default;
};

// The first occurrence of needle in text, case-sensitive, treating canonically
// equivalent sequences as equal ("e" + U+0301 matches "é"). Matches begin and
// end on user-perceived characters. The range is in text's own units. An
// empty needle is never found.
std::optional<TextRange> findCanonical(const QString &text, const QString &needle);

// Whether text contains needle; an empty needle is never found.
bool containsText(const QString &text, const QString &needle, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// text cut at the end to fit width, on a user-perceived character, with "…".
QString elideGraphemes(const QString &text, const QFontMetricsF &metrics, double width);

// "1 reel", "0 reels", "2 reels".
QString countNoun(long long count, const QString &singular, const QString &plural);

} // namespace qs
