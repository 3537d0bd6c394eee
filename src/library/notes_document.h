#pragma once

#include "library/lecture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace qs {

// The study notes of one class, stored pretty-printed as "notes.json".
struct NotesDocument {
    static constexpr int currentVersion = 1;
    static inline const QString fileName = QStringLiteral("notes.json");
    static inline const QString pdfName = QStringLiteral("notes.pdf");
    static inline const QString snapshotFolder = QStringLiteral("snapshots");

    int version = currentVersion;
    NotesMode mode = NotesMode::basic;
    CaptionScript script = CaptionScript::hinglish;
    QList<NotesSection> sections;
    // Why notes from the notes server were not used; absent when they were or were not asked for.
    std::optional<QString> aiSkipped;
    bool noWritingDetected = false;
    int pageCount = 0;

    NotesDocument() = default;
    NotesDocument(NotesMode mode, CaptionScript script, QList<NotesSection> sections, bool noWritingDetected,
                  int pageCount);

    // Absent when the file is missing, unreadable or does not decode.
    static std::optional<NotesDocument> read(const QString &folder);
    // Atomic; throws JsonError for a non-finite time before the disk is touched,
    // FileError when the write fails. The folder is not created.
    void write(const QString &folder) const;

    static std::optional<NotesDocument> decode(const QByteArray &data);
    QByteArray encode() const;

    bool operator==(const NotesDocument &) const = default;
};

} // namespace qs
