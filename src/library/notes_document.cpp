/*
 * Turns study notes into JSON and back, and reads and writes them in a lecture folder. encode and
 * fromObject mirror each other key by key, so a new field has to be added to both. On the way in,
 * a value that a helper refuses raises an exception, which fromObject turns into an absent result,
 * so a half-filled document is never returned. On the way out, exceptions reach the caller.
 */
#include "library/notes_document.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QJsonArray>

namespace qs {
namespace {

QJsonArray stringArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &s : list)
        array.append(s);
    return array;
}

QStringList requireStrings(const QJsonObject &o, const QString &key)
{
    const QJsonArray array = json::requireArray(o, key);
    QStringList list;
    for (qsizetype i = 0; i < array.size(); ++i)
        list.append(json::stringAt(array, i));
    return list;
}

// Looks up an enum by its raw string. An unknown string throws, and fromObject then gives up the
// whole document, so renaming a raw value makes files written with the old name unreadable.
template <typename E>
E requireRaw(const QJsonObject &o, const QString &key)
{
    const auto value = fromRaw<E>(json::requireString(o, key));
    if (!value)
        throw JsonError(QStringLiteral("The value of “%1” is unknown.").arg(key));
    return *value;
}

QJsonObject encodeSection(const NotesSection &s)
{
    return QJsonObject{{QStringLiteral("id"), uuidText(s.id)},
                       {QStringLiteral("heading"), s.heading},
                       {QStringLiteral("keyPoints"), stringArray(s.keyPoints)},
                       {QStringLiteral("start"), json::number(s.start)},
                       {QStringLiteral("end"), json::number(s.end)},
                       {QStringLiteral("topic"), rawValue(s.topic)},
                       {QStringLiteral("snapshots"), stringArray(s.snapshots)}};
}

// All seven keys are asked for as required, so a section without snapshots still carries an empty
// array, which is what encodeSection writes for it.
NotesSection decodeSection(const QJsonObject &o)
{
    NotesSection s;
    s.id = json::requireUuid(o, QStringLiteral("id"));
    s.heading = json::requireString(o, QStringLiteral("heading"));
    s.keyPoints = requireStrings(o, QStringLiteral("keyPoints"));
    s.start = json::requireNumber(o, QStringLiteral("start"));
    s.end = json::requireNumber(o, QStringLiteral("end"));
    s.topic = requireRaw<BoardTopic>(o, QStringLiteral("topic"));
    s.snapshots = requireStrings(o, QStringLiteral("snapshots"));
    return s;
}

std::optional<NotesDocument> fromObject(const QJsonObject &o)
{
    try {
        NotesDocument d;
        // The version is kept as read and not compared with currentVersion; encode writes the same
        // number back.
        d.version = json::requireInt(o, QStringLiteral("version"));
        d.mode = requireRaw<NotesMode>(o, QStringLiteral("mode"));
        d.script = requireRaw<CaptionScript>(o, QStringLiteral("script"));
        const QJsonArray sections = json::requireArray(o, QStringLiteral("sections"));
        for (qsizetype i = 0; i < sections.size(); ++i)
            d.sections.append(decodeSection(json::objectAt(sections, i)));
        // The one key read as optional. encode adds it apart from the others for the same reason.
        d.aiSkipped = json::optionalString(o, QStringLiteral("aiSkipped"));
        d.noWritingDetected = json::requireBool(o, QStringLiteral("noWritingDetected"));
        d.pageCount = json::requireInt(o, QStringLiteral("pageCount"));
        return d;
    } catch (const QsError &) {
        return std::nullopt;
    }
}

} // namespace

// version stays at currentVersion and aiSkipped stays absent; a caller that has a reason to record
// sets it afterwards.
NotesDocument::NotesDocument(NotesMode mode, CaptionScript script, QList<NotesSection> sections,
                             bool noWritingDetected, int pageCount)
    : mode(mode), script(script), sections(std::move(sections)), noWritingDetected(noWritingDetected),
      pageCount(pageCount)
{
}

QByteArray NotesDocument::encode() const
{
    QJsonArray array;
    for (const NotesSection &s : sections)
        array.append(encodeSection(s));
    QJsonObject o{{QStringLiteral("version"), version},
                  {QStringLiteral("mode"), rawValue(mode)},
                  {QStringLiteral("script"), rawValue(script)},
                  {QStringLiteral("sections"), array},
                  {QStringLiteral("noWritingDetected"), noWritingDetected},
                  {QStringLiteral("pageCount"), pageCount}};
    json::putOptional(o, QStringLiteral("aiSkipped"), aiSkipped);
    return json::encode(o, json::Style::Pretty);
}

std::optional<NotesDocument> NotesDocument::decode(const QByteArray &data)
{
    try {
        // fromObject catches its own errors, so this try is there for data that parseObject
        // rejects.
        return fromObject(json::parseObject(data));
    } catch (const QsError &) {
        return std::nullopt;
    }
}

std::optional<NotesDocument> NotesDocument::read(const QString &folder)
{
    const auto object = json::readObjectFile(QDir(folder).filePath(fileName));
    if (!object)
        return std::nullopt;
    return fromObject(*object);
}

void NotesDocument::write(const QString &folder) const
{
    // Kept ahead of the write: an exception here leaves an earlier notes file as it was.
    const QByteArray data = encode();
    writeFileAtomically(QDir(folder).filePath(fileName), data);
}

} // namespace qs
