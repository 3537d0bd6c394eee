#pragma once

#include "library/lecture.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

namespace qs {

// The metadata of one lecture folder, stored pretty-printed as "meta.json".
struct LectureMeta {
    enum class State { recording, recorded };

    static constexpr int currentVersion = 1;

    int version = currentVersion;
    QUuid id;
    QString title;
    QDateTime recordedAt; // written in UTC, whole seconds
    double duration = 0;  // 0 while recording
    State state = State::recording;
    CaptionScript script = CaptionScript::hinglish;
    QString source;
    bool inputLogged = false;
    std::optional<bool> pointerHidden;
    std::optional<Creator> creator;

    LectureMeta() = default;
    LectureMeta(QUuid id, QString title, QDateTime recordedAt, double duration, State state, CaptionScript script,
                QString source, bool inputLogged, std::optional<Creator> creator);

    // Absent for anything but a complete document.
    static std::optional<LectureMeta> decode(const QByteArray &data);
    // Throws JsonError for a non-finite duration or an invalid date.
    QByteArray encode() const;

    bool operator==(const LectureMeta &) const = default;
};

QString rawValue(LectureMeta::State state);
template <>
std::optional<LectureMeta::State> fromRaw<LectureMeta::State>(const QString &raw);

// "2026-12-19T06:05:00Z": UTC, no fractional seconds.
QString isoDateText(const QDateTime &date);
// Only the same form (or a numeric zone offset); fractional seconds are refused.
std::optional<QDateTime> parseIsoDate(const QString &text);

} // namespace qs
