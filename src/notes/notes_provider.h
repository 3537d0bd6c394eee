#pragma once

#include "library/transcript.h"
#include "library/lecture.h"
#include "platform/cancel_token.h"

#include <QJsonObject>
#include <QStringList>

#include <vector>

namespace qs {

// One section handed to a notes provider.
struct SectionText {
    double start = 0;                    // seconds
    double end = 0;                      // seconds
    QList<TranscriptWord> words;   // in transcript order, filler words included
    bool operator==(const SectionText &) const = default;
};

// What a provider writes for one section.
struct WrittenSection {
    QString heading;
    QStringList keyPoints;   // in reading order
    bool operator==(const WrittenSection &) const = default;

    QJsonObject toJson() const;
    // Both keys are required; throws JsonError otherwise.
    static WrittenSection fromJson(const QJsonObject &object);
};

// Writes the heading and key points of every section, on this computer or
// on the notes server. Runs on the caller's worker thread.
class NotesProvider {
public:
    virtual ~NotesProvider() = default;
    virtual NotesMode mode() const = 0;
    // One written section per section text, in the same order.
    virtual std::vector<WrittenSection> write(const std::vector<SectionText> &sections, const QString &title,
                                              CaptionScript script, const CancelToken &cancel) = 0;
};

} // namespace qs
