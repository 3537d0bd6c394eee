#pragma once

#include "library/lecture.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace qs {

struct ReelClip {
    QUuid id;
    QString title;
    double start = 0;
    double end = 0;
    double duration = 0; // as played, after cuts
    KeepDecision decision = KeepDecision::undecided;
    // The still, relative to the lecture folder ("reels/<ID>.jpg"); absent without one.
    std::optional<QString> picture;

    bool operator==(const ReelClip &) const = default;
};

// The reels picked from one class, stored pretty-printed as "reels/reels.json".
struct ReelsDocument {
    static constexpr int currentVersion = 1;
    static inline const QString folderName = QStringLiteral("reels");
    static inline const QString fileName = QStringLiteral("reels/reels.json");

    int version = currentVersion;
    QList<ReelClip> clips;

    ReelsDocument() = default;
    explicit ReelsDocument(QList<ReelClip> clips) : clips(std::move(clips)) {}

    // Reads "reels/reels.json" under the lecture folder; absent on any problem.
    static std::optional<ReelsDocument> read(const QString &lectureFolder);
    // Makes the "reels" folder when needed, then writes atomically. Throws
    // FileError or JsonError (non-finite number; the folder exists by then).
    void write(const QString &lectureFolder) const;
    // The "reels" folder of a lecture folder, made when needed. Throws
    // FileError when it cannot be made or is a link.
    static QString makeFolder(const QString &lectureFolder);

    static std::optional<ReelsDocument> decode(const QByteArray &data);
    QByteArray encode() const;

    bool operator==(const ReelsDocument &) const = default;
};

} // namespace qs
