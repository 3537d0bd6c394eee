/*
 * Searches, shortens and formats strings for display. Canonical search and eliding share one list
 * of grapheme boundaries, which holds one more entry than there are graphemes, so entries i and i
 * + 1 enclose grapheme i. That list is what keeps a match or a cut from splitting an accented
 * letter. No state is kept between calls.
 */
#include "ui/kit/text.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace qs {
namespace {

// Grapheme boundaries of text, from 0 to text.size().
std::vector<qsizetype> graphemeBoundaries(const QString &text)
{
    std::vector<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    bounds.push_back(0);
    while (finder.toNextBoundary() > 0)
        bounds.push_back(finder.position());
    // The closing boundary must be the text's end, since callers take the last entry as the end of
    // the last grapheme. Empty text gives just {0}, which means no graphemes.
    if (bounds.back() != text.size())
        bounds.push_back(text.size());
    return bounds;
}

} // namespace

QString trimWhiteSpace(const QString &text) { return text.trimmed(); }

std::optional<TextRange> findCanonical(const QString &text, const QString &needle)
{
    const QString wanted = needle.normalized(QString::NormalizationForm_C);
    if (wanted.isEmpty())
        return std::nullopt;
    // Normalise character by character, remembering where each one starts in
    // both forms; composition never crosses a user-perceived character.
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    QString normal;
    std::vector<qsizetype> normalStarts; // per grapheme, in normal
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        // For "e" + U+0301 + "a", bounds is {0, 2, 3} and normalStarts becomes {0, 1, 2}. A needle
        // "a" is found at 1 in normal, which is grapheme 1, so the answer is start 2, length 1.
        normalStarts.push_back(normal.size());
        normal += text.mid(bounds[i], bounds[i + 1] - bounds[i]).normalized(QString::NormalizationForm_C);
    }
    normalStarts.push_back(normal.size());

    const auto graphemeAt = [&](qsizetype pos) -> std::optional<size_t> {
        const auto it = std::lower_bound(normalStarts.begin(), normalStarts.end(), pos);
        if (it == normalStarts.end() || *it != pos)
            return std::nullopt;
        return size_t(it - normalStarts.begin());
    };
    for (qsizetype from = 0;;) {
        const qsizetype at = normal.indexOf(wanted, from, Qt::CaseSensitive);
        if (at < 0)
            return std::nullopt;
        const auto first = graphemeAt(at);
        const auto last = graphemeAt(at + wanted.size());
        if (first && last)
            return TextRange{bounds[*first], bounds[*last] - bounds[*first]};
        // This hit began or ended inside a grapheme. Moving on by one unit, not by the needle's
        // length, keeps overlapping candidates in play.
        from = at + 1;
    }
}

bool containsText(const QString &text, const QString &needle, Qt::CaseSensitivity cs)
{
    // QString::contains answers true for an empty needle, hence the separate test.
    return !needle.isEmpty() && text.contains(needle, cs);
}

QString elideGraphemes(const QString &text, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    const std::vector<qsizetype> bounds = graphemeBoundaries(text);
    // The longest run of whole characters that fits beside the ellipsis.
    size_t lo = 0;
    size_t hi = bounds.size() - 1;
    while (lo < hi) {
        // Rounding up makes mid larger than lo, so the loop also ends when hi is lo + 1. Zero
        // characters is never measured: if nothing fits, the bare ellipsis is returned even when
        // it is wider than width.
        const size_t mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(bounds[mid]) + ellipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    QString kept = text.left(bounds[lo]);
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    return kept + ellipsis;
}

QString countNoun(long long count, const QString &singular, const QString &plural)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? singular : plural);
}

} // namespace qs
