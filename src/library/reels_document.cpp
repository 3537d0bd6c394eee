/*
 * Turns the picked reels into JSON and back, and keeps them in a subfolder of the lecture folder.
 * Reading goes from file to object to clips and answers any QsError on the way through fromObject
 * with an absent result. Writing makes the folder, encodes, then replaces the file in one step,
 * and lets exceptions through to the caller. encodeClip and decodeClip must name the same keys.
 */
#include "library/reels_document.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

namespace qs {
namespace {

QJsonObject encodeClip(const ReelClip &c)
{
    // duration is stored beside start and end because it cannot be worked out from them: a clip
    // from 100 to 140 with 6 seconds cut out plays for 34.
    QJsonObject o{{QStringLiteral("id"), uuidText(c.id)},
                  {QStringLiteral("title"), c.title},
                  {QStringLiteral("start"), json::number(c.start)},
                  {QStringLiteral("end"), json::number(c.end)},
                  {QStringLiteral("duration"), json::number(c.duration)},
                  {QStringLiteral("decision"), rawValue(c.decision)}};
    json::putOptional(o, QStringLiteral("picture"), c.picture);
    return o;
}

ReelClip decodeClip(const QJsonObject &o)
{
    ReelClip c;
    c.id = json::requireUuid(o, QStringLiteral("id"));
    c.title = json::requireString(o, QStringLiteral("title"));
    c.start = json::requireNumber(o, QStringLiteral("start"));
    c.end = json::requireNumber(o, QStringLiteral("end"));
    c.duration = json::requireNumber(o, QStringLiteral("duration"));
    const auto decision = fromRaw<KeepDecision>(json::requireString(o, QStringLiteral("decision")));
    if (!decision)
        throw JsonError(QStringLiteral("The value of “decision” is unknown."));
    c.decision = *decision;
    c.picture = json::optionalString(o, QStringLiteral("picture"));
    return c;
}

std::optional<ReelsDocument> fromObject(const QJsonObject &o)
{
    try {
        ReelsDocument d;
        d.version = json::requireInt(o, QStringLiteral("version"));
        const QJsonArray clips = json::requireArray(o, QStringLiteral("clips"));
        // One clip that fails to decode discards the whole document, so a caller never gets a
        // shortened list that it might then write back over the full one.
        for (qsizetype i = 0; i < clips.size(); ++i)
            d.clips.append(decodeClip(json::objectAt(clips, i)));
        return d;
    } catch (const QsError &) {
        return std::nullopt;
    }
}

} // namespace

QByteArray ReelsDocument::encode() const
{
    QJsonArray array;
    for (const ReelClip &c : clips)
        array.append(encodeClip(c));
    return json::encode(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("clips"), array}},
                        json::Style::Pretty);
}

std::optional<ReelsDocument> ReelsDocument::decode(const QByteArray &data)
{
    try {
        return fromObject(json::parseObject(data));
    } catch (const QsError &) {
        return std::nullopt;
    }
}

std::optional<ReelsDocument> ReelsDocument::read(const QString &lectureFolder)
{
    const auto object = json::readObjectFile(QDir(lectureFolder).filePath(fileName));
    if (!object)
        return std::nullopt;
    return fromObject(*object);
}

QString ReelsDocument::makeFolder(const QString &lectureFolder)
{
    const QString path = QDir(lectureFolder).filePath(folderName);
    // Through a link, the reels would be written to a folder outside the class.
    if (QFileInfo(path).isSymLink())
        throw FileError(QStringLiteral("The folder “%1” is a link; nothing is written through it.").arg(path));
    // mkpath also succeeds when the folder is already there, so repeated calls do no harm. For the
    // same reason it would accept a link to a folder, which is why the link test has to come
    // first.
    if (!QDir().mkpath(path))
        throw FileError(QStringLiteral("The folder “%1” couldn't be created.").arg(path));
    return path;
}

void ReelsDocument::write(const QString &lectureFolder) const
{
    // Has to come first, because fileName lies inside this folder. The returned path is not
    // needed: fileName already starts with the folder's name.
    makeFolder(lectureFolder);
    const QByteArray data = encode();
    writeFileAtomically(QDir(lectureFolder).filePath(fileName), data);
}

} // namespace qs
