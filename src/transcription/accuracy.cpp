/*
 * Counts word errors between two transcripts and decides whether a set of files is accurate
 * enough. WordErrorRate::between computes an edit distance over whole words in a single rolling
 * row, rate() turns the counts into a fraction, and AccuracyGate counts the rates above its limit
 * for passes() to weigh.
 */
#include "transcription/accuracy.h"

namespace qs {

namespace {

struct Cell {
    int s = 0;
    int d = 0;
    int i = 0;
    int cost() const { return s + d + i; }
};

QStringList composed(const QStringList &words)
{
    QStringList out;
    out.reserve(words.size());
    for (const QString &w : words)
        out.append(w.normalized(QString::NormalizationForm_C));
    return out;
}

} // namespace

WordErrorRate WordErrorRate::between(const QStringList &referenceWords, const QStringList &hypothesisWords)
{
    const QStringList reference = composed(referenceWords);
    const QStringList hypothesis = composed(hypothesisWords);
    const qsizetype h = hypothesis.size();

    // row[j] holds the best counts for turning the reference words read so far into the first j
    // hypothesis words; before any are read, that is j insertions.
    std::vector<Cell> row(size_t(h) + 1);
    for (qsizetype j = 0; j <= h; ++j)
        row[j] = {0, 0, int(j)};

    for (qsizetype k = 1; k <= reference.size(); ++k) {
        // Keeps the previous row's value at j - 1, which row[j - 1] has already overwritten.
        Cell diagonal = row[0];
        row[0] = {0, int(k), 0};
        for (qsizetype j = 1; j <= h; ++j) {
            const Cell upper = row[j];
            Cell best = diagonal;
            if (reference[k - 1] != hypothesis[j - 1])
                ++best.s;
            Cell deletion = upper;
            ++deletion.d;
            // On equal cost a match or substitution wins, then a deletion.
            if (deletion.cost() < best.cost())
                best = deletion;
            Cell insertion = row[j - 1];
            ++insertion.i;
            if (insertion.cost() < best.cost())
                best = insertion;
            diagonal = upper;
            row[j] = best;
        }
    }
    const Cell &last = row[size_t(h)];
    return {last.s, last.d, last.i, int(reference.size())};
}

double WordErrorRate::rate() const
{
    if (referenceCount == 0)
        return insertions == 0 ? 0.0 : 1.0;
    return double(errors()) / double(referenceCount);
}

AccuracyGate::AccuracyGate(const std::vector<double> &rates)
{
    // A rate of exactly maximumRate does not fail.
    for (double rate : rates)
        if (rate > maximumRate)
            ++failingFiles;
    totalFiles = int(rates.size());
}

bool AccuracyGate::passes() const
{
    // One failing file in 4 passes, two do not, and an empty set never passes.
    return totalFiles > 0 && double(failingFiles) <= double(totalFiles) * maximumFailingShare;
}

} // namespace qs
