#pragma once

#include "library/lecture.h"

#include <QList>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace qs {

struct TranscriptWord {
    QString text;
    double start = 0;
    double end = 0;
    bool isFiller = false;

    bool operator==(const TranscriptWord &) const = default;
};

// One silence of the class.
struct TranscriptPause {
    double start = 0;
    double duration = 0;

    bool operator==(const TranscriptPause &) const = default;
};

// What was said, word by word with times, per caption script, with the pauses.
// Stored compact as "transcript.json" in the lecture folder.
class Transcript {
public:
    static constexpr int currentVersion = 1;
    static inline const QString fileName = QStringLiteral("transcript.json");

    Transcript() = default;
    Transcript(QString model, const std::map<CaptionScript, QList<TranscriptWord>> &words,
               QList<TranscriptPause> pauses);

    int version = currentVersion;
    QString model;
    // Keyed by the script's raw value; keys of unknown scripts are kept as read.
    std::map<QString, QList<TranscriptWord>> words;
    QList<TranscriptPause> pauses;

    // Absent when the file is missing, unreadable or does not decode.
    static std::optional<Transcript> read(const QString &folder);
    // Throws JsonError for a non-finite time (before the disk is touched) and
    // FileError when the write fails; the previous file stays then.
    void write(const QString &folder) const;

    static std::optional<Transcript> decode(const QByteArray &data);
    QByteArray encode() const;

    std::optional<QList<TranscriptWord>> wordsFor(CaptionScript script) const;
    void setWords(const QList<TranscriptWord> &list, CaptionScript script);
    // Every word list is empty (or there is none); pauses do not count.
    bool isEmpty() const;

    // SubRip text of the script; empty without words.
    QString srt(CaptionScript script) const;
    // The paragraphs the transcript panel shows; none without a list for the script.
    QList<TranscriptParagraph> paragraphs(CaptionScript script) const;
    // Seconds saved by cutting long pauses and the Hinglish filler words.
    double cutSavings() const;

    // The last character is ".", "?", "!" or the danda.
    static bool endsSentence(const QString &text);
    // "HH:MM:SS,mmm"; a negative time counts as 0.
    static QString timestamp(double seconds);

    bool operator==(const Transcript &) const = default;
};

// A folder's "transcript.json", read the first time it is asked for and then
// kept. Safe to ask from several threads at once.
class TranscriptSource {
public:
    explicit TranscriptSource(QString folder) : folder_(std::move(folder)) {}
    // Absent when the file is missing, unreadable or does not decode.
    const std::optional<Transcript> &transcript() const;

private:
    QString folder_;
    mutable std::once_flag once_;
    mutable std::optional<Transcript> transcript_;
};

} // namespace qs
