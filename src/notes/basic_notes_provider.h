#pragma once

#include "notes/notes_provider.h"

#include <QHash>
#include <QSet>

namespace qs {

// Writes notes from the words alone: a heading of the section's most
// distinctive content words and its most central sentences as key points.
class BasicNotesProvider final : public NotesProvider {
public:
    using Bag = QHash<QString, int>;   // content key → occurrences

    static constexpr double kSentencePause = 0.8;   // seconds
    static constexpr int kLongSentence = 30;
    static constexpr int kEarliestCut = 8;          // a comma cut needs at least this many words before it
    static constexpr int kKeyPointWords = 26;
    static constexpr double kOverlap = 0.6;

    NotesMode mode() const override;
    // Neither blocks nor throws; title and script are not used.
    std::vector<WrittenSection> write(const std::vector<SectionText> &sections, const QString &title,
                                      CaptionScript script, const CancelToken &cancel = {}) override;

    static std::vector<QList<TranscriptWord>> sentences(const QList<TranscriptWord> &words);
    // How many key points a section with this many candidates gets.
    static int keyPointLimit(int candidates);
    // The cue words that raise a sentence's score.
    static const QStringList &cues();

private:
    struct Candidate {
        int order = 0;
        QString text;
        QSet<QString> words;
        double score = 0;
    };

    static QString heading(const SectionText &section, const std::vector<Bag> &bags, std::size_t index);
    static QStringList keyPoints(const SectionText &section, const Bag &bag);
};

} // namespace qs
