#pragma once

#include <QStringList>

#include <vector>

namespace qs {

// The substitutions, deletions and insertions along the cheapest alignment of a
// hypothesis word list against a reference word list.
struct WordErrorRate {
    int substitutions = 0;
    int deletions = 0;
    int insertions = 0;
    int referenceCount = 0;

    // Words are compared as given, up to Unicode canonical equivalence.
    static WordErrorRate between(const QStringList &reference, const QStringList &hypothesis);

    int errors() const { return substitutions + deletions + insertions; }
    // 0 or 1 for an empty reference (by whether anything was inserted); may exceed 1.
    double rate() const;

    friend bool operator==(const WordErrorRate &, const WordErrorRate &) = default;
};

// Judges a set of recordings by their word error rates.
struct AccuracyGate {
    static constexpr double maximumRate = 0.2;
    static constexpr double maximumFailingShare = 0.25;

    int failingFiles = 0;
    int totalFiles = 0;

    explicit AccuracyGate(const std::vector<double> &rates);
    AccuracyGate(int failing, int total) : failingFiles(failing), totalFiles(total) {}

    bool passes() const;

    friend bool operator==(const AccuracyGate &, const AccuracyGate &) = default;
};

} // namespace qs
