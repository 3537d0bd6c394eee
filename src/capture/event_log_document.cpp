/*
 * Converts an event log to and from its JSON form and moves it between memory and disk. write()
 * builds the object with toJson() and hands it to the file writer; read() loads the bytes under a
 * size limit, parses them and passes the object to fromJson(). Both directions keep the events in
 * list order.
 */
#include "capture/event_log_document.h"

#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/qs_error.h"

#include <QJsonArray>

namespace qs {
QJsonObject EventLogDocument::toJson() const
{
    QJsonArray list;
    for (const InputEvent &event : events)
        list.append(event.toJson());
    return QJsonObject{
        {QStringLiteral("capture"),
         QJsonObject{{QStringLiteral("width"), capture.width}, {QStringLiteral("height"), capture.height}}},
        {QStringLiteral("events"), list},
        {QStringLiteral("version"), version},
    };
}

EventLogDocument EventLogDocument::fromJson(const QJsonObject &object)
{
    EventLogDocument document;
    document.version = json::requireInt(object, QStringLiteral("version"));
    const QJsonObject capture = json::requireObject(object, QStringLiteral("capture"));
    document.capture.width = json::requireInt(capture, QStringLiteral("width"));
    document.capture.height = json::requireInt(capture, QStringLiteral("height"));
    const QJsonArray list = json::requireArray(object, QStringLiteral("events"));
    document.events.reserve(static_cast<std::size_t>(list.size()));
    // One entry that InputEvent::fromJson() rejects throws out of the loop, so no partial document
    // is returned.
    for (qsizetype i = 0; i < list.size(); ++i)
        document.events.push_back(InputEvent::fromJson(json::objectAt(list, i)));
    return document;
}

void EventLogDocument::write(const QString &path) const
{
    // toJson() runs before the writer is called, so a non-finite number throws before the file is
    // touched.
    json::writeObjectFile(path, toJson(), json::Style::Compact);
}

EventLogDocument EventLogDocument::read(const QString &path)
{
    QByteArray data;
    if (!readWholeFile(path, data, kMaxBytes))
        throw FileError(QStringLiteral("Couldn't read “%1”.").arg(path));
    return fromJson(json::parseObject(data));
}

} // namespace qs
