/*
 * Converts a lecture's metadata to JSON bytes and back, without touching the disk. Encoding and
 * decoding use the same keys, and the raw-value and date functions supply the stored text in both
 * directions, so a change to one side needs its match on the other. Decoding is all or nothing: a
 * required member that is missing or unusable gives no metadata at all. Dates are stored in UTC to
 * the whole second, so fractions are lost in a round trip.
 */
#include "library/lecture_meta.h"

#include "platform/json.h"
#include "platform/qs_error.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace qs {

QString rawValue(LectureMeta::State state)
{
    return state == LectureMeta::State::recording ? QStringLiteral("recording") : QStringLiteral("recorded");
}

// The match is exact: "Recording" gives nothing, and decode() then refuses the whole document.
template <>
std::optional<LectureMeta::State> fromRaw<LectureMeta::State>(const QString &raw)
{
    if (raw == QLatin1String("recording"))
        return LectureMeta::State::recording;
    if (raw == QLatin1String("recorded"))
        return LectureMeta::State::recorded;
    return std::nullopt;
}

QString isoDateText(const QDateTime &date)
{
    // The pattern's quoted Z is literal text and is true only because of this conversion: 10:30 at
    // +05:30 is stored as 05:00:00Z.
    const QDateTime utc = date.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

std::optional<QDateTime> parseIsoDate(const QString &text)
{
    // Qt::ISODate accepts looser forms, such as a time without an offset, which it reads as local
    // time. This pattern insists on seconds and on Z or an offset, so the text always names one
    // instant.
    static const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern checks only the shape; a month of 13 passes it and is refused here.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

LectureMeta::LectureMeta(QUuid id, QString title, QDateTime recordedAt, double duration, State state,
                         CaptionScript script, QString source, bool inputLogged, std::optional<Creator> creator)
    : id(id), title(std::move(title)), recordedAt(std::move(recordedAt)), duration(duration), state(state),
      script(script), source(std::move(source)), inputLogged(inputLogged), creator(std::move(creator))
{
}

QByteArray LectureMeta::encode() const
{
    // An invalid date would format as empty text, which decode() refuses, so the document could
    // never be read back.
    if (!recordedAt.isValid())
        throw JsonError(QStringLiteral("The recording date is not a valid date."));
    QJsonObject o{{QStringLiteral("version"), version},
                  {QStringLiteral("id"), uuidText(id)},
                  {QStringLiteral("title"), title},
                  {QStringLiteral("recordedAt"), isoDateText(recordedAt)},
                  {QStringLiteral("duration"), json::number(duration)},
                  {QStringLiteral("state"), rawValue(state)},
                  {QStringLiteral("script"), rawValue(script)},
                  {QStringLiteral("source"), source},
                  {QStringLiteral("inputLogged"), inputLogged}};
    json::putOptional(o, QStringLiteral("pointerHidden"), pointerHidden);
    // Without a creator the key is left out. With one, the e-mail address is always written,
    // because decode() requires it inside the object.
    if (creator) {
        QJsonObject c{{QStringLiteral("email"), creator->email}};
        json::putOptional(c, QStringLiteral("name"), creator->name);
        o.insert(QStringLiteral("creator"), c);
    }
    return json::encode(o, json::Style::Pretty);
}

std::optional<LectureMeta> LectureMeta::decode(const QByteArray &data)
{
    try {
        const QJsonObject o = json::parseObject(data);
        LectureMeta m;
        // The number is kept as read and not compared with a supported version; encode() writes it
        // back.
        m.version = json::requireInt(o, QStringLiteral("version"));
        m.id = json::requireUuid(o, QStringLiteral("id"));
        m.title = json::requireString(o, QStringLiteral("title"));
        const auto date = parseIsoDate(json::requireString(o, QStringLiteral("recordedAt")));
        if (!date)
            return std::nullopt;
        m.recordedAt = *date;
        m.duration = json::requireNumber(o, QStringLiteral("duration"));
        const auto state = fromRaw<State>(json::requireString(o, QStringLiteral("state")));
        const auto script = fromRaw<CaptionScript>(json::requireString(o, QStringLiteral("script")));
        if (!state || !script)
            return std::nullopt;
        m.state = *state;
        m.script = *script;
        m.source = json::requireString(o, QStringLiteral("source"));
        m.inputLogged = json::requireBool(o, QStringLiteral("inputLogged"));
        m.pointerHidden = json::optionalBool(o, QStringLiteral("pointerHidden"));
        // No creator object leaves the field empty, but an object without an e-mail address fails
        // the whole decode.
        if (const auto c = json::optionalObject(o, QStringLiteral("creator")))
            m.creator = Creator(json::optionalString(*c, QStringLiteral("name")),
                                json::requireString(*c, QStringLiteral("email")));
        return m;
    } catch (const QsError &) {
        return std::nullopt;
    }
}

} // namespace qs
